#include "support/cutting_relay.h"

#include <QPointer>
#include <QTcpSocket>

#include <memory>
#include <stdexcept>

namespace pellacorda::fixtures {

CuttingRelay::CuttingRelay(quint16 targetPort) : m_targetPort(targetPort)
{
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the relay cannot listen on 127.0.0.1");
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = m_server.nextPendingConnection())
            relay(client);
    });
}

void CuttingRelay::cutRequestsAfter(qint64 bytes)
{
    m_limit = bytes;
    ++m_limitGeneration;
}

void CuttingRelay::relay(QTcpSocket *client)
{
    client->setParent(this);
    auto *server = new QTcpSocket(this);
    auto forwarded = std::make_shared<qint64>(0);
    auto generation = std::make_shared<int>(m_limitGeneration);
    auto pending = std::make_shared<QByteArray>();
    const QPointer<QTcpSocket> clientSide(client);
    const QPointer<QTcpSocket> serverSide(server);

    const auto closeBoth = [clientSide, serverSide] {
        if (clientSide)
            clientSide->abort();
        if (serverSide)
            serverSide->abort();
    };
    const auto forward = [this, clientSide, serverSide, forwarded, generation, pending, closeBoth] {
        if (!clientSide || !serverSide || serverSide->state() != QAbstractSocket::ConnectedState)
            return;
        QByteArray bytes = *pending + clientSide->readAll();
        pending->clear();
        if (*generation != m_limitGeneration) {
            *generation = m_limitGeneration;
            *forwarded = 0;
        }
        if (m_limit && *forwarded + bytes.size() > *m_limit) {
            serverSide->write(bytes.left(*m_limit - *forwarded));
            serverSide->flush();
            ++m_cuts;
            closeBoth();
            return;
        }
        *forwarded += bytes.size();
        serverSide->write(bytes);
    };
    connect(client, &QTcpSocket::readyRead, this, [clientSide, serverSide, pending, forward] {
        if (serverSide && serverSide->state() == QAbstractSocket::ConnectedState)
            forward();
        else if (clientSide)
            *pending += clientSide->readAll();
    });
    connect(server, &QTcpSocket::connected, this, forward);
    connect(server, &QTcpSocket::readyRead, this,
            [this, clientSide, serverSide, closeBoth, answered = std::make_shared<qint64>(0),
             answerLimit = m_answerLimit] {
                if (!clientSide || !serverSide)
                    return;
                const QByteArray bytes = serverSide->readAll();
                if (answerLimit && *answered + bytes.size() > *answerLimit) {
                    clientSide->write(bytes.left(*answerLimit - *answered));
                    clientSide->flush();
                    ++m_cuts;
                    closeBoth();
                    return;
                }
                *answered += bytes.size();
                clientSide->write(bytes);
            });
    // A side that closes closes the other once what it sent has gone through.
    for (const auto &[side, other] :
         {std::pair{clientSide, serverSide}, std::pair{serverSide, clientSide}}) {
        connect(side, &QTcpSocket::disconnected, this, [side, other] {
            if (other)
                other->disconnectFromHost();
            if (side)
                side->deleteLater();
        });
    }
    server->connectToHost(QHostAddress::LocalHost, m_targetPort);
}

} // namespace pellacorda::fixtures

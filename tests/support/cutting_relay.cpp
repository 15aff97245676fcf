/*
 * Accepts connections on a loopback port and pairs each one with a new connection to the target
 * port, copying bytes both ways while it counts them per direction. When a chunk would pass the
 * direction's limit, only the part that fits is written and both sockets are aborted. Everything
 * runs in socket signals on the event loop, so nothing moves unless the loop turns. The state of
 * one connection lives in shared pointers captured by its handlers, while the limits and the
 * number of cuts belong to the relay.
 */
#include "support/cutting_relay.h"

#include <QPointer>
#include <QTcpSocket>

#include <memory>
#include <stdexcept>

namespace pellacorda::fixtures {

CuttingRelay::CuttingRelay(quint16 targetPort) : m_targetPort(targetPort)
{
    // Port 0 lets the system pick a free port, which `port()` then reports.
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
    // Goes up even when the limit keeps its value, so an open connection restarts its count at its
    // next forwarded chunk.
    ++m_limitGeneration;
}

void CuttingRelay::relay(QTcpSocket *client)
{
    client->setParent(this);
    auto *server = new QTcpSocket(this);
    // Shared, because `forward` is copied into two signal connections and both copies must see the
    // same count and pending bytes.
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
    // Writes the bytes on, or as many as keep `counted` within `limit` and then cuts.
    const auto pass = [this, closeBoth](QTcpSocket &to, const QByteArray &bytes, qint64 &counted,
                                        std::optional<qint64> limit) {
        // With a limit of 100 and 80 bytes counted, a chunk of 50 sends 20 and cuts. Reaching
        // exactly 100 does not cut; the next byte does.
        if (limit && counted + bytes.size() > *limit) {
            to.write(bytes.left(*limit - counted));
            // `abort` discards unsent data, so the part that fits is flushed first.
            to.flush();
            ++m_cuts;
            closeBoth();
            return;
        }
        counted += bytes.size();
        to.write(bytes);
    };
    const auto forward = [this, clientSide, serverSide, forwarded, generation, pending, pass] {
        if (!clientSide || !serverSide || serverSide->state() != QAbstractSocket::ConnectedState)
            return;
        // Bytes that came before the server side was connected go first, which keeps the stream in
        // order.
        const QByteArray bytes = *pending + clientSide->readAll();
        pending->clear();
        if (*generation != m_limitGeneration) {
            *generation = m_limitGeneration;
            *forwarded = 0;
        }
        // The limit is read at each call, so a change reaches open connections; `answerLimit`
        // below is copied when the connection opens and stays fixed for it.
        pass(*serverSide, bytes, *forwarded, m_limit);
    };
    connect(client, &QTcpSocket::readyRead, this, [clientSide, serverSide, pending, forward] {
        // A client may send before the server side is connected. Those bytes wait in `pending`
        // until `connected` runs `forward`.
        if (serverSide && serverSide->state() == QAbstractSocket::ConnectedState)
            forward();
        else if (clientSide)
            *pending += clientSide->readAll();
    });
    connect(server, &QTcpSocket::connected, this, forward);
    connect(server, &QTcpSocket::readyRead, this,
            [clientSide, serverSide, pass, answered = std::make_shared<qint64>(0),
             answerLimit = m_answerLimit] {
                if (clientSide && serverSide)
                    pass(*clientSide, serverSide->readAll(), *answered, answerLimit);
            });
    // A side that closes closes the other once what it sent has gone through.
    for (const auto &[side, other] :
         {std::pair{clientSide, serverSide}, std::pair{serverSide, clientSide}}) {
        connect(side, &QTcpSocket::disconnected, this, [side, other] {
            // Unlike `abort`, `disconnectFromHost` first sends what is still waiting to be
            // written.
            if (other)
                other->disconnectFromHost();
            if (side)
                side->deleteLater();
        });
    }
    server->connectToHost(QHostAddress::LocalHost, m_targetPort);
}

} // namespace pellacorda::fixtures

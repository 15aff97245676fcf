#pragma once

// A TCP relay on loopback in front of a server: it forwards each connection both ways and can cut
// a connection after a number of bytes from the client, as a network that fails while a request
// is being sent, or after a number of bytes of the server's answer, once the server has handled
// the request. TLS passes through untouched, so it stands in front of the fake backend as is
// (the count then includes the TLS records).
#include <QObject>
#include <QTcpServer>

#include <optional>

namespace pellacorda::fixtures {

class CuttingRelay : public QObject
{
    Q_OBJECT
public:
    explicit CuttingRelay(quint16 targetPort);

    quint16 port() const { return m_server.serverPort(); }

    // Cuts each connection, open or new, once the client has sent this many more bytes on it.
    void cutRequestsAfter(qint64 bytes);
    // Cuts each connection opened from now on once the server has answered this many bytes on it
    // (0: as soon as the server answers anything).
    void cutAnswersAfter(qint64 bytes) { m_answerLimit = bytes; }
    // How many connections were cut.
    int cutCount() const { return m_cuts; }

private:
    void relay(QTcpSocket *client);

    QTcpServer m_server;
    quint16 m_targetPort;
    std::optional<qint64> m_limit;
    std::optional<qint64> m_answerLimit;
    int m_limitGeneration = 0; // a connection counts its bytes again when the limit changes
    int m_cuts = 0;
};

} // namespace pellacorda::fixtures

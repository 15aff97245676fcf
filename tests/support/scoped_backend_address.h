#pragma once

// The backend address the program reads from PELLACORDA_BACKEND_URL, set for one test; the
// address before it (the test entry's closed port) comes back when the fixture goes, so no later
// test reaches a real server.
#include <QByteArray>
#include <QtGlobal>

namespace pellacorda::fixtures {

class ScopedBackendAddress
{
public:
    explicit ScopedBackendAddress(const QByteArray &address)
        : m_hadAddress(qEnvironmentVariableIsSet(variable)), m_previous(qgetenv(variable))
    {
        qputenv(variable, address);
    }
    ~ScopedBackendAddress()
    {
        if (m_hadAddress)
            qputenv(variable, m_previous);
        else
            qunsetenv(variable);
    }
    ScopedBackendAddress(const ScopedBackendAddress &) = delete;
    ScopedBackendAddress &operator=(const ScopedBackendAddress &) = delete;

private:
    static constexpr const char *variable = "PELLACORDA_BACKEND_URL";
    bool m_hadAddress;
    QByteArray m_previous;
};

} // namespace pellacorda::fixtures

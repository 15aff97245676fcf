#pragma once

#include <QString>

namespace pellacorda {

// Whether the last account flow reached the backend.
enum class ConnectionStatus { online, disconnected };

inline QString connectionStatusLabel(ConnectionStatus status)
{
    return status == ConnectionStatus::online ? QStringLiteral("Conectado à Nuvem")
                                              : QStringLiteral("Modo Local / 100% Offline");
}

} // namespace pellacorda

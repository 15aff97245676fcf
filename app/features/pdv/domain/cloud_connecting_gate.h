#pragma once

#include "core/utils/change_notifier.h"

#include <QString>

namespace pellacorda {

// The cloud session's connection as the counter waits on it: while it connects no sale is
// finished.
class CloudConnectingGate
{
public:
    inline static const QString connectingText = QStringLiteral("Conectando ao Pellacorda...");
    // Why a sale cannot be finished while the cloud session connects.
    inline static const QString waitForConnectionText =
        QStringLiteral("Aguarde concluir a conexão com o Pellacorda para finalizar a venda.");

    virtual ~CloudConnectingGate() = default;

    virtual bool isConnecting() const = 0;
    // Announces every change of the session, the start and end of its connecting among them.
    virtual const ChangeNotifier &changes() const = 0;
};

} // namespace pellacorda

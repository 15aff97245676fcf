/*
 * Signals a refusal by throwing at the first blocking state and permission by returning normally.
 * With a cash session open and a sale in progress, the user is told only about the cash session.
 */
#include "features/issuer/domain/branch_switch.h"

#include "core/domain/errors.h"

namespace pellacorda {

void requireBranchSwitchAllowed(bool hasSaleInProgress, bool isBusy, bool hasOpenCashSession)
{
    if (hasOpenCashSession)
        throw StateError(QStringLiteral(
            "Feche o turno de caixa atual antes de alterar a filial deste terminal."));
    if (hasSaleInProgress)
        throw StateError(QStringLiteral(
            "Finalize ou limpe a venda em andamento no PDV antes de alterar a filial."));
    if (isBusy)
        throw StateError(
            QStringLiteral("Aguarde a operação em andamento terminar antes de alterar a filial."));
}

} // namespace pellacorda

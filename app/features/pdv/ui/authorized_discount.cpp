/*
 * Applies a cart discount, asking an administrator for consent when the operator's own attempt
 * fails. Returns true once applied and false without consent.
 */
#include "features/pdv/ui/authorized_discount.h"

#include "features/auth/application/administrator_consent_prompt.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/domain/operator_failure.h"
#include "features/pdv/application/pdv_provider.h"

#include <QPointer>
#include <QWidget>

namespace pellacorda {

QCoro::Task<bool> applyAuthorizedDiscount(QWidget *context,
                                          PdvProvider &pdv,
                                          OperatorSessionProvider &operatorSession,
                                          AdministratorConsentPrompt &prompt,
                                          double discount)
{
    // Turns null if the widget is destroyed.
    const QPointer<QWidget> screen(context);
    try {
        pdv.applyCartDiscount(discount);
        co_return true;
    } catch (const OperatorFailure &) {
        // Consent would not help an administrator, and without a widget there is nowhere to ask.
        if (operatorSession.canAdminister() || !screen)
            throw;
    }
    // Outside the handler, because C++ forbids co_await inside a catch block.
    QString target = pdv.discountTarget(discount);
    const std::optional<OperationAuthorization> consent =
        co_await prompt.requestConsent(screen, AuthorizationAction::discount, std::move(target));
    if (!consent)
        co_return false;
    // A failure of this second attempt goes to the caller.
    pdv.applyCartDiscount(discount, consent);
    co_return true;
}

} // namespace pellacorda

#pragma once

#include "features/auth/domain/operation_authorization.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

class QWidget;

namespace pellacorda {

// Asks, over a screen, for an administrator's consent to one operation, so features reach the
// consent dialog without knowing it.
class AdministratorConsentPrompt
{
public:
    virtual ~AdministratorConsentPrompt() = default;

    // The consent for `action` on `operationId`; none when the dialog was closed without one.
    // An operator who may administer consents to a discount himself, without a dialog.
    virtual QCoro::Task<std::optional<OperationAuthorization>>
    requestConsent(QWidget *context,
                   AuthorizationAction action,
                   QString operationId,
                   bool requireReason = false) = 0;
};

} // namespace pellacorda

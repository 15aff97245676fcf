#pragma once

#include "core/utils/clock.h"

#include <QString>

namespace pellacorda {

// Who authorised and who performed a sale cancellation, and why:
// `SaleCancellationAudit({.authorizerId = ..., ...})`.
struct SaleCancellationAuditFields
{
    QString authorizerId{}; // the administrator who authorised it
    QString authorizerName{};
    QString operatorId{}; // the operator who cancels
    QString operatorName{};
    QString reason{};
    TimePoint authorizedAt{}; // when the authorisation was given
};

class SaleCancellationAudit
{
public:
    // Raises ArgumentError "Informe operador, administrador e motivo do cancelamento." when any of
    // the five texts is blank.
    explicit SaleCancellationAudit(SaleCancellationAuditFields fields);

    const QString &authorizerId() const { return m_fields.authorizerId; }
    const QString &authorizerName() const { return m_fields.authorizerName; }
    const QString &operatorId() const { return m_fields.operatorId; }
    const QString &operatorName() const { return m_fields.operatorName; }
    const QString &reason() const { return m_fields.reason; }
    TimePoint authorizedAt() const { return m_fields.authorizedAt; }

private:
    SaleCancellationAuditFields m_fields;
};

} // namespace pellacorda

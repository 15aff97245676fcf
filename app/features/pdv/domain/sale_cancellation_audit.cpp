/*
 * Takes over the fields and refuses to build an audit whose five texts are not all filled in; text
 * made only of spaces counts as blank.
 */
#include "features/pdv/domain/sale_cancellation_audit.h"

#include "core/domain/errors.h"

namespace pellacorda {

SaleCancellationAudit::SaleCancellationAudit(SaleCancellationAuditFields fields)
    : m_fields(std::move(fields))
{
    // The authorisation time is not checked, so a default one passes.
    for (const QString *text : {&m_fields.authorizerId, &m_fields.authorizerName,
                                &m_fields.operatorId, &m_fields.operatorName, &m_fields.reason}) {
        if (text->trimmed().isEmpty())
            throw ArgumentError(
                QStringLiteral("Informe operador, administrador e motivo do cancelamento."));
    }
}

} // namespace pellacorda

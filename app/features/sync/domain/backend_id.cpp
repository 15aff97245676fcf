/*
 * Matches the text against one anchored pattern built on first use; padding around an id passes,
 * and the caller's text keeps it.
 */
#include "features/sync/domain/backend_id.h"

#include <QRegularExpression>

namespace pellacorda {

bool isValidUuid(const QString &text)
{
    static const QRegularExpression uuidPattern(QStringLiteral(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return uuidPattern.match(text.trimmed()).hasMatch();
}

} // namespace pellacorda

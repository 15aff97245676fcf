#pragma once

#include <QString>
#include <QUrl>

namespace pellacorda::LogMasking {

// Removes what must never reach a log: the scheme and host of web addresses, secrets and personal
// fields of JSON texts, bearer credentials, UUIDs (shortened), and in free text e-mail addresses,
// CPFs, CNPJs, phone numbers and host names.
QString maskSensitiveText(const QString &text);

// "550e8400-e29b-41d4-a716-446655440000" becomes "550e...0000"; eight characters or fewer, "***".
QString maskUuid(const QString &text);
// Every UUID of the text shortened with `maskUuid`.
QString maskUuidsInString(const QString &text);
// "maria@loja.com.br" becomes "ma***@loja.com.br"; a local part under three characters is "***".
QString maskEmail(const QString &text);

// The path and query of an address as a log line shows it: no scheme, host or port, secrets in the
// query as "***", identifiers shortened.
QString sanitizeEndpointForDisplay(const QUrl &uri);
// One line of at most 160 characters, "..." marking a cut.
QString truncateForLog(const QString &text);

} // namespace pellacorda::LogMasking

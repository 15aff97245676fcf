#pragma once

#include <QByteArray>
#include <QString>

namespace pellacorda {

// The form in which diagnostics travel to support: the UTF-8 text in a gzip stream, each byte
// combined by exclusive or with the key (repeated over its length), in Base64url with padding,
// behind "KW1.". It keeps the log from being read at a glance; what it carries is already masked.
// Support's own tool reverses it; the program needs no decoder.
QString encodeDiagnosticPayload(const QString &text, const QByteArray &key);

} // namespace pellacorda

#pragma once

#include <QString>

namespace pellacorda {

// A text as it appears inside a preference key: its UTF-8 bytes in URL-safe Base64 without "=".
inline QString localScopeKeyPart(const QString &text)
{
    return QString::fromLatin1(
        text.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace pellacorda

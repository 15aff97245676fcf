#pragma once

#include <QByteArray>
#include <QString>

#include <zlib.h>

#include <optional>

namespace pellacorda::fixtures {

// Support's side of a diagnostic payload: strips "KW1.", decodes Base64url, undoes the exclusive
// or with the repeated key and inflates the gzip stream. None when any step fails.
inline std::optional<QString> readDiagnosticPayload(const QString &payload, const QByteArray &key)
{
    if (!payload.startsWith(QLatin1String("KW1.")))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        payload.mid(4).toLatin1(),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QByteArray bytes = *decoded;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ key[i % key.size()]);

    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef *>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    QByteArray text;
    char chunk[4096];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        text.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
    }
    const bool complete = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!complete)
        return std::nullopt;
    return QString::fromUtf8(text);
}

} // namespace pellacorda::fixtures

/*
 * Builds the payload in three steps that a decoder has to undo in reverse order: gzip, exclusive
 * or with the key, then Base64url behind the prefix.
 */
#include "core/logging/diagnostic_payload.h"

#include <zlib.h>

#include <optional>

namespace pellacorda {
namespace {

constexpr int gzipWindowBits = 15 + 16; // 15-bit window, gzip header and trailer
constexpr int compressionLevel = 6;
constexpr int memoryLevel = 8;

std::optional<QByteArray> gzipCompress(const QByteArray &bytes)
{
    z_stream stream{};
    if (deflateInit2(&stream, compressionLevel, Z_DEFLATED, gzipWindowBits, memoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete
    // without growing the buffer; the later resize cuts it to the bytes written.
    QByteArray compressed(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(compressed.data());
    stream.avail_out = uInt(compressed.size());
    const int result = deflate(&stream, Z_FINISH);
    compressed.resize(qsizetype(stream.total_out));
    // Runs before the result is checked, so the stream's memory is released on failure too.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return compressed;
}

} // namespace

QString encodeDiagnosticPayload(const QString &text, const QByteArray &key)
{
    const QByteArray utf8 = text.toUtf8();
    // Uncompressed bytes still reach support when compression fails.
    QByteArray bytes = gzipCompress(utf8).value_or(utf8);
    // An empty key must skip the loop, where the modulo would divide by zero. With a 3-byte key,
    // byte 4 is combined with key[1].
    if (!key.isEmpty()) {
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(bytes[i] ^ key[i % key.size()]);
    }
    return QStringLiteral("KW1.") +
           QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

} // namespace pellacorda

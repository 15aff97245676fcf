/*
 * Turns the Base64 text of an invoice document into a file in one fixed folder and hands stored
 * PDFs to the viewer. A save checks the extension, decodes the content, finds or creates the
 * folder, builds a name from the access key and only then writes. Each step raises its own kind of
 * error, so nothing on disk has changed when the extension or the content is refused.
 */
#include "features/nfce/infrastructure/nfce_file_storage.h"

#include "core/domain/errors.h"
#include "core/utils/app_paths.h"
#include "features/printer/domain/pdf_viewer.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace pellacorda {
namespace {

// The Base64 text without a data-URL header and without whitespace.
QByteArray cleanedBase64(const QString &content)
{
    static const QRegularExpression dataUrlHeader(QStringLiteral("^data:[^,;]*;base64,"),
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QString text = content.trimmed();
    // The pattern is anchored to the start, so the text has to be trimmed first: "
    // data:application/pdf;base64,JVBE" becomes "JVBE".
    text.remove(dataUrlHeader);
    text.remove(whitespace);
    // A character outside Latin-1 turns into "?", which is not in the Base64 alphabet, so the
    // strict decoder still rejects it.
    return text.toLatin1();
}

QByteArray decodedBytes(const QString &content)
{
    const QByteArray text = cleanedBase64(content);
    // Without the abort option Qt skips invalid characters and would return damaged bytes as a
    // success. Empty text decodes without an error, hence the separate check for an empty result.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        throw FormatError(QStringLiteral("Conteúdo do arquivo da NFC-e inválido (Base64)."));
    return decoded.decoded;
}

} // namespace

QString NfceFileStorage::resolveDirectory()
{
    // A profile named but empty leaves the application-data folder unread.
    const bool profileSet = qEnvironmentVariableIsSet("USERPROFILE");
    const QString appData = qEnvironmentVariable("APPDATA");
    const QString documents = !profileSet && !appData.isEmpty()
                                  ? QDir(appData).filePath(QStringLiteral("Documents"))
                                  : AppPaths::documentsFolder();
    const QString folder = QDir(documents).filePath(QStringLiteral("Pellacorda/NFCe"));
    // `mkpath` also succeeds when the folder exists, so every save can call this.
    if (!QDir().mkpath(folder))
        throw StateError(
            QStringLiteral("Não foi possível criar a pasta das NFC-e em: %1").arg(folder));
    return QDir::cleanPath(folder);
}

QString NfceFileStorage::fileNameFor(const QString &accessKey, const QString &extension)
{
    // Separators and dots are dropped, so a key cannot add a path: "NFe3524-01/é" with "pdf" gives
    // "nfce_NFe352401.pdf". The extension is not filtered here.
    QString key;
    for (const QChar c : accessKey) {
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            key.append(c);
    }
    if (key.isEmpty())
        key = QStringLiteral("doc");
    return QStringLiteral("nfce_") + key + u'.' + extension;
}

QString NfceFileStorage::saveBase64File(const QString &accessKey,
                                        const QString &content,
                                        const QString &extension) const
{
    // The comparison is case-sensitive: "PDF" is refused.
    if (extension != QStringLiteral("pdf") && extension != QStringLiteral("xml"))
        throw ArgumentError(
            QStringLiteral("Extensão de arquivo da NFC-e inválida: %1").arg(extension));
    const QByteArray bytes = decodedBytes(content);
    const QString folder = resolveDirectory();
    const QString path = QDir::cleanPath(QDir(folder).filePath(fileNameFor(accessKey, extension)));
    if (QFileInfo(path).absolutePath() != QFileInfo(folder).absoluteFilePath())
        throw StateError(QStringLiteral("Caminho de arquivo da NFC-e fora da pasta: %1").arg(path));
    // Written beside the target, flushed to disk and renamed over it.
    QSaveFile file(path);
    // The order matters: a short write stops before `commit`, and an uncommitted `QSaveFile`
    // discards its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw StateError(QStringLiteral("Não foi possível gravar o arquivo da NFC-e em %1: %2")
                             .arg(path, file.errorString()));
    return path;
}

bool NfceFileStorage::openPdf(const QString &path) const
{
    // Whatever the viewer raises becomes false, so callers need no handler of their own.
    try {
        m_viewer.open(path);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace pellacorda

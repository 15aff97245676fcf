/*
 * Keeps a picture per scope by copying the chosen file into a folder and storing the copy's path
 * in the preferences. A caller first resolves a scope from the account and its branch, then loads
 * or selects a picture under it. Resolving also writes: it remembers the branch and lets it
 * inherit the account's picture. The picker, the decoder and the folder lookup are passed in as
 * functions, so the checks and the file handling here do not depend on any user interface.
 */
#include "features/catalog/infrastructure/company_logo_store.h"

#include "core/config/preferences_store.h"
#include "core/domain/errors.h"
#include "core/utils/app_paths.h"
#include "features/catalog/infrastructure/local_scope_key.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace pellacorda {
namespace {

QString imageKey(const QString &scope)
{
    return QStringLiteral("company_logo_") + localScopeKeyPart(scope);
}

// Trimmed and lowered before encoding, so an e-mail typed in another case leads to the same keys.
QString accountPartOf(const QString &userIdOrEmail)
{
    return localScopeKeyPart(userIdOrEmail.trimmed().toLower());
}

// Compares the opening bytes with the PNG signature and the JPEG start marker, because the file's
// extension says nothing about its content.
bool startsAsPngOrJpeg(const QByteArray &bytes)
{
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    static const QByteArray jpeg("\xff\xd8\xff", 3);
    return bytes.startsWith(png) || bytes.startsWith(jpeg);
}

} // namespace

CompanyLogoStore::CompanyLogoStore(PreferencesStore &preferences,
                                   ImagePicker pickImage,
                                   ImageCheck decodesAsImage,
                                   FolderLookup imageFolder)
    : m_preferences(preferences)
    , m_pickImage(std::move(pickImage))
    , m_decodesAsImage(std::move(decodesAsImage))
    , m_imageFolder(std::move(imageFolder))
{
}

QString CompanyLogoStore::defaultImageFolder()
{
    return QDir(AppPaths::programDataFolder()).filePath(QStringLiteral("company_logos"));
}

QString CompanyLogoStore::branchPointerKey(const QString &userIdOrEmail)
{
    return QStringLiteral("company_branch_") + accountPartOf(userIdOrEmail);
}

// An empty stored value counts as no branch, the same reading resolveScope gives it.
std::optional<QString> CompanyLogoStore::pointedBranch(const QString &userIdOrEmail) const
{
    std::optional<QString> value = m_preferences.getString(branchPointerKey(userIdOrEmail));
    return value && !value->isEmpty() ? value : std::nullopt;
}

void CompanyLogoStore::movePointedBranch(const QString &oldUserIdOrEmail,
                                         const QString &newUserIdOrEmail,
                                         const QString &newValue)
{
    // The new pointer is written before the old one is removed, so if the write throws the old one
    // is still there.
    m_preferences.setString(branchPointerKey(newUserIdOrEmail), newValue);
    m_preferences.remove(branchPointerKey(oldUserIdOrEmail));
}

QString CompanyLogoStore::resolveScope(const QString &userId,
                                       const QString &email,
                                       const std::optional<QString> &branch)
{
    // The e-mail identifies the account when there is one; the user id is the fallback.
    const QString who = email.trimmed().isEmpty() ? userId : email;
    const QString accountScope = QStringLiteral("account:") + accountPartOf(who);
    const QString pointerKey = branchPointerKey(who);
    const QString value = branch.value_or(QString()).trimmed();
    // Without a branch the last remembered one is used, so the account keeps seeing that branch's
    // picture; the account scope serves until a branch has been recorded.
    if (value.isEmpty()) {
        const QString last = m_preferences.getString(pointerKey).value_or(QString());
        return last.isEmpty() ? accountScope : QStringLiteral("branch:") + last;
    }
    const QString branchScope = QStringLiteral("branch:") + value;
    // Best effort: a picture that cannot be carried over or a pointer that cannot be kept only
    // means the account's picture is not shown for the branch.
    try {
        // The branch inherits the account's picture only while it has no entry of its own. Both
        // keys then hold the same path, so the two scopes share one file.
        const std::optional<QString> own = m_preferences.getString(imageKey(accountScope));
        if (!m_preferences.getString(imageKey(branchScope)) && own)
            m_preferences.setString(imageKey(branchScope), *own);
        m_preferences.setString(pointerKey, value);
    } catch (const StateError &) {
    }
    return branchScope;
}

std::optional<QString> CompanyLogoStore::load(const QString &scope) const
{
    // The path is checked on each load because the file can disappear while its key remains; the
    // key is left as it is.
    const std::optional<QString> path = m_preferences.getString(imageKey(scope));
    if (!path || path->isEmpty() || !QFileInfo::exists(*path))
        return std::nullopt;
    return path;
}

std::optional<QString> CompanyLogoStore::selectAndSave(const QString &scope)
{
    const std::optional<QString> picked = m_pickImage();
    if (!picked)
        return std::nullopt;
    // The last suffix decides, in any case: "logo.JPEG" gives ".jpeg" and is accepted, while a
    // name without a suffix gives "." and is refused.
    const QString extension = QLatin1Char('.') + QFileInfo(*picked).suffix().toLower();
    if (extension != QLatin1String(".png") && extension != QLatin1String(".jpg") &&
        extension != QLatin1String(".jpeg"))
        throw FormatError(QStringLiteral("Selecione um arquivo PNG ou JPEG."));
    const QString tooLarge = QStringLiteral("A imagem deve ter até 10 MB.");
    QFile file(*picked);
    if (file.size() > maximumImageBytes)
        throw FormatError(tooLarge);
    if (!file.open(QIODevice::ReadOnly))
        throw FormatError(tooLarge);
    // Asks for one byte more than the limit, so a file that grew after the size check is still
    // noticed: 10,485,761 bytes read means too large.
    const QByteArray bytes = file.read(maximumImageBytes + 1);
    if (bytes.isEmpty() || bytes.size() > maximumImageBytes)
        throw FormatError(tooLarge);
    if (!startsAsPngOrJpeg(bytes))
        throw FormatError(QStringLiteral("O arquivo não é uma imagem PNG ou JPEG válida."));
    // The full decode comes last, after the cheaper checks, and catches files that merely begin
    // like a picture.
    if (!m_decodesAsImage(bytes))
        throw FormatError(QStringLiteral("Não foi possível ler a imagem selecionada."));

    const QString folder = m_imageFolder();
    if (!QDir().mkpath(folder))
        throw StateError(QStringLiteral("Não foi possível criar a pasta das imagens."));
    const QString target =
        QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + extension);
    QFile copy(target);
    // NewOnly refuses an existing file, and the flush brings out write errors that buffering would
    // otherwise hide until the file is closed.
    if (!copy.open(QIODevice::NewOnly) || copy.write(bytes) != bytes.size() || !copy.flush())
        throw StateError(QStringLiteral("Não foi possível gravar a imagem."));
    copy.close();
    const QString path = QFileInfo(target).absoluteFilePath();
    // The key changes only after the copy is written, so a failure in any earlier step leaves the
    // scope with its previous picture.
    m_preferences.setString(imageKey(scope), path);
    return path;
}

void CompanyLogoStore::moveScope(const QString &oldScope, const QString &newScope)
{
    const std::optional<QString> path = m_preferences.getString(imageKey(oldScope));
    if (!path)
        return;
    // A picture already set for the new scope wins. The old key is removed either way, and the
    // file itself stays on disk.
    if (!m_preferences.getString(imageKey(newScope)))
        m_preferences.setString(imageKey(newScope), *path);
    m_preferences.remove(imageKey(oldScope));
}

} // namespace pellacorda

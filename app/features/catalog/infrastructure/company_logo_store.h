#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace pellacorda {

class PreferencesStore;

// Pictures chosen by the user, copied into the folder "company_logos" and found again through
// "company_logo_" + the encoded scope, which holds the copy's full path. Scopes follow the
// account, or the branch the account works in ("company_branch_" + its account part remembers
// the last one). Files are never overwritten: a new choice is a new file and repoints the key.
class CompanyLogoStore
{
public:
    // Lets the user choose a PNG or JPEG file; none when cancelled.
    using ImagePicker = std::function<std::optional<QString>()>;
    // Whether the bytes decode as a picture.
    using ImageCheck = std::function<bool(const QByteArray &bytes)>;
    // The folder the copies go in.
    using FolderLookup = std::function<QString()>;

    static constexpr qint64 maximumImageBytes = 10 * 1024 * 1024;

    CompanyLogoStore(PreferencesStore &preferences,
                     ImagePicker pickImage,
                     ImageCheck decodesAsImage,
                     FolderLookup imageFolder = defaultImageFolder);

    // "company_logos" in the program's data folder.
    static QString defaultImageFolder();

    QString
    resolveScope(const QString &userId, const QString &email, const std::optional<QString> &branch);
    // The stored path while its file exists.
    std::optional<QString> load(const QString &scope) const;
    // Lets the user pick a picture, checks it, copies it and stores its path under the scope.
    // None when cancelled; FormatError with the user's message for a file that is not accepted.
    std::optional<QString> selectAndSave(const QString &scope);

    // Points `newScope` at what `oldScope` holds, unless it holds something already, and forgets
    // `oldScope`.
    void moveScope(const QString &oldScope, const QString &newScope);
    // The branch value last used by the account `userIdOrEmail` resolves to, and its change.
    std::optional<QString> pointedBranch(const QString &userIdOrEmail) const;
    void movePointedBranch(const QString &oldUserIdOrEmail,
                           const QString &newUserIdOrEmail,
                           const QString &newValue);

private:
    static QString branchPointerKey(const QString &userIdOrEmail);

    PreferencesStore &m_preferences;
    ImagePicker m_pickImage;
    ImageCheck m_decodesAsImage;
    FolderLookup m_imageFolder;
};

} // namespace pellacorda

#pragma once

#include "features/auth/domain/remembered_access_store.h"

#include <QString>

#include <functional>

namespace pellacorda {

class SessionProtector;

// Keeps the remembered access in `remembered_access.dat`, protected for this user by the system's
// data protection, and replaces it atomically so a crash never leaves half a file.
class WindowsRememberedAccessStore : public RememberedAccessStore
{
public:
    static constexpr qint64 maxFileSize = 65536;
    static constexpr const char *fileName = "remembered_access.dat";

    // `folder` gives the folder of the file; it may fail when there is none.
    WindowsRememberedAccessStore(SessionProtector &protector,
                                 std::function<QString()> folder = defaultFolder);

    // "Pellacorda" under the application-data folder; a StateError "Pasta de sessão protegida
    // indisponível." when there is no such folder.
    static QString defaultFolder();

    // A record of earlier versions that still carries a password is rewritten without it at once.
    QCoro::Task<std::optional<RememberedAccess>> read() override;
    QCoro::Task<> write(RememberedAccess record) override;
    // A file that vanished meanwhile is not an error; one that stays is a GeneralError.
    void clear() override;

private:
    QString filePath() const;

    SessionProtector &m_protector;
    std::function<QString()> m_folder;
};

} // namespace pellacorda

/*
 * Connects the Qt side of the updater with the plain Win32 check: paths, arguments and thumbprints
 * are converted on the way in, and verdicts become exceptions on the way out. Returning normally
 * from either operation therefore means the installer was accepted.
 */
#include "features/updater/infrastructure/win32/windows_installer_launcher.h"

#include "features/updater/domain/update_errors.h"
#include "features/updater/infrastructure/win32/signed_installer.h"

#include <QDir>

namespace pellacorda {
namespace {

void raiseUnlessAccepted(const win32::InstallerOutcome &outcome)
{
    // The detail is UTF-8, which fromStdString expects; it becomes the message of the exception.
    const QString detail = QString::fromStdString(outcome.detail);
    switch (outcome.verdict) {
    case win32::InstallerVerdict::accepted:
        return;
    case win32::InstallerVerdict::refused:
        throw InstallerRefused(detail);
    case win32::InstallerVerdict::startFailed:
        throw InstallerStartFailed(detail);
    }
}

std::wstring nativePath(const QString &filePath)
{
    // Qt writes paths with "/", so "C:/tmp/a.exe" becomes "C:\tmp\a.exe" before it reaches the
    // system calls.
    return QDir::toNativeSeparators(filePath).toStdWString();
}

} // namespace

WindowsInstallerLauncher::WindowsInstallerLauncher(const QStringList &trustedSigners)
{
    for (const QString &signer : trustedSigners)
        m_trustedSigners.push_back(signer.toStdString());
}

void WindowsInstallerLauncher::verify(const QString &filePath)
{
    raiseUnlessAccepted(win32::verifySignedInstaller(nativePath(filePath), m_trustedSigners));
}

void WindowsInstallerLauncher::start(const QString &filePath, const QStringList &arguments)
{
    std::vector<std::wstring> native;
    for (const QString &argument : arguments)
        native.push_back(argument.toStdWString());
    // The signature is checked again here, even after verify(), because the file was not locked
    // between the two calls.
    raiseUnlessAccepted(
        win32::startSignedInstaller(nativePath(filePath), native, m_trustedSigners));
}

} // namespace pellacorda

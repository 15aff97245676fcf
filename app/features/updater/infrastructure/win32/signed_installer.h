#pragma once

// Plain Win32, no Qt: the cross-compiled Windows tests build it as it is.
#include <string>
#include <vector>

namespace pellacorda::win32 {

enum class InstallerVerdict { accepted, refused, startFailed };

struct InstallerOutcome
{
    InstallerVerdict verdict = InstallerVerdict::refused;
    // Why it was refused or did not start, in Portuguese (UTF-8); empty when accepted.
    std::string detail;
};

// Whether Windows trusts the file's Authenticode signature and its signer certificate's SHA-256
// thumbprint (lower-case hexadecimal) is one of `trustedSigners`. The file is held open without
// write or delete sharing while it is checked.
InstallerOutcome verifySignedInstaller(const std::wstring &path,
                                       const std::vector<std::string> &trustedSigners);

// The same check, then the file started detached with `arguments`. The file stays open, so
// nobody can change or replace it, from the check until the process exists.
InstallerOutcome startSignedInstaller(const std::wstring &path,
                                      const std::vector<std::wstring> &arguments,
                                      const std::vector<std::string> &trustedSigners);

} // namespace pellacorda::win32

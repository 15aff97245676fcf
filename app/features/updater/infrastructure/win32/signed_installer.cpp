/*
 * Decides whether Windows trusts an installer's signature and whether its signer is one of the
 * expected ones, and starts the file if so. Both entry points open the file first and hold that
 * handle until they return, so the bytes that were checked are the bytes that run. The check asks
 * WinVerifyTrust, then reads the signer's certificate from the state that call leaves behind and
 * compares its SHA-256 with the given list. An outcome starts as refused and becomes accepted in
 * one place only, when a thumbprint matches.
 */
#include "features/updater/infrastructure/win32/signed_installer.h"

#include <windows.h>

#include <bcrypt.h>
#include <softpub.h>
#include <wintrust.h>

#include <algorithm>
#include <cstdio>

namespace pellacorda::win32 {
namespace {

// Closes the handle at the end of the scope, which also ends the lock on the file. Not copyable,
// since two owners would close the same handle twice. CreateFileW reports failure as
// INVALID_HANDLE_VALUE, not as null, hence the test.
class FileHandle
{
public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle()
    {
        if (isValid())
            CloseHandle(m_handle);
    }
    bool isValid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Adds the code as eight hexadecimal digits: 5 becomes "(0x00000005)". snprintf cuts a text that
// does not fit the buffer instead of writing past it.
std::string withCode(const char *text, unsigned long code)
{
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, "%s (0x%08lX)", text, code);
    return buffer;
}

// Readers may share the file; nobody may write, rename or delete it while we hold it.
HANDLE openLocked(const std::wstring &path)
{
    // With read sharing only, the opening itself fails while another process has the file open for
    // writing.
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Gives 64 lower-case digits, or an empty text when any step fails, which the caller treats as no
// trusted signer.
std::string sha256Hex(const BYTE *data, DWORD size)
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
        return {};
    BCRYPT_HASH_HANDLE hash = nullptr;
    UCHAR digest[32] = {};
    // The chain stops at the first failing call, so `hash` may still be null afterwards and is
    // tested before it is destroyed. The hash goes before the provider it was created from.
    const bool hashed = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0 &&
                        BCryptHashData(hash, const_cast<PUCHAR>(data), size, 0) == 0 &&
                        BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
    if (hash)
        BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!hashed)
        return {};
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (UCHAR byte : digest) {
        // High half first: the byte 0xA7 gives "a7".
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

// The thumbprint of the certificate that signed the file, as the trust provider saw it; empty
// when its chain does not end in a trusted root. Windows refuses such a chain already; reading
// its status as well keeps the check whole where a trust provider does not (wine accepts it).
std::string signerThumbprint(HANDLE stateData)
{
    // Only these four conditions reject the chain here. Other status bits are left to the verdict
    // WinVerifyTrust has already given.
    constexpr DWORD brokenChain = CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN |
                                  CERT_TRUST_IS_NOT_SIGNATURE_VALID | CERT_TRUST_IS_REVOKED;
    // This and the pointers taken from it belong to the trust state. They are not freed here and
    // become invalid once checkSignature closes that state.
    CRYPT_PROVIDER_DATA *provider = WTHelperProvDataFromStateData(stateData);
    CRYPT_PROVIDER_SGNR *signer =
        provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    if (!signer || !signer->pChainContext ||
        (signer->pChainContext->TrustStatus.dwErrorStatus & brokenChain))
        return {};
    // Index 0 is the signer's own certificate; higher indexes lead towards the root, and hashing
    // one of those would accept everything that authority has issued.
    CRYPT_PROVIDER_CERT *certificate = WTHelperGetProvCertFromChain(signer, 0);
    if (!certificate || !certificate->pCert)
        return {};
    return sha256Hex(certificate->pCert->pbCertEncoded, certificate->pCert->cbCertEncoded);
}

InstallerOutcome checkSignature(HANDLE file,
                                const std::wstring &path,
                                const std::vector<std::string> &trustedSigners)
{
    WINTRUST_FILE_INFO fileInfo = {};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = path.c_str();
    // The provider reads through the handle already held, not through a second opening of the
    // path.
    fileInfo.hFile = file;
    WINTRUST_DATA trust = {};
    trust.cbStruct = sizeof trust;
    // No dialog appears and no revocation lookup is requested; the caller gets the result as a
    // status alone.
    trust.dwUIChoice = WTD_UI_NONE;
    trust.fdwRevocationChecks = WTD_REVOKE_NONE;
    trust.dwUnionChoice = WTD_CHOICE_FILE;
    trust.pFile = &fileInfo;
    // This action keeps the trust state alive after the call, so that the signer can be read from
    // it; it has to be paired with the closing call below.
    trust.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // Tells WinVerifyTrust that there is no interactive user, unlike a null window.
    const HWND noWindow = static_cast<HWND>(INVALID_HANDLE_VALUE);
    const LONG status = WinVerifyTrust(noWindow, &action, &trust);

    InstallerOutcome outcome;
    if (status != ERROR_SUCCESS) {
        outcome.detail =
            withCode("assinatura digital ausente ou inválida", static_cast<unsigned long>(status));
    } else {
        const std::string thumbprint = signerThumbprint(trust.hWVTStateData);
        if (thumbprint.empty())
            outcome.detail = "a assinatura digital não leva a uma autoridade confiável";
        else if (std::find(trustedSigners.begin(), trustedSigners.end(), thumbprint) !=
                 trustedSigners.end())
            outcome.verdict = InstallerVerdict::accepted;
        else
            outcome.detail = "assinado por um certificado que não é o do fabricante";
    }
    // Closes the state whether the signature passed or not, so no path may return before this
    // point. It must follow the reading of the thumbprint, which uses that state.
    trust.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(noWindow, &action, &trust);
    return outcome;
}

InstallerOutcome unreadable()
{
    // GetLastError() holds the reason only until another system call replaces it, so this has to
    // be called directly after the failed opening.
    return {InstallerVerdict::refused,
            withCode("não foi possível abrir o instalador", GetLastError())};
}

} // namespace

InstallerOutcome verifySignedInstaller(const std::wstring &path,
                                       const std::vector<std::string> &trustedSigners)
{
    const FileHandle file(openLocked(path));
    if (!file.isValid())
        return unreadable();
    return checkSignature(file.get(), path, trustedSigners);
}

InstallerOutcome startSignedInstaller(const std::wstring &path,
                                      const std::vector<std::wstring> &arguments,
                                      const std::vector<std::string> &trustedSigners)
{
    const FileHandle file(openLocked(path));
    if (!file.isValid())
        return unreadable();
    // `file` stays in scope through the process creation below; releasing it earlier would let the
    // file be swapped between the check and the start.
    InstallerOutcome outcome = checkSignature(file.get(), path, trustedSigners);
    if (outcome.verdict != InstallerVerdict::accepted)
        return outcome;

    // A path holds no quote, and the arguments are the program's own switches.
    std::wstring commandLine = L"\"" + path + L"\"";
    // The quotes keep a path with spaces as one argument: C:\My Files\setup.exe with /x becomes
    // "C:\My Files\setup.exe" /x. The arguments are not quoted, so one that contains a space would
    // arrive split.
    for (const std::wstring &argument : arguments)
        commandLine += L" " + argument;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The path is also passed as the application name, so Windows does not have to work out where
    // the program name ends. CreateProcessW may write into the command line, which is why it gets
    // data() of a modifiable string. FALSE keeps the file handle from being inherited by the
    // installer.
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                        &process))
        return {InstallerVerdict::startFailed,
                withCode("o sistema não iniciou o programa", GetLastError())};
    // Closing these handles does not stop the installer; it only gives up the means to wait for
    // it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return outcome;
}

} // namespace pellacorda::win32

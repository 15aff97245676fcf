// Runs under wine in a prefix the driving test prepared: PELLACORDA_TEST_INSTALLERS names a
// folder with the test authority ("authority.der"), the thumbprint of the signer the program
// trusts ("pinned.sha256") and copies of the probe: signed by that signer, signed and then
// changed by one byte, unsigned, and signed by another signer of the same authority.
#include "features/updater/infrastructure/win32/signed_installer.h"

#include <windows.h>

#include <wincrypt.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace pellacorda::win32 {
namespace {

std::wstring folder()
{
    const DWORD size = GetEnvironmentVariableW(L"PELLACORDA_TEST_INSTALLERS", nullptr, 0);
    std::wstring value(size, L'\0');
    GetEnvironmentVariableW(L"PELLACORDA_TEST_INSTALLERS", value.data(), size);
    value.resize(size ? size - 1 : 0);
    return value;
}

std::string readAll(const std::wstring &path)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class SignedInstallerTest : public ::testing::Test
{
protected:
    // The authority is trusted in this prefix only, as a shop's Windows trusts public ones.
    static void SetUpTestSuite()
    {
        const std::string authority = readAll(folder() + L"\\authority.der");
        HCERTSTORE root =
            CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(CertAddEncodedCertificateToStore(
            root, X509_ASN_ENCODING, reinterpret_cast<const BYTE *>(authority.data()),
            DWORD(authority.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr));
        CertCloseStore(root, 0);
    }

    std::vector<std::string> pinned() const
    {
        std::istringstream text(readAll(folder() + L"\\pinned.sha256"));
        std::string thumbprint;
        text >> thumbprint;
        return {thumbprint};
    }

    static std::wstring path(const wchar_t *name) { return folder() + L"\\" + name; }
};

TEST_F(SignedInstallerTest, StartsAnInstallerSignedByTheTrustedSignerWithExactlyItsArguments)
{
    const std::wstring installer = path(L"signed_pinned.exe");
    EXPECT_EQ(verifySignedInstaller(installer, pinned()).verdict, InstallerVerdict::accepted);
    const InstallerOutcome outcome =
        startSignedInstaller(installer, {L"/SILENT", L"/NORESTART"}, pinned());
    ASSERT_EQ(outcome.verdict, InstallerVerdict::accepted) << outcome.detail;
    const std::wstring record = installer + L".args";
    for (int waited = 0; waited < 200 && readAll(record).empty(); ++waited)
        Sleep(50);
    EXPECT_EQ(readAll(record), "/SILENT\n/NORESTART\n");
}

TEST_F(SignedInstallerTest, RefusesAndNeverStartsAnyOtherFile)
{
    struct Row
    {
        const wchar_t *name;
        const char *reason; // how the detail begins
    };
    for (const Row &row : {
             Row{L"tampered.exe", "assinatura digital ausente ou inválida"},
             Row{L"unsigned.exe", "assinatura digital ausente ou inválida"},
             Row{L"signed_unpinned.exe", "assinado por um certificado que não é o do fabricante"},
             Row{L"missing.exe", "não foi possível abrir o instalador"},
         }) {
        const wchar_t *name = row.name;
        const std::wstring installer = path(name);
        const InstallerOutcome checked = verifySignedInstaller(installer, pinned());
        EXPECT_EQ(checked.verdict, InstallerVerdict::refused) << name;
        EXPECT_EQ(checked.detail.rfind(row.reason, 0), 0u) << checked.detail;
        const InstallerOutcome started =
            startSignedInstaller(installer, {L"/SILENT", L"/NORESTART"}, pinned());
        EXPECT_EQ(started.verdict, InstallerVerdict::refused) << name << ": " << started.detail;
        Sleep(200);
        EXPECT_FALSE(exists(installer + L".args")) << name << " was started";
    }
    // Without a known signer (the placeholder setting) even the maker's own file is refused.
    EXPECT_EQ(verifySignedInstaller(path(L"signed_pinned.exe"), {}).verdict,
              InstallerVerdict::refused);
}

TEST_F(SignedInstallerTest, TheCheckSharesTheFileWithNoWriter)
{
    // The check opens the file so that no writer may hold it at the same time; a writer that
    // came first makes the check fail instead of reading a file that may still change.
    const std::wstring installer = path(L"signed_pinned.exe");
    HANDLE writer =
        CreateFileW(installer.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(verifySignedInstaller(installer, pinned()).verdict, InstallerVerdict::refused);
    CloseHandle(writer);
}

// Run first, in a process of its own: Windows keeps the trusted roots it has read for the life of
// a process.
TEST(UntrustedAuthorityTest, ThePinnedSignerCountsOnlyWhenWindowsTrustsItsAuthority)
{
    const InstallerOutcome outcome = verifySignedInstaller(
        folder() + L"\\signed_pinned.exe", {readAll(folder() + L"\\pinned.sha256").substr(0, 64)});
    EXPECT_EQ(outcome.verdict, InstallerVerdict::refused);
    EXPECT_EQ(outcome.detail, "a assinatura digital não leva a uma autoridade confiável");
}

} // namespace
} // namespace pellacorda::win32

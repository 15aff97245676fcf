/*
 * Checks data protection that keeps its key in a file of the user's own. The first test follows
 * the key's life: opening a blob does not create it, the first protect does, and a second object
 * on the same folder can open the earlier blob. The second test makes a valid key, spoils its file
 * or folder in one way and expects both operations to refuse.
 */
#include "host/platform/linux/key_file_data_protection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace pellacorda::host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The mask leaves the permission bits and drops the file type. When stat fails the result is -1,
// which matches no real mode.
mode_t modeOf(const QString &path)
{
    struct stat status
    {
    };
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777
                                                                   : mode_t(-1);
}

// Keeps a refusal apart from an empty result and copies the content out so that it can be
// compared.
std::optional<Bytes> bytesOf(const std::optional<SecureBuffer> &buffer)
{
    if (!buffer)
        return std::nullopt;
    return Bytes(buffer->bytes().begin(), buffer->bytes().end());
}

TEST(KeyFileDataProtectionTest, KeepsOnePrivateKeyPerUserThatEveryInstanceShares)
{
    QTemporaryDir folder;
    const QString keys = folder.filePath(QStringLiteral("keys"));
    const Bytes plain{1, 2, 3};
    KeyFileDataProtection first(keys.toStdString());
    EXPECT_FALSE(first.unprotect(Bytes(60, 0x01))) << "no key yet";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(first.keyFilePath())))
        << "opening creates no key";

    const std::optional<Bytes> blob = bytesOf(first.protect(plain));
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->front(), KeyFileDataProtection::blobVersion);
    EXPECT_EQ(modeOf(keys), mode_t(0700));
    EXPECT_EQ(modeOf(QString::fromStdString(first.keyFilePath())), mode_t(0600));
    EXPECT_EQ(QDir(keys).entryList(QDir::Files).size(), 1) << "no temporary file is left";
    EXPECT_NE(bytesOf(first.protect(plain)), blob) << "every blob has a nonce of its own";

    // The next start of the program reads the same key.
    KeyFileDataProtection later(keys.toStdString());
    // The second object shares nothing with the first but the folder, so success means the key
    // came from disk.
    EXPECT_EQ(bytesOf(later.unprotect(*blob)), plain);
}

TEST(KeyFileDataProtectionTest, RefusesAKeyOthersCouldReadOrAKeyFileThatIsNotAKey)
{
    struct Row
    {
        const char *name;
        std::function<void(const QString &keyFile)> spoil;
    };
    // Each row leaves the rest as it was. The link, for example, leads to the untouched key under
    // a new name, so the link itself has to be the reason for refusing.
    const Row rows[] = {
        {"key file readable by the group",
         [](const QString &keyFile) { chmod(QFile::encodeName(keyFile).constData(), 0640); }},
        {"key folder open to others",
         [](const QString &keyFile) {
             chmod(QFile::encodeName(QFileInfo(keyFile).path()).constData(), 0755);
         }},
        {"key file of the wrong length",
         [](const QString &keyFile) {
             QFile file(keyFile);
             file.open(QIODevice::Append);
             file.write("x");
         }},
        {"key file replaced by a link",
         [](const QString &keyFile) {
             QFile::rename(keyFile, keyFile + QStringLiteral(".real"));
             QFile::link(keyFile + QStringLiteral(".real"), keyFile);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        KeyFileDataProtection protection(folder.filePath(QStringLiteral("keys")).toStdString());
        // This first call creates the key file, so there is something to spoil, and gives a blob
        // that opened with a good key.
        const std::optional<Bytes> blob = bytesOf(protection.protect(Bytes{9}));
        ASSERT_TRUE(blob);
        row.spoil(QString::fromStdString(protection.keyFilePath()));
        EXPECT_FALSE(protection.unprotect(*blob));
        // The same object has to notice the change, so an earlier success does not carry over.
        // Protecting has to fail too, not put a new key in place of the bad one, which would leave
        // existing blobs unreadable.
        EXPECT_FALSE(protection.protect(Bytes{9}));
    }
}

} // namespace
} // namespace pellacorda::host

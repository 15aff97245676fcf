/*
 * These tests drive a store that keeps one remembered access record as a protected file, checking
 * both the values read back and the bytes on disk. A fake protector lets a test build file
 * contents itself, count protect calls and make protection fail. The fixture gives each test its
 * own temporary folder, which the store learns through a callback. Tests that need another folder
 * build a second store over the same protector.
 */
#include "features/auth/domain/local_account.h"
#include "features/auth/infrastructure/windows_remembered_access_store.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/fake_session_protector.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;

// Two calls must give equal records, because tests compare what was read with a fresh call. The
// fixed issue time serves that.
RememberedAccess sampleRecord()
{
    LocalAccount account;
    account.id = QStringLiteral("user-1");
    account.email = QStringLiteral("ana@loja.com");
    account.passwordHash = QStringLiteral("hash");
    return RememberedAccess::issue(account,
                                   *parseIsoTimestamp(QStringLiteral("2026-03-01T12:00:00Z")));
}

class WindowsRememberedAccessStoreTest : public ::testing::Test
{
protected:
    QString path() const
    {
        // This must be the name the store itself uses, since tests plant files here and look here
        // for what was written.
        return QDir(m_folder.path()).filePath(QStringLiteral("remembered_access.dat"));
    }

    void writeFile(const QByteArray &bytes) const
    {
        // WriteOnly truncates, so a second call replaces the earlier content. The file is closed
        // when it leaves scope, before the store reads it.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray fileBytes() const
    {
        QFile file(path());
        // A file that is missing or cannot be opened reads as empty bytes, not as a failure.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList folderEntries() const
    {
        return QDir(m_folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    // The store refers to the folder and the protector, so both are declared before it and outlive
    // it.
    QTemporaryDir m_folder;
    fixtures::FakeSessionProtector protector;
    WindowsRememberedAccessStore store{protector, [this] { return m_folder.path(); }};
};

TEST_F(WindowsRememberedAccessStoreTest, WritesAProtectedFileInOneStepAndReadsItBack)
{
    // With no file yet, reading gives an empty optional and does not throw.
    EXPECT_EQ(awaitTask(store.read()), std::nullopt);

    const RememberedAccess first = sampleRecord();
    awaitTask(store.write(first));
    EXPECT_TRUE(fileBytes().startsWith(fixtures::FakeSessionProtector::marker));
    EXPECT_FALSE(fileBytes().contains("ana@loja.com"));
    EXPECT_EQ(awaitTask(store.read()), first);

    RememberedAccess second = first;
    second.email = QStringLiteral("bia@loja.com");
    awaitTask(store.write(second));
    EXPECT_EQ(awaitTask(store.read()), second);
    // The temporary file was renamed over the old one; nothing else is left behind.
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("remembered_access.dat")});

    store.clear();
    EXPECT_FALSE(QFile::exists(path()));
    store.clear(); // a file that is gone already is no error
}

TEST_F(WindowsRememberedAccessStoreTest, CreatesTheMissingFolder)
{
    // Neither "a" nor "a/b" exists, so the write has to create two levels.
    const QString nested = QDir(m_folder.path()).filePath(QStringLiteral("a/b"));
    WindowsRememberedAccessStore deeper(protector, [nested] { return nested; });
    awaitTask(deeper.write(sampleRecord()));
    EXPECT_TRUE(QFile::exists(QDir(nested).filePath(QStringLiteral("remembered_access.dat"))));
}

TEST_F(WindowsRememberedAccessStoreTest, RefusesFilesItCannotTrust)
{
    struct Row
    {
        const char *name;
        QByteArray file;
        QString failure;
    };
    const QString invalid = QStringLiteral("FormatError: Arquivo de sessão inválido.");
    // Wraps text so that it passes unprotecting, and the failure comes from the check of the
    // content behind it.
    const auto protectedText = [](const char *text) {
        return fixtures::FakeSessionProtector::protectedForm(QByteArray(text));
    };
    // The first two rows sit on either side of the size limit: 65537 bytes are refused as a format
    // error, while 65536 reach the protector, which does not recognise them. The other rows
    // unprotect well and fail one step later each: parsing, shape, version.
    const Row rows[] = {
        {"larger than the channel takes", QByteArray(65537, 'x'), invalid},
        {"at the limit, but not ours", QByteArray(65536, 'x'),
         QStringLiteral("StateError: Não foi possível proteger ou recuperar a sessão.")},
        {"not JSON", protectedText("{version"), invalid},
        {"JSON but no object", protectedText("[2]"), invalid},
        {"another version", protectedText(R"({"version":3})"),
         QStringLiteral("FormatError: Versão de sessão incompatível.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(row.file);
        EXPECT_EQ(failureOf([&] { awaitTask(store.read()); }), row.failure);
    }
}

TEST_F(WindowsRememberedAccessStoreTest, ARecordWithAPasswordIsRewrittenWithoutIt)
{
    // The current form of the record plus one extra key, so the password is the only difference.
    nlohmann::ordered_json legacy = sampleRecord().toJson();
    legacy["password"] = "segredo";
    writeFile(
        fixtures::FakeSessionProtector::protectedForm(QByteArray::fromStdString(legacy.dump())));

    EXPECT_EQ(awaitTask(store.read()), sampleRecord());
    // Reading also writes here: the record is protected again without the password. The planted
    // file was built with the static helper, which is not counted, so the one call is the store's
    // own.
    EXPECT_EQ(protector.protectCalls, 1);
    EXPECT_FALSE(protector.lastPlain.contains("password"));
    EXPECT_FALSE(protector.lastPlain.contains("segredo"));
    // The file now holds the record alone, so the next read rewrites nothing.
    EXPECT_EQ(awaitTask(store.read()), sampleRecord());
    EXPECT_EQ(protector.protectCalls, 1);
}

TEST_F(WindowsRememberedAccessStoreTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const RememberedAccess first = sampleRecord();
    awaitTask(store.write(first));

    // The first failure happens while protecting. It is reset afterwards, so the next one can only
    // come from replacing the file.
    protector.failure = QStringLiteral("Proteção da sessão indisponível.");
    EXPECT_EQ(failureOf([&] { awaitTask(store.write(sampleRecord())); }),
              QStringLiteral("StateError: Proteção da sessão indisponível."));
    protector.failure.reset();

    // A folder in the place of the target makes the rename fail.
    QTemporaryDir other;
    QDir(other.path()).mkdir(QStringLiteral("remembered_access.dat"));
    WindowsRememberedAccessStore blocked(protector, [&other] { return other.path(); });
    EXPECT_EQ(failureOf([&] { awaitTask(blocked.write(first)); }),
              QStringLiteral("GeneralError: Não foi possível gravar o acesso lembrado."));
    // Only files are listed, so the blocking folder does not count and an empty list means no
    // temporary file stayed.
    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files), QStringList());

    EXPECT_EQ(awaitTask(store.read()), first);
}

TEST(WindowsRememberedAccessStoreFolderTest, LivesInTheProgramFolderUnderApplicationData)
{
    // The expected path is built from the same environment variable, so the test holds for
    // whichever user runs it.
    const QByteArray appData = qgetenv("APPDATA");
    EXPECT_EQ(WindowsRememberedAccessStore::defaultFolder(),
              QDir(QString::fromLocal8Bit(appData)).filePath(QStringLiteral("Pellacorda")));
}

} // namespace
} // namespace pellacorda

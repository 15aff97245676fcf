#include "core/config/preferences_store.h"

#include "core/domain/errors.h"
#include "core/utils/app_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

class PreferencesStoreTest : public ::testing::Test
{
protected:
    QString pathOf(const QString &name) const { return m_folder.filePath(name); }

    // The file as another run of the program writes it, so every value reads back as text.
    QString writtenFile(const QByteArray &contents) const
    {
        const QString path = pathOf(QStringLiteral("written_%1.ini").arg(++m_files));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        return path;
    }

private:
    QTemporaryDir m_folder;
    mutable int m_files = 0;
};

TEST_F(PreferencesStoreTest, LivesInTheProgramDataFolder)
{
    const PreferencesStore store;
    EXPECT_EQ(store.filePath(),
              QDir(AppPaths::programDataFolder()).filePath(QStringLiteral("preferences.ini")));
}

TEST_F(PreferencesStoreTest, TypedValuesReadBackInThisRunAndTheNext)
{
    const QString path = pathOf(QStringLiteral("preferences.ini"));
    {
        PreferencesStore store(path);
        store.setString(QStringLiteral("selected_locale"), QStringLiteral("pt"));
        store.setString(QStringLiteral("odd_text"), QStringLiteral("@a, b=c;d"));
        store.setBool(QStringLiteral("pdv_flag"), true);
        store.setInt(QStringLiteral("big_number"), 9007199254740993);
        store.setStringList(QStringLiteral("none"), {});
        store.setStringList(QStringLiteral("one"), {QStringLiteral("a,b")});
        store.setStringList(QStringLiteral("two"), {QStringLiteral("x"), QStringLiteral("")});
        store.setString(QStringLiteral("gone"), QStringLiteral("x"));
        store.remove(QStringLiteral("gone"));
    }
    // Qt shares a file's contents within one process; a copy is read as another run would.
    const QString copy = pathOf(QStringLiteral("copy.ini"));
    ASSERT_TRUE(QFile::copy(path, copy));
    for (const QString &file : {path, copy}) {
        SCOPED_TRACE(file.toStdString());
        const PreferencesStore store(file);
        EXPECT_EQ(store.getString(QStringLiteral("selected_locale")), QStringLiteral("pt"));
        EXPECT_EQ(store.getString(QStringLiteral("odd_text")), QStringLiteral("@a, b=c;d"));
        EXPECT_EQ(store.getBool(QStringLiteral("pdv_flag")), true);
        EXPECT_EQ(store.getInt(QStringLiteral("big_number")), 9007199254740993);
        EXPECT_EQ(store.getStringList(QStringLiteral("none")), QStringList());
        EXPECT_EQ(store.getStringList(QStringLiteral("one")), QStringList{QStringLiteral("a,b")});
        EXPECT_EQ(store.getStringList(QStringLiteral("two")),
                  (QStringList{QStringLiteral("x"), QStringLiteral("")}));
        EXPECT_FALSE(store.contains(QStringLiteral("gone")));
        EXPECT_EQ(store.getString(QStringLiteral("gone")), std::nullopt);
    }
}

TEST_F(PreferencesStoreTest, AValueOfAnotherTypeReadsAsNone)
{
    const PreferencesStore store(writtenFile("[General]\n"
                                             "word=abc\n"
                                             "number=12\n"
                                             "yes=true\n"
                                             "capital=True\n"));
    EXPECT_EQ(store.getInt(QStringLiteral("word")), std::nullopt);
    EXPECT_EQ(store.getBool(QStringLiteral("word")), std::nullopt);
    EXPECT_EQ(store.getBool(QStringLiteral("number")), std::nullopt);
    EXPECT_EQ(store.getBool(QStringLiteral("capital")), std::nullopt);
    EXPECT_EQ(store.getInt(QStringLiteral("yes")), std::nullopt);
    EXPECT_EQ(store.getString(QStringLiteral("number")), QStringLiteral("12"));
    EXPECT_EQ(store.getStringList(QStringLiteral("missing")), std::nullopt);
}

TEST_F(PreferencesStoreTest, RefusesKeysTheFileWouldReadAsGroups)
{
    PreferencesStore store(pathOf(QStringLiteral("preferences.ini")));
    for (const QString &key : {QString(), QStringLiteral("a/b"), QStringLiteral("a\\b")}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_THROW(store.setString(key, QStringLiteral("x")), ArgumentError);
        EXPECT_THROW(store.getString(key), ArgumentError);
    }
}

TEST_F(PreferencesStoreTest, AWriteThatCannotReachTheFileFailsAndIsRetriedWithTheNext)
{
    // A file where the folder should be: the preferences cannot be written.
    const QString folder = pathOf(QStringLiteral("blocked"));
    {
        QFile blocker(folder);
        blocker.open(QIODevice::WriteOnly);
    }
    const QString path = QDir(folder).filePath(QStringLiteral("preferences.ini"));
    PreferencesStore store(path);
    EXPECT_THROW(store.setString(QStringLiteral("first"), QStringLiteral("1")), StateError);
    EXPECT_EQ(store.getString(QStringLiteral("first")), QStringLiteral("1"));

    QFile::remove(folder);
    QDir().mkpath(folder);
    PreferencesStore repaired(path);
    repaired.setString(QStringLiteral("second"), QStringLiteral("2"));
    const QString copy = pathOf(QStringLiteral("repaired_copy.ini"));
    ASSERT_TRUE(QFile::copy(path, copy));
    const PreferencesStore written(copy);
    EXPECT_EQ(written.getString(QStringLiteral("first")), QStringLiteral("1"));
    EXPECT_EQ(written.getString(QStringLiteral("second")), QStringLiteral("2"));
}

} // namespace
} // namespace pellacorda

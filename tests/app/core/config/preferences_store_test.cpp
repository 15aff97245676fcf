/*
 * Drives PreferencesStore against preference files and reads the results back through its typed
 * getters. Where the file itself matters, a test writes through one store, copies the file with
 * the fixture and opens another store on the copy, so the value must have reached the file.
 * Unusable keys raise ArgumentError, a failed write raises StateError, and an absent or wrongly
 * typed value reads as std::nullopt.
 */
#include "core/config/preferences_store.h"

#include "core/domain/errors.h"
#include "core/utils/app_paths.h"
#include "support/preference_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

class PreferencesStoreTest : public ::testing::Test
{
protected:
    fixtures::PreferenceFiles m_files;
};

TEST_F(PreferencesStoreTest, LivesInTheProgramDataFolder)
{
    const PreferencesStore store;
    EXPECT_EQ(store.filePath(),
              QDir(AppPaths::programDataFolder()).filePath(QStringLiteral("preferences.ini")));
}

TEST_F(PreferencesStoreTest, TypedValuesReadBackInThisRunAndTheNext)
{
    const QString path = m_files.newPath();
    {
        PreferencesStore store(path);
        store.setString(QStringLiteral("selected_locale"), QStringLiteral("pt"));
        // A leading @, the comma, the equals sign and the semicolon can all carry meaning in an
        // INI file, so this text needs escaping.
        store.setString(QStringLiteral("odd_text"), QStringLiteral("@a, b=c;d"));
        store.setBool(QStringLiteral("pdv_flag"), true);
        // This is 2^53 + 1, which a double cannot hold: a detour through double would bring back
        // 9007199254740992.
        store.setInt(QStringLiteral("big_number"), 9007199254740993);
        // An empty list, a single item containing a comma and a list that ends in an empty item
        // are easily confused once lists are joined into text.
        store.setStringList(QStringLiteral("none"), {});
        store.setStringList(QStringLiteral("one"), {QStringLiteral("a,b")});
        store.setStringList(QStringLiteral("two"), {QStringLiteral("x"), QStringLiteral("")});
        store.setString(QStringLiteral("gone"), QStringLiteral("x"));
        store.remove(QStringLiteral("gone"));
    }
    // The writing store is destroyed by now. The original path covers this run, and the copy,
    // under a path of its own, covers the next.
    for (const QString &file : {path, m_files.copyOf(path)}) {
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
    // The capital in True is enough to make it no bool, and 12 is none either, yet the same 12
    // still reads as text.
    const PreferencesStore store(m_files.fileWith("[General]\n"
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
    PreferencesStore store(m_files.newPath());
    // Reading refuses the same keys as writing, so a bad key surfaces as an error and cannot pass
    // for a missing value.
    for (const QString &key : {QString(), QStringLiteral("a/b"), QStringLiteral("a\\b")}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_THROW(store.setString(key, QStringLiteral("x")), ArgumentError);
        EXPECT_THROW(store.getString(key), ArgumentError);
    }
}

TEST_F(PreferencesStoreTest, AWriteThatCannotReachTheFileFailsAndIsRetriedWithTheNext)
{
    const QString path = m_files.unwritablePath();
    PreferencesStore store(path);
    EXPECT_THROW(store.setString(QStringLiteral("first"), QStringLiteral("1")), StateError);
    EXPECT_EQ(store.getString(QStringLiteral("first")), QStringLiteral("1"));

    const QString folder = QFileInfo(path).path();
    // QFile::remove deletes files and not folders, so this clears a plain file that occupies the
    // folder's name before mkpath creates the folder.
    QFile::remove(folder);
    QDir().mkpath(folder);
    PreferencesStore repaired(path);
    repaired.setString(QStringLiteral("second"), QStringLiteral("2"));
    const PreferencesStore written(m_files.copyOf(path));
    // Only second was set through the repaired store. The value first comes from the write that
    // threw: it stayed readable in memory and went out with the next write to the same path.
    EXPECT_EQ(written.getString(QStringLiteral("first")), QStringLiteral("1"));
    EXPECT_EQ(written.getString(QStringLiteral("second")), QStringLiteral("2"));
}

TEST_F(PreferencesStoreTest, ADamagedLineInTheFileDoesNotFailTheWrite)
{
    const QString path = m_files.newPath();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nselected_locale=pt\nstray line without equals\n");
    }
    PreferencesStore store(path);
    EXPECT_NO_THROW(store.setString(QStringLiteral("pdv_mode"), QStringLiteral("touch")));
    const PreferencesStore written(m_files.copyOf(path));
    EXPECT_EQ(written.getString(QStringLiteral("pdv_mode")), QStringLiteral("touch"));
    EXPECT_EQ(written.getString(QStringLiteral("selected_locale")), QStringLiteral("pt"));
}

} // namespace
} // namespace pellacorda

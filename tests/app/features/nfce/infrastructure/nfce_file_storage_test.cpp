/*
 * Checks NfceFileStorage against the real file system: which folder it picks, how it turns an
 * access key into a file name, how it decodes base64 and how it reports a viewer that fails. The
 * folder comes from the static resolveDirectory(), which reads environment variables, so one test
 * swaps those for a scope and puts them back. The saving tests share the name pattern
 * "nfce_<key>.<extension>" inside that folder and also look at its listing, which holds only if
 * nothing else has left files there. PDF opening goes through a recording viewer, so no external
 * program starts.
 */
#include "features/nfce/infrastructure/nfce_file_storage.h"

#include "core/domain/errors.h"
#include "support/recording_pdf_viewer.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// Sets (or, with none, unsets) an environment variable for the scope.
class ScopedVariable
{
public:
    // The old state is read in the initialisers, before the body changes the variable. The name is
    // kept as a bare pointer, so it must outlive the object; the callers pass string literals.
    ScopedVariable(const char *name, std::optional<QByteArray> value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // A variable that was unset is removed again, not restored as empty, because the folder lookup
    // treats unset and empty differently.
    ~ScopedVariable()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// A file that can't be opened gives the same empty result as an empty file, so comparing with
// non-empty bytes fails in both cases.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(NfceFileStorage, TheFolderFollowsTheProfileThenTheApplicationDataThenTheDocuments)
{
    QTemporaryDir profile;
    QTemporaryDir appData;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QByteArray profileText = profile.path().toUtf8();
    const QByteArray appDataText = appData.path().toUtf8();
    struct Row
    {
        const char *name;
        // nullopt unsets the variable, while an empty QByteArray sets it to nothing.
        std::optional<QByteArray> userProfile;
        std::optional<QByteArray> appData;
        QString folder;
    };
    // The third row fixes the subtle case: an empty USERPROFILE still counts as set, so the lookup
    // goes straight to the documents folder although APPDATA holds a usable path.
    const Row rows[] = {
        {"profile set", profileText, appDataText, profile.filePath("Documents/Pellacorda/NFCe")},
        {"profile unset, application data set", std::nullopt, appDataText,
         appData.filePath("Documents/Pellacorda/NFCe")},
        {"profile set but empty: application data not read", QByteArray(), appDataText,
         documents + "/Pellacorda/NFCe"},
        {"neither", std::nullopt, std::nullopt, documents + "/Pellacorda/NFCe"},
        {"both empty", QByteArray(), QByteArray(), documents + "/Pellacorda/NFCe"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ScopedVariable userProfile("USERPROFILE", row.userProfile);
        const ScopedVariable applicationData("APPDATA", row.appData);
        EXPECT_EQ(NfceFileStorage::resolveDirectory(), QDir::cleanPath(row.folder));
        // Checked after the call above: the folders below the fresh temporary directories exist
        // only because resolveDirectory() made them.
        EXPECT_TRUE(QDir(row.folder).exists());
        EXPECT_NE(NfceFileStorage::resolveDirectory(), QDir::temp().filePath("Pellacorda/NFCe"));
    }
}

TEST(NfceFileStorage, FileNamesKeepOnlyTheKeysLettersAndDigitsAndStayInTheFolder)
{
    fixtures::RecordingPdfViewer viewer;
    const NfceFileStorage files(viewer);
    const QString folder = NfceFileStorage::resolveDirectory();
    const QString content = QString::fromLatin1(QByteArray("bytes").toBase64());
    // "3525 0312/3456" loses its space and slash and becomes 352503123456. A key with nothing left
    // falls back to "doc", and accented letters are dropped too, so "35çã25" gives 3525.
    for (const auto &[key, name] : std::vector<std::pair<QString, QString>>{
             {"3525 0312/3456", "nfce_352503123456.pdf"},
             {"../../x", "nfce_x.pdf"},
             {"/ -_\\", "nfce_doc.pdf"},
             {"35çã25", "nfce_3525.pdf"},
         }) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(files.saveBase64File(key, content, QStringLiteral("pdf")), folder + u'/' + name);
    }
    // Four keys gave four separate files directly in the folder, so "../../x" did not climb out of
    // it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
    // The extension is refused when it holds other characters, unlike the key, which is filtered.
    EXPECT_THROW(files.saveBase64File(QStringLiteral("1"), content, QStringLiteral("../exe")),
                 ArgumentError);
}

TEST(NfceFileStorage, DecodesEverythingBeforeWritingSoABadDownloadKeepsTheEarlierFile)
{
    fixtures::RecordingPdfViewer viewer;
    const NfceFileStorage files(viewer);
    const QByteArray earlier("%PDF-1.4 the first DANFE");
    // The content has leading blanks, a data URI prefix, a line break and space after the eighth
    // base64 character and a trailing newline. The decoder must drop these and still return the
    // exact bytes.
    const QString path = files.saveBase64File(
        QStringLiteral("3525"),
        QStringLiteral("  data:application/pdf;base64,") +
            QString::fromLatin1(earlier.toBase64()).insert(8, "\r\n ") + QStringLiteral("\n"),
        QStringLiteral("pdf"));
    EXPECT_EQ(fileBytes(path), earlier);

    // The first three have no payload once blanks and prefix are gone; the last has a "*", which
    // is outside the base64 alphabet. They use the same key as the good file, so a premature write
    // would change its bytes.
    for (const char *bad : {"", "   ", "data:application/pdf;base64,", "JVBE*Rg=="}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(files.saveBase64File(QStringLiteral("3525"), QString::fromLatin1(bad),
                                          QStringLiteral("pdf")),
                     FormatError);
        EXPECT_EQ(fileBytes(path), earlier);
    }
    // A leftover temporary or partial file would show up here as a second entry.
    EXPECT_EQ(QDir(NfceFileStorage::resolveDirectory()).entryList(QDir::Files),
              QStringList{QStringLiteral("nfce_3525.pdf")});
}

TEST(NfceFileStorage, OpeningReportsTheViewersFailureInsteadOfRaisingIt)
{
    fixtures::RecordingPdfViewer viewer;
    const NfceFileStorage files(viewer);
    EXPECT_TRUE(files.openPdf(QStringLiteral("/d/a.pdf")));
    viewer.fails = true;
    EXPECT_FALSE(files.openPdf(QStringLiteral("/d/a.pdf")));
    // Both calls reached the viewer, so the false answer came from its failure.
    EXPECT_EQ(viewer.opened.size(), 2);
}

} // namespace
} // namespace pellacorda

// Entry of every test executable: a Qt application on the offscreen platform and data folders of
// the process's own, so tests running in parallel never share files.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home;
    const QByteArray root = home.path().toUtf8();
    for (const char *variable :
         {"APPDATA", "LOCALAPPDATA", "USERPROFILE", "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
          "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
        const QByteArray folder = root + '/' + variable;
        QDir().mkpath(QString::fromUtf8(folder));
        QFile::setPermissions(QString::fromUtf8(folder),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(variable, folder);
    }

    // Nothing a test builds reaches the release site: a closed port on this computer.
    qputenv("PELLACORDA_RELEASES_URL", "https://127.0.0.1:1/desktop-releases");
    // Nor the maker's backend: a test that needs one starts its own fake.
    qputenv("PELLACORDA_BACKEND_URL", "https://127.0.0.1:1");

    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

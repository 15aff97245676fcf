/*
 * Runs the host program in process and checks its window, exit code and startup notices. startFrom
 * builds a HostProgram on a given folder, schedules the closing of its window, runs the event loop
 * and returns the exit code with the notices collected on the way. Startup failures use temporary
 * folders prepared in different states, while the successful runs use a prebuilt program folder.
 * Separate tests cover DPI scaling of the first window rectangle and the native channels, which
 * have to answer without run() being called.
 */
#include "host/host_program.h"
#include "host/host_window.h"
#include "host/window_placement.h"
#include "support/channel_call.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace pellacorda::host {
namespace {

TEST(WindowPlacementTest, ScalesTheFirstPlacementByTheMonitorDpi)
{
    struct Row
    {
        double dpi;
        QRect expected;
    };
    // Position and size are multiplied by dpi / 96 and cut to whole pixels. At 120 dpi 10 becomes
    // 12.5 and then 12; at 100 dpi 1280 becomes 1333.3 and then 1333.
    const Row rows[] = {{96, QRect(10, 10, 1280, 720)},
                        {144, QRect(15, 15, 1920, 1080)},
                        {120, QRect(12, 12, 1600, 900)},
                        {100, QRect(10, 10, 1333, 750)}}; // truncated, not rounded
    for (const Row &row : rows) {
        SCOPED_TRACE(row.dpi);
        EXPECT_EQ(scaleForDpi(initialWindowRect(), row.dpi), row.expected);
    }
}

// Closes the window as the person at the counter would: the close button, then "Sim, sair" when
// the application asks whether to leave.
void closeAndConfirm(QWidget &window)
{
    window.close();
    // The timer starts only after close() has returned, so this relies on the dialog not blocking
    // that call. The delay gives the dialog time to appear. When there is none the loop finds
    // nothing and the window simply stays closed.
    QTimer::singleShot(300, &window, [] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // Top-level widgets also include hidden ones, and only a dialog on screen may be
            // answered.
            if (top->objectName() != QLatin1String("exit_guard_dialog") || !top->isVisible())
                continue;
            if (auto *yes = top->findChild<QAbstractButton *>(QStringLiteral("exit_guard_confirm")))
                yes->click();
        }
    });
}

struct StartResult
{
    // Differs from both exit codes the tests expect, so a value that was not set cannot pass.
    int exitCode = -1;
    QStringList notices;
};

StartResult startFrom(const QString &programFolder)
{
    // Declared before the program because the notice callback writes to it by reference, and
    // locals are destroyed in reverse order.
    StartResult result;
    HostProgram program(programFolder, {},
                        [&result](const QString &message) { result.notices.append(message); });
    // Closing the window ends the event loop.
    QTimer::singleShot(2000, &program.window(), [&program] { closeAndConfirm(program.window()); });
    result.exitCode = program.run();
    return result;
}

TEST(HostProgramTest, StartupFailuresEndWithCodeOneAndSayWhy)
{
    struct Row
    {
        const char *name;
        std::function<void(const QDir &)> prepare;
        const char *reasonStart;
    };
    // Each row gets one step further than the one before: no folder, a folder without the library,
    // a file that is not a library, and a real library that lacks the entry. Only the start of the
    // reason is compared, since the loading error goes on with further text after its colon.
    const Row rows[] = {
        {"no data folder", [](const QDir &) {},
         "A pasta \"data\" não foi encontrada ao lado do programa"},
        {"no application library", [](const QDir &dir) { dir.mkdir(QStringLiteral("data")); },
         "O arquivo libapp.so não foi encontrado na pasta \"data\"."},
        {"library that cannot be loaded",
         [](const QDir &dir) {
             // Opening a file for writing does not create its folder, so the folder comes first.
             // The file is closed when the lambda ends, before the program looks at it.
             dir.mkdir(QStringLiteral("data"));
             QFile file(dir.filePath(QStringLiteral("data/libapp.so")));
             file.open(QIODevice::WriteOnly);
             file.write("not a library");
         },
         "Não foi possível carregar libapp.so: "},
        {"library without the entry",
         [](const QDir &dir) {
             dir.mkdir(QStringLiteral("data"));
             QFile::copy(QStringLiteral(PELLACORDA_TEST_FOREIGN_LIBRARY),
                         dir.filePath(QStringLiteral("data/libapp.so")));
         },
         "O arquivo libapp.so não contém o ponto de entrada do aplicativo."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        row.prepare(QDir(folder.path()));
        const StartResult result = startFrom(folder.path());
        EXPECT_EQ(result.exitCode, 1);
        // Stops the test when there is no notice, because first() below needs one.
        ASSERT_EQ(result.notices.size(), 1);
        const QString intro = QStringLiteral("Não foi possível iniciar o Pellacorda Desktop.\n\n");
        EXPECT_TRUE(result.notices.first().startsWith(intro + QString::fromUtf8(row.reasonStart)))
            << result.notices.first().toStdString();
    }
}

TEST(HostProgramTest, RunsTheApplicationAndEndsWithCodeZeroWhenTheWindowCloses)
{
    const StartResult result = startFrom(QStringLiteral(PELLACORDA_TEST_PROGRAM_FOLDER));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.notices.isEmpty()) << result.notices.join(u'\n').toStdString();
}

TEST(HostProgramTest, WindowOpensMaximisedOnlyOnceTheContentIsThere)
{
    HostProgram program(QStringLiteral(PELLACORDA_TEST_PROGRAM_FOLDER), {}, {});
    HostWindow &window = program.window();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Pellacorda Desktop"));
    EXPECT_FALSE(window.isVisible());
    // Sampled by a timer while the event loop runs, since the window is closed again once run()
    // returns. It starts as false, so a timer that did not fire fails the test.
    bool shownMaximised = false;
    QTimer::singleShot(1000, &window, [&] {
        shownMaximised = window.isVisible() && window.isMaximized() && window.centralWidget();
        closeAndConfirm(window);
    });
    EXPECT_EQ(program.run(), 0);
    EXPECT_TRUE(shownMaximised);
}

TEST(HostProgramTest, AnswersOnBothNativeChannelsBeforeTheApplicationStarts)
{
    HostProgram program(QStringLiteral(PELLACORDA_TEST_PROGRAM_FOLDER), {}, {});
    struct Row
    {
        const char *channel;
        const char *method;
        engine::EncodableValue argument;
        const char *code;
    };
    // Both arguments are wrong on purpose: the channel then answers with its own error code and
    // needs neither a printer nor a key. A channel without a handler would answer as not
    // implemented instead.
    const Row rows[] = {
        {"pellacorda/printer", "test", "", "invalid_printer"},
        {"pellacorda/secure_session", "protect", "not bytes", "invalid_session"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.channel);
        const fixtures::ChannelReply reply =
            fixtures::callChannel(program.messenger(), row.channel, row.method, row.argument);
        EXPECT_EQ(reply.kind, fixtures::ChannelReply::Kind::error);
        EXPECT_EQ(reply.code, row.code);
    }
}

} // namespace
} // namespace pellacorda::host

#include "support/private_cups_server.h"
#include "support/wine_prefix.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellacorda::host {
namespace {

// The Windows spooler and data-protection code, cross-compiled, runs under wine in a wine prefix
// of the test's own. Wine hands the spooler's RAW jobs to CUPS, here a private scheduler whose
// queue leads to the test's capture server, so the bytes that Windows code writes are compared
// where a network receipt printer would get them.
TEST(WindowsBackEndsTest, PassUnderWineAgainstARealSpooler)
{
    QTemporaryDir folder;
    fixtures::RawCaptureServer printer;
    fixtures::PrivateCupsServer cups(folder.filePath(QStringLiteral("cups")));
    const QString queue = QStringLiteral("Recibo_Wine");
    const QString failure = cups.start(queue, printer.port());
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    fixtures::WinePrefix wine(QStringLiteral(PELLACORDA_TEST_WINE),
                              QStringLiteral(PELLACORDA_TEST_WINESERVER), folder.path());
    wine.setVariable(QStringLiteral("PELLACORDA_TEST_PRINTER"), queue);
    wine.bootForTest();
    if (HasFatalFailure() || IsSkipped())
        return;

    const fixtures::WineRun suite = wine.run({QStringLiteral(PELLACORDA_TEST_WIN32_SUITE)}, 180000);
    ASSERT_TRUE(suite.finished) << "the Windows suite did not finish: "
                                << suite.output.toStdString();
    EXPECT_EQ(suite.exitCode, 0) << suite.output.toStdString();
    ASSERT_TRUE(printer.waitForJobs(1)) << cups.errorLog().toStdString();
    const QByteArray expected = QByteArray::fromHex("1B401B74021D50CBCB1D4C2C011D5700021B4A0A"
                                                    "50C66F20646520717565696A6F20870A"
                                                    "1B21001D21001B61000A1D50CBCB1B4A781D564200");
    EXPECT_EQ(printer.jobs().first().toHex(' ').toStdString(), expected.toHex(' ').toStdString());
    EXPECT_EQ(printer.jobs().size(), 1) << "the failing jobs printed nothing";
}

} // namespace
} // namespace pellacorda::host

/*
 * Runs the Windows spooler against a queue that the environment names. The tests list the queues,
 * print a receipt through runPrintJob and check the numbers returned for failed jobs. Only return
 * values are examined here, not the printed bytes.
 */
#include "host/platform/win32/windows_print_spooler.h"

#include "host/print_job.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace pellacorda::host::win32 {
namespace {

// The queue the test run set up; the bytes it receives are checked where they arrive.
std::string testPrinter()
{
    // getenv gives null for a missing variable, and a std::string must not be built from null.
    const char *name = std::getenv("PELLACORDA_TEST_PRINTER");
    return name ? name : "";
}

TEST(WindowsPrintSpoolerTest, ListsTheQueuesOfTheSpooler)
{
    ASSERT_FALSE(testPrinter().empty()) << "PELLACORDA_TEST_PRINTER names the test's queue";
    WindowsPrintSpooler spooler;
    const PrinterListing listing = spooler.listPrinters();
    EXPECT_EQ(listing.errorCode, 0u);
    EXPECT_NE(std::find(listing.names.begin(), listing.names.end(), testPrinter()),
              listing.names.end());
}

TEST(WindowsPrintSpoolerTest, PrintsAReceiptAsOneRawJob)
{
    WindowsPrintSpooler spooler;
    const PrintJob job{
        PrintMethod::receipt, testPrinter(), "Pão de queijo ç\n", {300, 512, 10, 120}};
    // Error 0 means the job was handed over without an error, not that its bytes were right.
    EXPECT_EQ(runPrintJob(job, spooler).errorCode, 0u);
}

TEST(WindowsPrintSpoolerTest, FailuresComeBackAsWindowsErrorNumbers)
{
    WindowsPrintSpooler spooler;
    struct Row
    {
        const char *name;
        PrintJob job;
        std::uint32_t error;
    };
    // Each job is wrong in one respect: the first has an unknown queue, the second a real queue
    // but text that code page 850 cannot hold.
    const Row rows[] = {
        {"queue the spooler does not know",
         {PrintMethod::test, "Impressora que não existe", {}, {}},
         ERROR_INVALID_PRINTER_NAME},
        {"euro sign, before any job is made",
         {PrintMethod::receipt, testPrinter(), "Total € 10", {}},
         ERROR_NO_UNICODE_TRANSLATION},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(runPrintJob(row.job, spooler).errorCode, row.error);
    }
}

} // namespace
} // namespace pellacorda::host::win32

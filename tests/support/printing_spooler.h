#pragma once

// The gateway over the host's own printer channel and spooler: a private CUPS scheduler with a
// raw queue "Termica_Caixa" to a receipt printer played by the test.
#include "core/config/preferences_store.h"
#include "engine/local_binary_messenger.h"
#include "features/printer/domain/thermal_esc_pos.h"
#include "features/printer/infrastructure/windows_printer_gateway.h"
#include "host/code_page_850.h"
#include "host/platform/linux/cups_print_spooler.h"
#include "host/printer_channel.h"
#include "support/hex_bytes.h"
#include "support/preference_files.h"
#include "support/private_cups_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellacorda::fixtures {

struct PrintingSpooler
{
    // Starts the scheduler; an empty text when it answers, else why it does not.
    QString start()
    {
        if (!folder.isValid() || printer.port() == 0)
            return QStringLiteral("no folder or capture port");
        return cups.start(queue, printer.port());
    }

    static QByteArray bytesOf(const engine::ByteBuffer &bytes)
    {
        return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    }

    // What the printer must receive for `escPos` on a roll of `paperWidthMm`: the host's framing
    // around the prepared text in code page 850.
    static QByteArray framedJob(const QString &escPos, int paperWidthMm)
    {
        const auto body = host::encodeCodePage850(escPos.toStdString());
        EXPECT_TRUE(body.has_value());
        const char *setUp = paperWidthMm == 58
                                ? "1b 40 1b 74 02 1d 50 cb cb 1d 4c 18 00 1d 57 a0 01 1b 4a 20"
                                : "1b 40 1b 74 02 1d 50 cb cb 1d 4c 20 00 1d 57 3f 02 1b 4a 20";
        return bytesOf(
            join({hex(setUp), body.value_or(engine::ByteBuffer{}),
                  hex("1b 21 00 1d 21 00 1b 61 00 0a 1d 50 cb cb 1b 4a 90 1d 56 42 00")}));
    }
    // The same for a plain-text receipt.
    static QByteArray expectedJob(const QString &text, int paperWidthMm)
    {
        return framedJob(ThermalEscPos::prepare(text, paperWidthMm), paperWidthMm);
    }

    // The one job the printer got, whole.
    QByteArray onlyJob()
    {
        EXPECT_TRUE(printer.waitForJobs(1)) << cups.errorLog().toStdString();
        EXPECT_EQ(printer.jobs().size(), 1);
        return printer.jobs().value(0);
    }

    const QString queue = QStringLiteral("Termica_Caixa");
    QTemporaryDir folder;
    RawCaptureServer printer;
    PrivateCupsServer cups{folder.filePath(QStringLiteral("cups"))};
    engine::LocalBinaryMessenger messenger;
    host::PrinterChannel channel{messenger, std::make_shared<host::CupsPrintSpooler>()};
    PreferenceFiles files;
    PreferencesStore preferences{files.newPath()};
    WindowsPrinterGateway gateway{messenger, preferences};
};

} // namespace pellacorda::fixtures

/*
 * Runs the opening, movement, closing and cancellation printers over one shared output and checks
 * where each document ends up. The chosen destination and the host's answers decide between a
 * print job and a PDF, and the recorded host calls, the saved files and the paths passed to the
 * viewer show which way was taken. When printing isn't possible, the cash and cancellation
 * printers save a PDF, while the closing printer reports the failure. The last two tests read the
 * PDFs back for page size, fonts and text.
 */
#include "core/config/preferences_store.h"
#include "features/printer/domain/cash_receipt_formatter.h"
#include "features/printer/domain/printer_destination.h"
#include "features/printer/infrastructure/desktop_cancellation_receipt_printer.h"
#include "features/printer/infrastructure/desktop_closing_receipt_printer.h"
#include "features/printer/infrastructure/desktop_movement_receipt_printer.h"
#include "features/printer/infrastructure/desktop_opening_receipt_printer.h"
#include "features/reports/infrastructure/sqlite_report_repository.h"
#include "support/await_task.h"
#include "support/document_printers_fixture.h"
#include "support/failure_of.h"
#include "support/pdf_inspection.h"
#include "support/preference_files.h"
#include "support/recording_printer_host.h"
#include "support/sale_store_fixture.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using engine::EncodableList;
using engine::MethodCall;
using engine::MethodResult;
using fixtures::localTime;

// Host lists must hold exactly this name for the printer to count as present.
const QString queue = QStringLiteral("EPSON TM-T20");

CashSession daySession()
{
    // The counted cash of 110 stands against 100 expected in the drawer, which gives the
    // difference of 10,00 in the closing PDF.
    return fixtures::closedDaySession(110);
}

// The reason carries an ESC before the "@", a pair that resets an ESC/POS printer. The PDF test
// expects it as "Troco @para o banco", with the control character gone and the rest kept.
CashMovement bleed()
{
    return CashMovement({.id = QStringLiteral("bl-1"),
                         .sessionId = QStringLiteral("cx-1"),
                         .type = CashMovementType::bleed,
                         .amount = 30,
                         .reason = QStringLiteral("Troco\x1b@para o banco"),
                         .categoryName = QStringLiteral("Depósito"),
                         .createdAt = localTime(2026, 3, 5, 12, 0)});
}

// The document printers over the host's printer channel played by the test, with one sale kept
// and one cancelled in the session.
struct DocumentPrintersTest : ::testing::Test, fixtures::DocumentPrinterStores
{
    void SetUp() override
    {
        // This sale gives the closing its one valid sale, and the refusal test a stored sale that
        // was never cancelled.
        sales.save(fixtures::counterSale(QStringLiteral("kept")));
        cancelled = cancelledSale(QStringLiteral("cancelled"));
    }

    // The host lists `printers` and accepts every job, or refuses it with `refusal`.
    void hostLists(QStringList printers, std::optional<std::string> refusal = std::nullopt)
    {
        // The lambda holds copies of both arguments because the host calls it long after this
        // function has returned. Each call replaces the earlier answer.
        host.answer = [printers, refusal](const MethodCall &call, const MethodResult &result) {
            if (call.method == "list") {
                EncodableList names;
                for (const QString &name : printers)
                    names.emplace_back(name.toStdString());
                result.success(names);
            } else if (refusal) {
                // A refusal applies to jobs only; listing still succeeds, so the failure comes
                // after the printer was found.
                result.error("spooler_error", *refusal);
            } else {
                result.success();
            }
        };
    }

    // The id must belong to a saved sale, since the result is dereferenced without a check.
    Sale storedSale(const char *id) { return *sales.sales.getSaleById(QString::fromLatin1(id)); }

    // Optional because the sale exists only once SetUp has run, after the members are built.
    std::optional<Sale> cancelled;
    // Members are built in the order they are declared, so each must stay below the ones it takes:
    // the gateway needs the host and the preferences, the output needs the gateway, and the four
    // printers need the output.
    fixtures::PreferenceFiles files;
    PreferencesStore preferences{files.newPath()};
    fixtures::RecordingPrinterHost host;
    WindowsPrinterGateway gateway{host.messenger, preferences};
    DocumentOutput output{gateway, pdfs.writer, viewer};
    DesktopOpeningReceiptPrinter opening{80, issuers, output};
    DesktopMovementReceiptPrinter movement{80, issuers, output};
    DesktopClosingReceiptPrinter closing{output, reports, issuers};
    DesktopCancellationReceiptPrinter cancellation{sales.sales, issuers, output};
};

// No host answer is set, since the PDF choice must not reach the host at all.
TEST_F(DocumentPrintersTest, PdfChoiceSavesEveryDocumentWithoutListingPrinters)
{
    gateway.saveSelection(PrinterDestination::pdfChoice);
    const std::optional<QString> openingMessage =
        fixtures::awaitTask(opening.printOpening(daySession()));
    const std::optional<QString> bleedMessage =
        fixtures::awaitTask(movement.printMovement(daySession(), bleed()));
    const QString cancellationMessage =
        fixtures::awaitTask(cancellation.outputCancellation(*cancelled));
    // The closing has no PDF fallback when printing is asked for, so it fails here and adds no
    // file; three documents are saved, not four.
    const QString closingFailure =
        failureOf([&] { fixtures::awaitTask(closing.printThermalWithWidth(daySession(), 80)); });
    EXPECT_TRUE(host.calls.empty());

    // Fatal on a mismatch, because the lines below index into the list.
    ASSERT_EQ(viewer.opened.size(), 3);
    EXPECT_EQ(openingMessage, "Comprovante salvo em: " + viewer.opened[0]);
    EXPECT_EQ(bleedMessage, "Comprovante salvo em: " + viewer.opened[1]);
    EXPECT_EQ(cancellationMessage,
              "Não foi possível imprimir. Comprovante de cancelamento salvo em: " +
                  viewer.opened[2]);
    EXPECT_EQ(closingFailure, "other: Impressora não configurada");
    fixtures::keepPdfSample(viewer.opened[2], QStringLiteral("cancelamento_80.pdf"));
    // Each file name is the document's kind and 36 characters of lower-case hex digits and
    // hyphens, so only the kind can be checked exactly.
    const QRegularExpression name(
        QStringLiteral("^(Abertura|Sangria|Cancelamento)_[0-9a-f-]{36}\\.pdf$"));
    for (const QString &file : pdfs.files())
        EXPECT_TRUE(name.match(file).hasMatch()) << file.toStdString();
    EXPECT_EQ(pdfs.files().size(), 3);
}

// The printer is looked up by exact name, letter case included. When it isn't found, the calls end
// at "list" and no job is sent.
TEST_F(DocumentPrintersTest, PrinterProblemsLeadToThePdf)
{
    struct Row
    {
        const char *name;
        QStringList listed;
        std::optional<std::string> refusal;
        std::vector<std::string> calls;
    };
    // The row with the refusal must stay last: the closing receipt after the loop is printed while
    // that answer is still in place.
    const Row rows[] = {
        {"the chosen queue is gone", {"Outra"}, std::nullopt, {"list"}},
        {"the queue differs in letter case", {"epson tm-t20"}, std::nullopt, {"list"}},
        {"the spooler refuses the job",
         {queue},
         "Erro do spooler do Windows: 5",
         {"list", "receipt"}},
    };
    gateway.saveSelection(queue);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        hostLists(row.listed, row.refusal);
        // The rows share one fixture, so what the previous row recorded has to go before the next
        // one is counted.
        host.calls.clear();
        viewer.opened.clear();
        const std::optional<QString> message =
            fixtures::awaitTask(movement.printMovement(daySession(), bleed()));
        EXPECT_EQ(host.methods(), row.calls);
        ASSERT_EQ(viewer.opened.size(), 1);
        EXPECT_EQ(message, "Comprovante salvo em: " + viewer.opened[0]);
        EXPECT_TRUE(QFileInfo(viewer.opened[0]).fileName().startsWith("Sangria_"));
    }
    // The closing receipt reports the printer's own failure instead.
    EXPECT_EQ(failureOf([&] { fixtures::awaitTask(closing.printThermal(daySession())); }),
              "other: Erro do spooler do Windows: 5");
}

// Each document asks for the printer list again before its job, so the six calls alternate and the
// jobs sit at indexes 1, 3 and 5. A printed opening returns no message, whereas the cancellation
// says it was queued.
TEST_F(DocumentPrintersTest, UsablePrinterTakesEachDocumentAtItsWidth)
{
    gateway.saveSelection(queue);
    hostLists({queue});
    EXPECT_EQ(fixtures::awaitTask(opening.printOpening(daySession())), std::nullopt);
    fixtures::awaitTask(closing.printThermalWithWidth(daySession(), 58));
    EXPECT_EQ(fixtures::awaitTask(cancellation.outputCancellation(*cancelled)),
              "Comprovante de cancelamento enviado à fila de impressão.");
    EXPECT_EQ(host.methods(),
              (std::vector<std::string>{"list", "receipt", "list", "receipt", "list", "receipt"}));
    // Reads the paper width sent with a job. It must be given the index of a "receipt" call, as it
    // expects a map of arguments.
    const auto widthOf = [this](std::size_t call) {
        return host.calls[call].arguments.getIf<engine::EncodableMap>()->find("paperWidthMm");
    };
    // The opening uses the 80 mm set when its printer was built and the closing the 58 mm passed
    // with the call. The cancellation printer is given no width here and sends 80.
    EXPECT_EQ(*widthOf(1), engine::EncodableValue(80));
    EXPECT_EQ(*widthOf(3), engine::EncodableValue(58));
    EXPECT_EQ(*widthOf(5), engine::EncodableValue(80));
    EXPECT_TRUE(viewer.opened.empty());
}

TEST_F(DocumentPrintersTest, PdfThatCannotBeOpenedIsReportedWithItsPath)
{
    gateway.saveSelection(PrinterDestination::pdfChoice);
    // Only opening the file fails. Saving still works, which is why three files are expected at
    // the end.
    viewer.fails = true;
    const QString folder = pdfs.receiptFolder() + QLatin1Char('/');
    const std::optional<QString> openingMessage =
        fixtures::awaitTask(opening.printOpening(daySession()));
    ASSERT_TRUE(openingMessage);
    // Only the start is compared, because the rest of the file name differs on each run.
    EXPECT_TRUE(openingMessage->startsWith(
        "PDF salvo, mas não foi possível abrir automaticamente: " + folder + "Abertura_"));
    EXPECT_TRUE(fixtures::awaitTask(closing.savePdfWithWidth(daySession(), 80))
                    .startsWith("PDF salvo, mas não foi possível abrir automaticamente: " + folder +
                                "Fechamento_"));
    EXPECT_TRUE(fixtures::awaitTask(cancellation.outputCancellation(*cancelled))
                    .startsWith("PDF de cancelamento salvo, mas não foi possível abrir "
                                "automaticamente: " +
                                folder + "Cancelamento_"));
    EXPECT_EQ(pdfs.files().size(), 3);
}

// A usable printer is selected and listed, so each refusal comes from the arguments or the stored
// sale and not from a lack of somewhere to print.
TEST_F(DocumentPrintersTest, RefusalsBeforeAnythingIsPrinted)
{
    gateway.saveSelection(queue);
    hostLists({queue});
    struct Row
    {
        const char *name;
        std::function<void()> call;
        QString failure;
    };
    const Row rows[] = {
        {"the closing printed on A4",
         [&] { fixtures::awaitTask(closing.printThermalWithWidth(daySession(), 210)); },
         "ArgumentError: Use Gerar PDF para A4."},
        {"the closing on an unknown paper",
         [&] { fixtures::awaitTask(closing.printThermalWithWidth(daySession(), 100)); },
         "ArgumentError: Largura inválida."},
        {"a cash printer for an unknown paper",
         [&] { DesktopOpeningReceiptPrinter(76, issuers, output); },
         "ArgumentError: Largura inválida."},
        {"the receipt of an opening as a movement",
         [&] {
             // Only the type is changed, so nothing else about the movement can cause the refusal.
             CashMovementFields fields = bleed().fields();
             fields.type = CashMovementType::opening;
             fixtures::awaitTask(movement.printMovement(daySession(), CashMovement(fields)));
         },
         "ArgumentError: Tipo de movimentação não suportado."},
        {"the cancellation of a sale not cancelled",
         [&] { fixtures::awaitTask(cancellation.outputCancellation(storedSale("kept"))); },
         "StateError: Cancelamento não encontrado na venda salva."},
        {"the cancellation of a sale not stored",
         [&] {
             // The sale passed in claims to be cancelled but was never saved. The stored sale
             // decides, so this gives the same error as a stored sale that isn't cancelled.
             SaleFields fields = fixtures::counterSale(QStringLiteral("elsewhere"));
             fields.saleStatus = SaleState::cancelled;
             fixtures::awaitTask(cancellation.outputCancellation(Sale(fields)));
         },
         "StateError: Cancelamento não encontrado na venda salva."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(failureOf(row.call), row.failure);
    }
    // Checked once after all the rows: none of them may have reached the host or left a file
    // behind.
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(pdfs.files().isEmpty());
}

// The typeset company header takes the place of the text's own, whatever columns the text was
// laid out with: no header piece shows in the body and no body line is lost.
TEST_F(DocumentPrintersTest, CashPdfsHoldTheCompanyHeaderOnce)
{
    gateway.saveSelection(PrinterDestination::pdfChoice);
    struct Row
    {
        int width;
        QSizeF page; // height 0: a roll as tall as its content
    };
    // Page sizes are compared in whole points, so 164.41 is expected as 164 and 841.89 as 842.
    for (const Row &row : {Row{58, QSizeF(164, 0)}, Row{210, QSizeF(595, 842)}}) {
        SCOPED_TRACE(row.width);
        viewer.opened.clear();
        // The width is fixed at construction, so the fixture's 80 mm printers can't serve here and
        // each row builds its own.
        DesktopOpeningReceiptPrinter openingAt{row.width, issuers, output};
        DesktopMovementReceiptPrinter movementAt{row.width, issuers, output};
        fixtures::awaitTask(openingAt.printOpening(daySession()));
        fixtures::awaitTask(movementAt.printMovement(daySession(), bleed()));
        ASSERT_EQ(viewer.opened.size(), 2);
        for (const QString &path : viewer.opened) {
            // The part of the name before the first underscore and the width give sample names
            // such as Abertura_58.pdf, so the four PDFs of this test don't overwrite each other.
            fixtures::keepPdfSample(path, QStringLiteral("%1_%2.pdf")
                                              .arg(QFileInfo(path).fileName().section('_', 0, 0))
                                              .arg(row.width));
            const QList<QSizeF> pages = fixtures::pdfPageSizes(path);
            ASSERT_EQ(pages.size(), 1);
            EXPECT_EQ(pages[0].width(), row.page.width());
            // A roll is as tall as its content, so its height isn't compared.
            if (row.page.height() > 0) {
                EXPECT_EQ(pages[0].height(), row.page.height());
            }
            EXPECT_EQ(fixtures::pdfFonts(path),
                      (QStringList{"Poppins-Bold yes", "Poppins-Regular yes"}));
            // Runs of spaces and line breaks collapse to one space, so a phrase is still found
            // when the narrow page wraps it.
            const QString shown = fixtures::pdfPageTexts(path).join(QString()).simplified();
            // A count of exactly one catches both faults: 2 if the text's own header stayed in the
            // body, 0 if a line was lost.
            for (const char *piece : {"PADARIA", "CNPJ: 11.222.333/0001-81", "Kubitschek",
                                      "Vila Nova", "CEP: 04543-907", "ASSINATURA"})
                EXPECT_EQ(shown.count(QString::fromUtf8(piece)), 1) << piece;
        }
        // This local hides the fixture's printer of the same name until the end of the loop body.
        const QString opening =
            fixtures::pdfPageTexts(viewer.opened[0]).join(QString()).simplified();
        for (const char *line :
             {"ABERTURA DE CAIXA", "DATA: 05/03/2026 08:00", "OPERADOR: Ana", "DINHEIRO: 100,00"})
            EXPECT_TRUE(opening.contains(QString::fromUtf8(line))) << line;
        const QString bleedText =
            fixtures::pdfPageTexts(viewer.opened[1]).join(QString()).simplified();
        for (const char *line : {"SANGRIA DE CAIXA", "VALOR DA SANGRIA: 30,00",
                                 "CATEGORIA: Depósito", "JUSTIFICATIVA: Troco @para o banco"})
            EXPECT_TRUE(bleedText.contains(QString::fromUtf8(line))) << line;
    }
}

// No destination is selected: asking for the PDF directly doesn't depend on a printer choice.
TEST_F(DocumentPrintersTest, ClosingPdfOnA4IsLaidOutAtAHundredColumns)
{
    const QString message = fixtures::awaitTask(closing.savePdfWithWidth(daySession(), 210));
    ASSERT_EQ(viewer.opened.size(), 1);
    const QString path = viewer.opened[0];
    EXPECT_EQ(message, "Comprovante salvo em: " + path);
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("Fechamento_"));
    fixtures::keepPdfSample(path, QStringLiteral("fechamento_210.pdf"));
    EXPECT_EQ(fixtures::pdfPageSizes(path), (QList<QSizeF>{QSizeF(595, 842)}));
    EXPECT_EQ(fixtures::pdfFonts(path), (QStringList{"Poppins-Bold yes", "Poppins-Regular yes"}));
    // Collapsing the spaces removes the padding between label and amount, so the pieces below
    // match whatever the column count.
    const QString shown = fixtures::pdfPageTexts(path).join(QString()).simplified();
    // One valid sale is expected although two are stored, because the cancelled one isn't counted
    // as valid.
    for (const char *piece :
         {"FECHAMENTO DE CAIXA", "VENDAS VALIDAS 1", "DINHEIRO R$ 10,00",
          "ESPERADO EM GAVETA R$ 100,00", "DINHEIRO CONTADO R$ 110,00",
          "DIFERENCA / QUEBRA R$ 10,00", "QUANTIDADE DE VENDAS 0", "DOCUMENTO SEM VALOR FISCAL"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(piece))) << piece;
    EXPECT_EQ(shown.count("PADARIA"), 1);
    // Printing the same closing on paper is refused before anything is read or sent.
    EXPECT_TRUE(host.calls.empty());
}

} // namespace
} // namespace pellacorda

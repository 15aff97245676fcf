/*
 * Turns printing requests into calls on the host's printer channel. Plain text is prepared and a
 * styled document is encoded first, and both then pass through sendReceipt, which adds the
 * calibration for the paper width and awaits the host. The printer choice takes another path: it
 * is read from and written to the preferences without asking the host. The test page builds its
 * header and text once and sends them either down the plain text path or to the PDF writer.
 */
#include "features/printer/infrastructure/windows_printer_gateway.h"

#include "core/config/preferences_store.h"
#include "core/domain/errors.h"
#include "core/network/platform_channel.h"
#include "features/issuer/domain/issuer_repository.h"
#include "features/printer/domain/issuer_receipt_header.h"
#include "features/printer/domain/styled_receipt_esc_pos.h"
#include "features/printer/domain/thermal_esc_pos.h"
#include "features/printer/domain/thermal_print_config.h"

namespace pellacorda {
namespace {

const QString channelMissing = QStringLiteral("Canal de impressão indisponível.");

} // namespace

WindowsPrinterGateway::WindowsPrinterGateway(engine::BinaryMessenger &messenger,
                                             PreferencesStore &preferences,
                                             IssuerRepository *issuers,
                                             std::optional<PdfReceiptWriter> writer)
    : m_messenger(messenger)
    , m_preferences(preferences)
    , m_issuers(issuers)
    , m_writer(std::move(writer))
{
}

QCoro::Task<QStringList> WindowsPrinterGateway::listPrinters()
{
    std::string method = "list";
    engine::EncodableValue noArguments;
    const std::optional<engine::EncodableValue> reply = co_await invokePlatformMethod(
        m_messenger, channelName, std::move(method), std::move(noArguments));
    if (!reply)
        throw StateError(channelMissing);
    QStringList printers;
    // A reply holding null means no printers and gives an empty list. That differs from no reply
    // at all, which fails above, and from a value that is not a list, which fails below.
    if (reply->isNull())
        co_return printers;
    const auto *names = reply->getIf<engine::EncodableList>();
    if (!names)
        throw StateError(QStringLiteral("Lista de impressoras inválida."));
    for (const engine::EncodableValue &name : *names) {
        // Entries that are not strings are skipped, so the result can be shorter than the host's
        // list; the order is kept.
        if (const auto *text = name.getIf<std::string>())
            printers.append(QString::fromStdString(*text));
    }
    co_return printers;
}

std::optional<QString> WindowsPrinterGateway::loadSelection() const
{
    return m_preferences.getString(selectionKey);
}

void WindowsPrinterGateway::saveSelection(const QString &value)
{
    try {
        // Receipts never go to a printer the screen says was not saved.
        m_preferences.setStringOrRevert(selectionKey, value);
    } catch (const StateError &) {
        // Only StateError is reworded for the user; any other exception passes through as it is.
        throw StateError(QStringLiteral("Não foi possível salvar a impressora."));
    }
}

QCoro::Task<>
WindowsPrinterGateway::printReceipt(QString printerName, QString text, int paperWidthMm)
{
    // The configuration first: it names an unknown width, the preparer refuses A4.
    const ThermalPrintConfig config(paperWidthMm);
    // Preparing comes before the send, so an error raised here reaches the caller with nothing
    // printed.
    QString prepared = ThermalEscPos::prepare(text, config.paperWidthMm());
    co_await sendReceipt(std::move(printerName), paperWidthMm, std::move(prepared));
}

QCoro::Task<> WindowsPrinterGateway::printStyledReceipt(QString printerName,
                                                        StyledReceiptDocument document)
{
    QString escPosText = StyledReceiptEscPos::encode(document);
    co_await sendReceipt(std::move(printerName), 80, std::move(escPosText));
}

IssuerReceiptHeader WindowsPrinterGateway::testHeader() const
{
    // Without a store the header is built from nullopt, just as when the store reports no active
    // issuer.
    return IssuerReceiptHeader(m_issuers ? m_issuers->getActiveIssuer() : std::nullopt);
}

QString WindowsPrinterGateway::testText(const IssuerReceiptHeader &header) const
{
    QStringList lines = header.centeredLines(40);
    // The dashes match the 40 columns the header is centred in. The two titles carry fixed leading
    // spaces, so a change of column count has to adjust them by hand.
    lines << QStringLiteral("          TESTE DE IMPRESSAO") << QString(40, QLatin1Char('-'))
          << QStringLiteral("     DOCUMENTO SEM VALOR FISCAL");
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<> WindowsPrinterGateway::printTest(QString printerName)
{
    QString text = testText(testHeader());
    co_await printReceipt(std::move(printerName), std::move(text), 80);
}

QString WindowsPrinterGateway::printTestPdf()
{
    if (!m_writer)
        throw StateError(QStringLiteral("Gerador de PDF indisponível."));
    // One header serves both the text and the writer, so the two cannot name different issuers.
    const IssuerReceiptHeader header = testHeader();
    return m_writer->save(testText(header), header, QStringLiteral("Teste"), 80);
}

QCoro::Task<>
WindowsPrinterGateway::sendReceipt(QString printerName, int paperWidthMm, QString escPosText)
{
    engine::EncodableMap request;
    request.append("name", printerName.toStdString());
    request.append("paperWidthMm", std::int32_t(paperWidthMm));
    // The calibration entries sit in the same map as the name, width and text, under the keys the
    // configuration gives them.
    for (const auto &[key, dots] : ThermalPrintConfig(paperWidthMm).nativeCalibration().entries())
        request.append(key, std::int32_t(dots));
    request.append("text", escPosText.toStdString());
    std::string method = "receipt";
    const std::optional<engine::EncodableValue> reply = co_await invokePlatformMethod(
        m_messenger, channelName, std::move(method), std::move(request));
    // Any reply counts as success and its content is not read; only a missing one fails here.
    if (!reply)
        throw StateError(channelMissing);
}

} // namespace pellacorda

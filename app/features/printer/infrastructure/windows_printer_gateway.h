#pragma once

#include "features/printer/domain/receipt_output_gateway.h"
#include "features/printer/domain/styled_receipt_output_gateway.h"
#include "features/printer/infrastructure/pdf_receipt_writer.h"

#include <string>

namespace pellacorda {

namespace engine {
class BinaryMessenger;
}
class IssuerReceiptHeader;
class IssuerRepository;
class PreferencesStore;

// The application's side of the host's printer channel: lists the print queues, keeps the
// printer choice in the preferences and sends each receipt to the host as one RAW job. The
// host's refusals reach the caller unchanged as PlatformChannelError; a host without the channel
// fails with StateError "Canal de impressão indisponível.".
class WindowsPrinterGateway : public ReceiptOutputGateway, public StyledReceiptOutputGateway
{
public:
    inline static const std::string channelName = "pellacorda/printer";
    inline static const QString selectionKey = QStringLiteral("printer_queue");

    // All must outlive the gateway. The issuer store and the writer serve the test page only: its
    // header names the active issuer when there is a store, and it is saved as a PDF by the writer.
    WindowsPrinterGateway(engine::BinaryMessenger &messenger,
                          PreferencesStore &preferences,
                          IssuerRepository *issuers = nullptr,
                          std::optional<PdfReceiptWriter> writer = std::nullopt);

    QCoro::Task<QStringList> listPrinters() override;
    std::optional<QString> loadSelection() const override;
    // Raises StateError "Não foi possível salvar a impressora." when the choice is not stored;
    // the choice then reads as it was before.
    void saveSelection(const QString &value) override;
    // A width but 58 or 80 raises ArgumentError naming `paperWidthMm` before anything is sent.
    QCoro::Task<> printReceipt(QString printerName, QString text, int paperWidthMm = 80) override;
    QCoro::Task<> printStyledReceipt(QString printerName, StyledReceiptDocument document) override;

    // The test page, sent to `printerName` as an 80 mm receipt whatever its roll.
    QCoro::Task<> printTest(QString printerName);
    // The test page saved as an 80 mm PDF ("Teste_<uuid>.pdf"); returns its path. StateError
    // without a writer.
    QString printTestPdf();

private:
    QString testText(const IssuerReceiptHeader &header) const;
    IssuerReceiptHeader testHeader() const;
    QCoro::Task<> sendReceipt(QString printerName, int paperWidthMm, QString escPosText);

    engine::BinaryMessenger &m_messenger;
    PreferencesStore &m_preferences;
    IssuerRepository *m_issuers;
    std::optional<PdfReceiptWriter> m_writer;
};

} // namespace pellacorda

#pragma once

#include "features/printer/domain/receipt_output_gateway.h"
#include "features/printer/domain/styled_receipt_output_gateway.h"

#include <string>

namespace pellacorda {

namespace engine {
class BinaryMessenger;
}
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

    // Both must outlive the gateway.
    WindowsPrinterGateway(engine::BinaryMessenger &messenger, PreferencesStore &preferences);

    QCoro::Task<QStringList> listPrinters() override;
    std::optional<QString> loadSelection() const override;
    // Raises StateError "Não foi possível salvar a impressora." when the choice is not stored.
    void saveSelection(const QString &value) override;
    // A width but 58 or 80 raises ArgumentError naming `paperWidthMm` before anything is sent.
    QCoro::Task<> printReceipt(QString printerName, QString text, int paperWidthMm = 80) override;
    QCoro::Task<> printStyledReceipt(QString printerName, StyledReceiptDocument document) override;

private:
    QCoro::Task<> sendReceipt(QString printerName, int paperWidthMm, QString escPosText);

    engine::BinaryMessenger &m_messenger;
    PreferencesStore &m_preferences;
};

} // namespace pellacorda

#include "features/printer/infrastructure/windows_printer_gateway.h"

#include "core/config/preferences_store.h"
#include "core/domain/errors.h"
#include "core/network/platform_channel.h"
#include "features/printer/domain/styled_receipt_esc_pos.h"
#include "features/printer/domain/thermal_esc_pos.h"
#include "features/printer/domain/thermal_print_config.h"

namespace pellacorda {
namespace {

const QString channelMissing = QStringLiteral("Canal de impressão indisponível.");

} // namespace

WindowsPrinterGateway::WindowsPrinterGateway(engine::BinaryMessenger &messenger,
                                             PreferencesStore &preferences)
    : m_messenger(messenger), m_preferences(preferences)
{
}

QCoro::Task<QStringList> WindowsPrinterGateway::listPrinters()
{
    const std::optional<engine::EncodableValue> reply =
        co_await invokePlatformMethod(m_messenger, channelName, "list", {});
    if (!reply)
        throw StateError(channelMissing);
    QStringList printers;
    if (reply->isNull())
        co_return printers;
    const auto *names = reply->getIf<engine::EncodableList>();
    if (!names)
        throw StateError(QStringLiteral("Lista de impressoras inválida."));
    for (const engine::EncodableValue &name : *names) {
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
        m_preferences.setString(selectionKey, value);
    } catch (const StateError &) {
        throw StateError(QStringLiteral("Não foi possível salvar a impressora."));
    }
}

QCoro::Task<>
WindowsPrinterGateway::printReceipt(QString printerName, QString text, int paperWidthMm)
{
    // The configuration first: it names an unknown width, the preparer refuses A4.
    const ThermalPrintConfig config(paperWidthMm);
    QString prepared = ThermalEscPos::prepare(text, config.paperWidthMm());
    co_await sendReceipt(std::move(printerName), paperWidthMm, std::move(prepared));
}

QCoro::Task<> WindowsPrinterGateway::printStyledReceipt(QString printerName,
                                                        StyledReceiptDocument document)
{
    co_await sendReceipt(std::move(printerName), 80, StyledReceiptEscPos::encode(document));
}

QCoro::Task<>
WindowsPrinterGateway::sendReceipt(QString printerName, int paperWidthMm, QString escPosText)
{
    engine::EncodableMap request;
    request.append("name", printerName.toStdString());
    request.append("paperWidthMm", std::int32_t(paperWidthMm));
    for (const auto &[key, dots] : ThermalPrintConfig(paperWidthMm).nativeCalibration().entries())
        request.append(key, std::int32_t(dots));
    request.append("text", escPosText.toStdString());
    const std::optional<engine::EncodableValue> reply =
        co_await invokePlatformMethod(m_messenger, channelName, "receipt", std::move(request));
    if (!reply)
        throw StateError(channelMissing);
}

} // namespace pellacorda

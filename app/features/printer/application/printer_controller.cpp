/*
 * Keeps the printer settings' state in step with the gateway and turns its failures into messages
 * for the user. Each public operation holds a reference to the controller, asks for
 * administration, then changes the shared selection, queue list, message and loading flag, and
 * notifies the listeners. initialize() loads the saved choice before listing the queues, because
 * the listing checks that choice against what it finds.
 */
#include "features/printer/application/printer_controller.h"

#include "features/auth/application/operator_session_provider.h"
#include "features/auth/domain/operator_failure.h"
#include "features/printer/domain/printer_destination.h"
#include "features/printer/infrastructure/windows_printer_gateway.h"

namespace pellacorda {

PrinterController::PrinterController(std::unique_ptr<WindowsPrinterGateway> gateway,
                                     OperatorSessionProvider *session)
    : m_gateway(std::move(gateway)), m_session(session)
{
}

PrinterController::~PrinterController() = default;

// After dispose() a running operation still updates the fields, but the listeners hear nothing
// more.
void PrinterController::notify()
{
    if (!m_disposed)
        notifyListeners();
}

// A refusal sets the message and notifies here, so callers just return when this is false.
bool PrinterController::administrationAllowed()
{
    // Without a session nobody has shown the right to change where receipts go.
    bool allowed = m_session != nullptr;
    if (allowed) {
        try {
            m_session->requirePermission(OperatorPermission::administration);
        } catch (const OperatorFailure &) {
            allowed = false;
        }
    }
    if (!allowed) {
        m_message =
            QStringLiteral("Acesso administrativo necessário para configurar a impressora.");
        notify();
    }
    return allowed;
}

QCoro::Task<> PrinterController::initialize()
{
    // Held in the coroutine frame, so the members stay valid across the co_await even if the view
    // drops its pointer. It needs a controller already owned by a shared_ptr.
    const auto self = shared_from_this();
    if (!administrationAllowed())
        co_return;
    try {
        m_selected = m_gateway->loadSelection();
    } catch (const std::exception &) {
        m_message = QStringLiteral("Não foi possível carregar a configuração da impressora.");
        notify();
        co_return;
    }
    co_await list();
}

QCoro::Task<> PrinterController::refresh()
{
    const auto self = shared_from_this();
    if (!administrationAllowed())
        co_return;
    co_await list();
}

// Takes no reference to the controller itself: it relies on the one held by initialize() or
// refresh() while they await it.
QCoro::Task<> PrinterController::list()
{
    m_loading = true;
    m_message.reset();
    notify();
    try {
        QStringList printers = co_await m_gateway->listPrinters();
        printers.removeIf([](const QString &name) { return PrinterDestination::isPdf(name); });
        // Assigned after the query succeeds, so a failed one leaves the previous queues in place.
        m_printers = printers;
        // The PDF choice is exempt, since PDF names were just filtered out of the list and it
        // would be reported as missing.
        if (m_selected && !PrinterDestination::isPdf(m_selected) &&
            !m_printers.contains(*m_selected)) {
            m_message = QStringLiteral(
                "A impressora salva não está disponível. Selecione outra ou atualize a lista.");
        }
    } catch (const std::exception &) {
        m_message =
            QStringLiteral("Não foi possível consultar o spooler do Windows. Tente novamente.");
    }
    m_loading = false;
    notify();
}

QCoro::Task<> PrinterController::select(QString value)
{
    const auto self = shared_from_this();
    if (!administrationAllowed())
        co_return;
    try {
        // Saved before m_selected changes, so a failed save keeps the earlier choice in memory.
        m_gateway->saveSelection(value);
        m_selected = value;
        m_message = QStringLiteral("Impressora salva.");
    } catch (const std::exception &) {
        m_message = QStringLiteral("Não foi possível salvar a impressora.");
    }
    notify();
}

QCoro::Task<> PrinterController::testPrint()
{
    const auto self = shared_from_this();
    if (!administrationAllowed())
        co_return;
    // A copy, because select() may change m_selected while the test print is awaited.
    const std::optional<QString> selected = m_selected;
    const bool pdf = PrinterDestination::isPdf(selected);
    // Returns without a message when nothing is chosen or the queue is not in the last listing, so
    // a queue cannot be tested before list() has filled m_printers.
    if (!selected || (!pdf && !m_printers.contains(*selected)))
        co_return;
    m_loading = true;
    m_message.reset();
    notify();
    try {
        if (pdf) {
            // Saved, not opened: the path in the message is the proof.
            m_message = QStringLiteral("PDF de teste salvo em: ") + m_gateway->printTestPdf();
        } else {
            co_await m_gateway->printTest(*selected);
            m_message = QStringLiteral(
                "Teste enviado à fila do Windows. Confira se a impressora imprimiu.");
        }
    } catch (const std::exception &) {
        m_message = QStringLiteral(
            "Não foi possível enviar o teste. Verifique a impressora e tente novamente.");
    }
    m_loading = false;
    notify();
}

} // namespace pellacorda

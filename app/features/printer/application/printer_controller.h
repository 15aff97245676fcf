#pragma once

#include "core/utils/change_notifier.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace pellacorda {

class OperatorSessionProvider;
class WindowsPrinterGateway;

// The state of the printer settings: the print queues, the saved choice (a queue or the PDF
// choice), the last message for the user and whether a listing or a test runs. Every operation
// first asks the operator session for administration and is refused without one. Failures
// become messages; nothing is raised.
//
// Always made with std::make_shared: a running operation keeps its controller alive after the
// screen let it go.
class PrinterController : public ChangeNotifier,
                          public std::enable_shared_from_this<PrinterController>
{
    Q_OBJECT
public:
    // The session, when given, must outlive the controller.
    PrinterController(std::unique_ptr<WindowsPrinterGateway> gateway,
                      OperatorSessionProvider *session);
    ~PrinterController() override;

    // The queues, virtual PDF printers left out.
    const QStringList &printers() const { return m_printers; }
    const std::optional<QString> &selected() const { return m_selected; }
    const std::optional<QString> &message() const { return m_message; }
    bool loading() const { return m_loading; }
    bool disposed() const { return m_disposed; }

    QCoro::Task<> initialize();
    QCoro::Task<> refresh();
    QCoro::Task<> select(QString value);
    QCoro::Task<> testPrint();

    // The view went away: no more notifications.
    void dispose() { m_disposed = true; }

private:
    bool administrationAllowed();
    void notify();
    QCoro::Task<> list();

    std::unique_ptr<WindowsPrinterGateway> m_gateway;
    OperatorSessionProvider *m_session;
    QStringList m_printers;
    std::optional<QString> m_selected;
    std::optional<QString> m_message;
    bool m_loading = false;
    bool m_disposed = false;
};

} // namespace pellacorda

#pragma once

#include "core/utils/change_notifier.h"
#include "core/utils/clock.h"
#include "features/cash_register/domain/cash_movement.h"
#include "features/cash_register/domain/cash_register_repository.h"
#include "features/cash_register/domain/cash_session.h"
#include "features/cash_register/domain/payment_category.h"
#include "features/cash_register/domain/report_summary.h"

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace pellacorda {

class IssuerRepository;
class MovementReceiptPrinter;
class OpeningReceiptPrinter;
class OperatorSessionProvider;
class PaymentCategoryRepository;
class SessionSalesSummarySource;
class WidthAwareClosingReceiptPrinter;
struct OperatorIdentity;

// What the cash register works with, all living as long as it does.
struct CashRegisterCollaborators
{
    OperatorSessionProvider &operatorSession;
    CashRegisterRepository &sessions;
    PaymentCategoryRepository &categories;
    SessionSalesSummarySource &summaries;
    IssuerRepository &issuers;
    OpeningReceiptPrinter &openingPrinter;
    MovementReceiptPrinter &movementPrinter;
    WidthAwareClosingReceiptPrinter &closingPrinter;
};

// The application-wide state of the cash register: the open shift with its sales summary, the
// drawer operations (open, supply, bleed, close) with their receipts, the history of closed
// shifts (day filter, pages of 10, the closing shown, its summary and receipt) and the bleed
// categories. Every operation but the history's reading needs the `operate` permission (the
// categories' changes `administration`), checked before anything changes; the acting operator
// signs what is recorded. A receipt never undoes the operation it documents: its outcome is only
// reported in its own texts.
class CashRegisterProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    static constexpr int historyPageSize = 10;

    explicit CashRegisterProvider(CashRegisterCollaborators collaborators,
                                  Clock clock = systemClock(),
                                  QObject *parent = nullptr);

    const std::optional<CashSession> &activeSession() const { return m_activeSession; }
    // False until a load succeeded and after one failed: whether a session stands open is then
    // not known, so no screen should offer to open one.
    bool isSessionKnown() const { return m_sessionKnown; }
    bool isOpen() const;
    const std::optional<ReportSummary> &salesSummary() const { return m_salesSummary; }
    const QHash<QString, ReportSummary> &closedSummaries() const { return m_closedSummaries; }
    const QHash<QString, QString> &summaryErrors() const { return m_summaryErrors; }
    const std::optional<QDate> &closingDate() const { return m_closingDate; }
    int historyPage() const { return m_historyPage; }
    int closingPaperWidth() const { return m_closingPaperWidth; }
    const std::optional<CashSession> &selectedClosedSession() const
    {
        return m_selectedClosedSession;
    }
    // The last supply or bleed stored, and its session as it stood just before.
    const std::optional<CashSession> &lastMovementSession() const { return m_lastMovementSession; }
    const std::optional<CashMovement> &lastMovement() const { return m_lastMovement; }
    const std::optional<QString> &openingReceiptMessage() const { return m_openingReceiptMessage; }
    const std::optional<QString> &openingReceiptError() const { return m_openingReceiptError; }
    const std::optional<QString> &movementReceiptMessage() const
    {
        return m_movementReceiptMessage;
    }
    const std::optional<QString> &movementReceiptError() const { return m_movementReceiptError; }
    const std::optional<QString> &closingOutputMessage() const { return m_closingOutputMessage; }
    const std::optional<QString> &closingOutputError() const { return m_closingOutputError; }
    bool isLoading() const { return m_loading; }
    bool isOutputBusy() const { return m_outputBusy; }
    const std::optional<QString> &error() const { return m_error; }
    const QList<PaymentCategory> &paymentCategories() const { return m_paymentCategories; }
    bool canManageCategories() const;

    // Pages of the closed sessions of `closingDate` (local time), or of all without one.
    int historyPageCount() const;
    // The page `historyPage` of them, newest closing first, as last read.
    const QList<ClosedShift> &closedHistoryPage() const { return m_closedPage; }
    // The closing the history panel shows, while no session is open.
    std::optional<CashSession> lastClosedSession() const;
    std::optional<ReportSummary> closedSalesSummary() const;
    std::optional<QString> summaryError() const;

    // Reads the open session, or without one the closed history. Failures end in `error`.
    QCoro::Task<> loadActiveSession();
    // Opens a shift with the float, signed by the acting operator, and prints its receipt.
    // Refuses at once without a registered company or while a session is open.
    QCoro::Task<CashSession> openSession(double initialAmount);
    QCoro::Task<> retryOpeningReceipt();
    // A blank reason is stored as "Suprimento avulso".
    QCoro::Task<> addSupply(QString reason, double amount);
    QCoro::Task<> addBleed(QString categoryId, std::optional<QString> reason, double amount);
    // The receipt of the given movement of the given session, else of the last one stored.
    QCoro::Task<> retryMovementReceipt(std::optional<CashMovement> originalMovement = std::nullopt,
                                       std::optional<CashSession> originalSession = std::nullopt);
    // Closes the open session against the counted cash; the note states the difference between
    // it and the cash expected from the session as stored at that moment. The closed session is
    // then shown in the history and its receipt printed, else saved as PDF.
    QCoro::Task<CashSession> closeSession(std::optional<QString> notes, double declaredCash);

    // The shown closing's receipt on demand, at `closingPaperWidth`; one output at a time.
    QCoro::Task<> printClosingThermal();
    QCoro::Task<> saveClosingPdf();
    QCoro::Task<> selectClosedSession(QString id);
    QCoro::Task<> setClosingDate(std::optional<QDate> date);
    QCoro::Task<> setHistoryPage(int page);
    // 58 or 80.
    void setClosingPaperWidth(int width);

    QCoro::Task<> loadPaymentCategories();
    QCoro::Task<> createPaymentCategory(QString name);
    QCoro::Task<> updatePaymentCategory(QString id, QString name);
    QCoro::Task<> removePaymentCategory(QString id);

private:
    OperatorIdentity operatorWhoMayOperate() const;
    const CashSession &requireOpenSession() const;
    TimePoint now() const;
    void failOperation(const QString &prefix, const std::exception &failure);
    void loadSalesSummary(const CashSession &session, bool active);
    // The history's reads: each answers false, changing nothing, when a newer read (or a drawer
    // operation) has overtaken request `request`; the newer one then owns the busy flag.
    // Summaries of the page shown and of the selected closing not read yet.
    QCoro::Task<bool> loadHistorySummaries(quint64 request);
    QCoro::Task<bool> readHistoryPage(quint64 request);
    // Rereads the page shown and keeps the selected closing while it matches the filter, else
    // selects the filter's newest closing.
    QCoro::Task<bool> reloadClosedSessions(quint64 request);
    // The filter's newest closing, with its movements.
    QCoro::Task<bool> selectFirstFilteredSession(quint64 request);
    QCoro::Task<bool> showClosingDate(quint64 request);
    QCoro::Task<bool> showHistoryPage(quint64 request);
    bool matchesClosingDate(const CashSession &session) const;
    // Awaits a history read that the busy flag covers, then clears the flag unless the read was
    // overtaken; a failure clears it too and goes on to the caller.
    QCoro::Task<> finishHistoryRead(quint64 request, QCoro::Task<bool> reading);
    QCoro::Task<> printOpeningReceipt();
    QCoro::Task<> printMovementReceipt(std::optional<CashMovement> movement,
                                       std::optional<CashSession> session);
    QCoro::Task<> printClosingAutomatically();
    // Sets the closing output texts; never fails.
    using ClosingDelivery = std::function<QCoro::Task<>(CashSession session, int paperWidthMm)>;
    // Hands the shown closing to `deliver` unless an output runs, with the busy flag set.
    QCoro::Task<> deliverShownClosing(ClosingDelivery deliver);
    // After a supply or bleed was stored in the session as it stood.
    QCoro::Task<> finishMovement(CashMovement movement, CashSession session);
    bool historyIsBusy() const { return m_loading || m_outputBusy; }

    CashRegisterCollaborators m_with;
    Clock m_clock;

    std::optional<CashSession> m_activeSession;
    bool m_sessionKnown = false;
    std::optional<ReportSummary> m_salesSummary;
    QList<ClosedShift> m_closedPage;
    int m_closedCount = 0;        // closed sessions of the filter
    quint64 m_historyRequest = 0; // the latest history read; older answers are dropped
    QHash<QString, ReportSummary> m_closedSummaries;
    QHash<QString, QString> m_summaryErrors;
    std::optional<QDate> m_closingDate;
    int m_historyPage = 0;
    int m_closingPaperWidth = 80;
    std::optional<CashSession> m_selectedClosedSession;
    std::optional<CashSession> m_lastMovementSession;
    std::optional<CashMovement> m_lastMovement;
    std::optional<QString> m_openingReceiptMessage;
    std::optional<QString> m_openingReceiptError;
    std::optional<QString> m_movementReceiptMessage;
    std::optional<QString> m_movementReceiptError;
    std::optional<QString> m_closingOutputMessage;
    std::optional<QString> m_closingOutputError;
    bool m_loading = false;
    bool m_outputBusy = false;
    std::optional<QString> m_error;
    QList<PaymentCategory> m_paymentCategories;
};

} // namespace pellacorda

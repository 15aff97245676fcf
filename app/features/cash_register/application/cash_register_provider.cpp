/*
 * Keeps the state of the cash shift: the open session, the closed ones page by page, their sales
 * summaries and the receipt messages, and tells listeners when it changes. A drawer operation
 * checks permission and input, writes through the repositories, publishes the result and then
 * prints; a failed receipt becomes a message and does not undo the stored operation. History reads
 * suspend, so each carries a number from m_historyRequest and drops its result when a newer number
 * exists, leaving m_loading to the newer holder. Internal readers return false for such an
 * overtaken read, which is not an error.
 */
#include "features/cash_register/application/cash_register_provider.h"

#include "core/domain/errors.h"
#include "core/formatters/money_formatter.h"
#include "core/utils/money.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/cash_register/domain/cash_register_repository.h"
#include "features/cash_register/domain/closing_receipt_printer.h"
#include "features/cash_register/domain/movement_receipt_printer.h"
#include "features/cash_register/domain/opening_receipt_printer.h"
#include "features/cash_register/domain/payment_category_repository.h"
#include "features/cash_register/domain/session_sales_summary_source.h"
#include "features/issuer/domain/issuer_repository.h"

#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace pellacorda {
namespace {

const QString noOpenSession = QStringLiteral("Nenhum turno de caixa aberto.");
const QString summaryUnavailable =
    QStringLiteral("Não foi possível consultar o resumo de vendas. Dados indisponíveis.");
const QString sentToPrinter = QStringLiteral("Comprovante enviado à fila de impressão.");

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A failure as it reads joined to a sentence: "Bad state: …", "Invalid argument(s): …", or a
// database's own text.
QString textOf(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

// The difference is declared minus expected, so a shortage is negative: 95.50 declared against
// 100.00 expected gives -4.50. The operator's own note comes first, joined to the difference by a
// bar; without one, both amounts are spelled out.
QString closingNote(const std::optional<QString> &notes, double declaredCash, double expected)
{
    const QString difference = QStringLiteral("Diferença apurada: R$ ") +
                               toPlainBrazilianMoney(round2(declaredCash - expected));
    if (notes && !notes->isEmpty())
        return *notes + QStringLiteral(" | ") + difference;
    return difference + QStringLiteral(" (Declarado: R$ ") + toPlainBrazilianMoney(declaredCash) +
           QStringLiteral(" vs Esperado: R$ ") + toPlainBrazilianMoney(expected) + QLatin1Char(')');
}

// Both conditions matter, because matchesClosingDate() dereferences the closing instant; test this
// before calling it.
bool isClosedWithInstant(const CashSession &session)
{
    return session.status() == CashSessionStatus::closed && session.closedAt().has_value();
}

} // namespace

CashRegisterProvider::CashRegisterProvider(CashRegisterCollaborators collaborators,
                                           Clock clock,
                                           QObject *parent)
    : ChangeNotifier(parent), m_with(collaborators), m_clock(std::move(clock))
{
}

bool CashRegisterProvider::isOpen() const
{
    return m_activeSession && m_activeSession->status() == CashSessionStatus::open;
}

bool CashRegisterProvider::canManageCategories() const
{
    return m_with.operatorSession.canAdminister();
}

// Integer division rounded up: with a page size of 10, 21 closings give (21 + 9) / 10 = 3 pages,
// and no closings give 0.
int CashRegisterProvider::historyPageCount() const
{
    return (m_closedCount + historyPageSize - 1) / historyPageSize;
}

// Hidden while a shift is open, since loadActiveSession() can find an open shift and leave an
// earlier selection in place.
std::optional<CashSession> CashRegisterProvider::lastClosedSession() const
{
    return isOpen() ? std::nullopt : m_selectedClosedSession;
}

// Looks up the cache only. Nothing comes back both before the summary is read and after a failed
// read; summaryError() tells the two apart.
std::optional<ReportSummary> CashRegisterProvider::closedSalesSummary() const
{
    if (!m_selectedClosedSession)
        return std::nullopt;
    const auto found = m_closedSummaries.constFind(m_selectedClosedSession->id());
    if (found == m_closedSummaries.cend())
        return std::nullopt;
    return *found;
}

std::optional<QString> CashRegisterProvider::summaryError() const
{
    const std::optional<CashSession> &session =
        m_activeSession ? m_activeSession : m_selectedClosedSession;
    if (!session)
        return std::nullopt;
    const auto found = m_summaryErrors.constFind(session->id());
    if (found == m_summaryErrors.cend())
        return std::nullopt;
    return *found;
}

// Throws when permission is missing. Callers run it before they touch any state, so a refusal
// leaves flags and messages as they were.
OperatorIdentity CashRegisterProvider::operatorWhoMayOperate() const
{
    m_with.operatorSession.requirePermission(OperatorPermission::operate);
    // Granted only to a bound user, who is then the actor.
    return m_with.operatorSession.actor().value();
}

const CashSession &CashRegisterProvider::requireOpenSession() const
{
    if (!isOpen())
        throw StateError(noOpenSession);
    return *m_activeSession;
}

TimePoint CashRegisterProvider::now() const
{
    // The finest unit the stored texts keep, so a record reads back equal.
    return std::chrono::floor<std::chrono::microseconds>(m_clock());
}

void CashRegisterProvider::failOperation(const QString &prefix, const std::exception &failure)
{
    m_loading = false;
    m_error = prefix + textOf(failure);
    notifyListeners();
}

// Reads one summary synchronously and keeps summary and error exclusive for the session: success
// removes the error, failure removes the figures. The exception stops here, so a missing summary
// does not fail the operation that asked for it.
void CashRegisterProvider::loadSalesSummary(const CashSession &session, bool active)
{
    try {
        ReportSummary summary = m_with.summaries.sessionSummary(session.id());
        m_summaryErrors.remove(session.id());
        if (active)
            m_salesSummary = std::move(summary);
        else
            m_closedSummaries.insert(session.id(), std::move(summary));
    } catch (const std::exception &) {
        m_summaryErrors.insert(session.id(), summaryUnavailable);
        m_closedSummaries.remove(session.id());
        if (active)
            m_salesSummary.reset();
    }
}

// Fills the cache for the shown page and the selected closing in one batch. False means only that
// a newer request took over; a failed read is recorded per id and still gives true.
QCoro::Task<bool> CashRegisterProvider::loadHistorySummaries(quint64 request)
{
    QStringList ids;
    for (const ClosedShift &shift : m_closedPage)
        ids.append(shift.session.id());
    if (m_selectedClosedSession && !ids.contains(m_selectedClosedSession->id()))
        ids.append(m_selectedClosedSession->id());
    // Cached ids are skipped: with A, B and C listed and B cached, A and C are read. Ids that
    // failed before are not in the cache and are tried again.
    ids.removeIf([this](const QString &id) { return m_closedSummaries.contains(id); });
    if (ids.isEmpty())
        co_return true;
    QList<std::optional<ReportSummary>> summaries;
    try {
        QCoro::Task<QList<std::optional<ReportSummary>>> reading =
            m_with.summaries.sessionSummaries(ids);
        summaries = co_await std::move(reading);
    } catch (const std::exception &) {
        summaries.clear();
    }
    // The state may have changed hands during the wait, so this test precedes the first write.
    if (request != m_historyRequest)
        co_return false;
    for (qsizetype at = 0; at < ids.size(); ++at) {
        const QString &id = ids[at];
        // Results match ids by position; a short list or an empty entry counts as unavailable for
        // that id alone.
        if (at < summaries.size() && summaries[at]) {
            m_summaryErrors.remove(id);
            m_closedSummaries.insert(id, *summaries[at]);
        } else {
            m_summaryErrors.insert(id, summaryUnavailable);
            m_closedSummaries.remove(id);
        }
    }
    co_return true;
}

// Uses the current date filter and page number, so callers set both first. Nothing is stored until
// the request is known to be current, and a repository failure passes through to the caller.
QCoro::Task<bool> CashRegisterProvider::readHistoryPage(quint64 request)
{
    QCoro::Task<ClosedShiftPage> reading =
        m_with.sessions.closedSessionPage(m_closingDate, m_historyPage, historyPageSize);
    ClosedShiftPage page = co_await std::move(reading);
    if (request != m_historyRequest)
        co_return false;
    m_closedPage = std::move(page.shifts);
    m_closedCount = page.totalCount;
    co_return true;
}

// Compares calendar days in local time: a shift closed at 01:30 UTC belongs to the previous day at
// UTC-3. The session must have a closing instant whenever a filter is set.
bool CashRegisterProvider::matchesClosingDate(const CashSession &session) const
{
    return !m_closingDate || toLocalDateTime(*session.closedAt()).date() == *m_closingDate;
}

// Selects the first closing of the whole filter, not of the page on display. When no closing
// matches, the id stays empty and the selection is cleared.
QCoro::Task<bool> CashRegisterProvider::selectFirstFilteredSession(quint64 request)
{
    std::optional<QString> firstId;
    if (m_historyPage == 0) {
        if (!m_closedPage.isEmpty())
            firstId = m_closedPage.first().session.id();
    } else if (m_closedCount > 0) {
        QCoro::Task<ClosedShiftPage> reading =
            m_with.sessions.closedSessionPage(m_closingDate, 0, 1);
        const ClosedShiftPage first = co_await std::move(reading);
        if (request != m_historyRequest)
            co_return false;
        if (!first.shifts.isEmpty())
            firstId = first.shifts.first().session.id();
    }
    // The closing shown with its movements, for its details and receipt.
    m_selectedClosedSession =
        firstId ? m_with.sessions.getSessionById(*firstId) : std::optional<CashSession>();
    co_return true;
}

// Refreshes the page and keeps the user's selection where it is still valid; otherwise it falls
// back to the first closing of the filter.
QCoro::Task<bool> CashRegisterProvider::reloadClosedSessions(quint64 request)
{
    QCoro::Task<bool> reading = readHistoryPage(request);
    if (!co_await std::move(reading))
        co_return false;
    // The list may have shrunk: with 10 per page, page 2 no longer exists once 20 closings remain,
    // so page 0 is read instead. The test for a page above 0 avoids a second read when there are
    // no closings at all.
    if (m_historyPage > 0 && m_historyPage >= historyPageCount()) {
        m_historyPage = 0;
        QCoro::Task<bool> rereading = readHistoryPage(request);
        if (!co_await std::move(rereading))
            co_return false;
    }
    if (m_selectedClosedSession) {
        std::optional<CashSession> kept =
            m_with.sessions.getSessionById(m_selectedClosedSession->id());
        // The order counts: the date comparison is reached only for a session that has a closing
        // instant.
        if (kept && isClosedWithInstant(*kept) && matchesClosingDate(*kept)) {
            m_selectedClosedSession = std::move(kept);
            co_return true;
        }
    }
    QCoro::Task<bool> selecting = selectFirstFilteredSession(request);
    co_return co_await std::move(selecting);
}

// Awaits a history read and settles the busy flag for its three outcomes: done, overtaken or
// failed. The callers raise m_loading and take the request number before handing the read over.
QCoro::Task<> CashRegisterProvider::finishHistoryRead(quint64 request, QCoro::Task<bool> reading)
{
    bool current = false;
    try {
        current = co_await std::move(reading);
    } catch (const std::exception &) {
        // The busy flag clears also when the read fails; the failure goes on to the caller.
        if (request == m_historyRequest) {
            m_loading = false;
            notifyListeners();
        }
        throw;
    }
    // An overtaken read leaves the flag to the one that overtook it.
    if (!current)
        co_return;
    m_loading = false;
    notifyListeners();
}

// Reloads the shift state from the repositories. With an open shift it reads that shift's summary
// and leaves the history alone; otherwise it refreshes the closed list and its summaries. A
// failure ends up in m_error and is not thrown to the caller.
QCoro::Task<> CashRegisterProvider::loadActiveSession()
{
    const quint64 request = ++m_historyRequest;
    m_loading = true;
    m_error.reset();
    notifyListeners();
    try {
        m_activeSession = m_with.sessions.getActiveSession();
        m_salesSummary.reset();
        m_closedSummaries.clear();
        m_summaryErrors.clear();
        if (m_activeSession) {
            loadSalesSummary(*m_activeSession, true);
        } else {
            QCoro::Task<bool> reading = reloadClosedSessions(request);
            if (!co_await std::move(reading))
                co_return; // a newer load or drawer operation owns the state
            QCoro::Task<bool> summarising = loadHistorySummaries(request);
            if (!co_await std::move(summarising))
                co_return;
        }
        // Tells a confirmed absence of an open shift from one that could not be read, where the
        // flag is false.
        m_sessionKnown = true;
    } catch (const std::exception &failure) {
        // A failure of an overtaken load is dropped, so it cannot reset the session a newer
        // operation has set.
        if (request != m_historyRequest)
            co_return;
        m_activeSession.reset();
        m_sessionKnown = false;
        failOperation(QStringLiteral("Erro ao carregar sessão de caixa: "), failure);
        co_return;
    }
    m_loading = false;
    notifyListeners();
}

// Opens a shift, records the initial float as its first movement and prints the receipt. Refusals
// before m_loading is raised are thrown without setting m_error; failures inside the try block are
// both published and rethrown.
QCoro::Task<CashSession> CashRegisterProvider::openSession(double initialAmount)
{
    const OperatorIdentity actor = operatorWhoMayOperate();
    if (!m_with.issuers.getActiveIssuer())
        throw StateError(QStringLiteral("Cadastre sua empresa (filial) antes de abrir o caixa."));
    if (isOpen())
        throw StateError(QStringLiteral("Já existe um turno de caixa aberto."));

    // A history read still under way must not land in the open shift.
    ++m_historyRequest;
    m_loading = true;
    m_error.reset();
    notifyListeners();
    std::optional<CashSession> opened;
    try {
        // isOpen() knows only this object's memory, so the repository is asked as well. A shift
        // found there is adopted before the throw, which lets the screen show it along with the
        // error.
        if (std::optional<CashSession> standing = m_with.sessions.getActiveSession()) {
            // Opened by another window or left by an earlier run.
            m_activeSession = std::move(standing);
            m_sessionKnown = true;
            throw StateError(QStringLiteral("Já existe um turno de caixa aberto."));
        }
        const QString sessionId = newId();
        const TimePoint openedAt = now();
        QList<CashMovement> movements;
        // An initial amount of 0 creates no movement; the session still records it.
        if (initialAmount > 0) {
            movements.append(CashMovement({
                .id = newId(),
                .sessionId = sessionId,
                .type = CashMovementType::opening,
                .amount = initialAmount,
                .paymentMethod = PaymentMethod::cash,
                .reason = QStringLiteral("Fundo de troco inicial"),
                .createdAt = openedAt,
            }));
        }
        const CashSession session({
            .id = sessionId,
            .operatorId = actor.userId,
            .operatorName = actor.userName,
            .openedAt = openedAt,
            .initialAmount = initialAmount,
            .status = CashSessionStatus::open,
            .movements = movements,
        });
        opened = m_with.sessions.openSession(session);
    } catch (const std::exception &failure) {
        failOperation(QStringLiteral("Erro ao abrir caixa: "), failure);
        throw;
    }
    m_activeSession = opened;
    m_sessionKnown = true;
    loadSalesSummary(*opened, true);
    m_selectedClosedSession.reset();
    // Handles its own printing failures, so the busy flag below clears even when no receipt comes
    // out.
    co_await printOpeningReceipt();
    m_loading = false;
    notifyListeners();
    co_return *opened;
}

QCoro::Task<> CashRegisterProvider::retryOpeningReceipt()
{
    operatorWhoMayOperate();
    co_await printOpeningReceipt();
}

// A failed receipt is reported in a message of its own, because the shift is open all the same.
// Without an active session nothing happens.
QCoro::Task<> CashRegisterProvider::printOpeningReceipt()
{
    if (!m_activeSession)
        co_return;
    try {
        QCoro::Task<std::optional<QString>> printing =
            m_with.openingPrinter.printOpening(*m_activeSession);
        m_openingReceiptMessage = co_await std::move(printing);
        m_openingReceiptError.reset();
    } catch (const std::exception &) {
        m_openingReceiptMessage.reset();
        m_openingReceiptError =
            QStringLiteral("Caixa aberto. Não foi possível gerar o comprovante de abertura.");
    }
    notifyListeners();
}

QCoro::Task<> CashRegisterProvider::addSupply(QString reason, double amount)
{
    const OperatorIdentity actor = operatorWhoMayOperate();
    // A copy, because loadActiveSession() at the end replaces the active session while the receipt
    // data must remain.
    const CashSession session = requireOpenSession();
    // Infinity passes the comparison with 0 and is caught by the finite test; NaN is caught by
    // both.
    if (!std::isfinite(amount) || !(amount > 0))
        throw ArgumentError(QStringLiteral("O valor do suprimento deve ser maior que zero."));

    m_loading = true;
    m_error.reset();
    notifyListeners();
    std::optional<CashMovement> stored;
    try {
        stored = CashMovement({
            .id = newId(),
            .sessionId = session.id(),
            .type = CashMovementType::supply,
            .amount = amount,
            .paymentMethod = PaymentMethod::cash,
            .reason = reason.isEmpty() ? QStringLiteral("Suprimento avulso") : reason,
            .operatorId = actor.userId,
            .operatorName = actor.userName,
            .createdAt = now(),
        });
        m_with.sessions.addMovement(*stored);
    } catch (const std::exception &failure) {
        failOperation(QStringLiteral("Erro ao registrar suprimento: "), failure);
        throw;
    }
    QCoro::Task<> finishing = finishMovement(*stored, session);
    co_await std::move(finishing);
}

// Takes cash out under a category. The checks on amount and category run before the busy flag is
// raised, so a refused entry leaves the state unchanged.
QCoro::Task<>
CashRegisterProvider::addBleed(QString categoryId, std::optional<QString> reason, double amount)
{
    const OperatorIdentity actor = operatorWhoMayOperate();
    const CashSession session = requireOpenSession();
    if (!std::isfinite(amount) || !(amount > 0))
        throw ArgumentError(QStringLiteral("O valor da sangria deve ser maior que zero."));
    if (categoryId.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("Selecione uma categoria de sangria."));

    m_loading = true;
    m_error.reset();
    notifyListeners();
    std::optional<CashMovement> stored;
    try {
        const CashMovement bleed({
            .id = newId(),
            .sessionId = session.id(),
            .type = CashMovementType::bleed,
            .amount = amount,
            .paymentMethod = PaymentMethod::cash,
            .reason = reason ? std::optional(reason->trimmed()) : std::nullopt,
            .operatorId = actor.userId,
            .operatorName = actor.userName,
            .createdAt = now(),
        });
        stored = m_with.sessions.addCategorizedBleed(bleed, categoryId);
    } catch (const std::exception &failure) {
        failOperation(QStringLiteral("Erro ao registrar sangria: "), failure);
        throw;
    }
    QCoro::Task<> finishing = finishMovement(*stored, session);
    co_await std::move(finishing);
}

// Remembers the pair before printing, so that retryMovementReceipt() can print it again after a
// failure. The session is the copy taken before the movement was added; the reload at the end
// brings the shown state up to date.
QCoro::Task<> CashRegisterProvider::finishMovement(CashMovement movement, CashSession session)
{
    m_lastMovementSession = std::move(session);
    m_lastMovement = std::move(movement);
    QCoro::Task<> printing = printMovementReceipt(std::nullopt, std::nullopt);
    co_await std::move(printing);
    // Clears the busy flag when it ends.
    co_await loadActiveSession();
}

QCoro::Task<>
CashRegisterProvider::retryMovementReceipt(std::optional<CashMovement> originalMovement,
                                           std::optional<CashSession> originalSession)
{
    operatorWhoMayOperate();
    QCoro::Task<> printing =
        printMovementReceipt(std::move(originalMovement), std::move(originalSession));
    co_await std::move(printing);
}

// Each missing argument is replaced on its own by the last one remembered; with no movement made
// yet and none given, nothing is printed.
QCoro::Task<> CashRegisterProvider::printMovementReceipt(std::optional<CashMovement> movement,
                                                         std::optional<CashSession> session)
{
    if (!session)
        session = m_lastMovementSession;
    if (!movement)
        movement = m_lastMovement;
    if (!session || !movement)
        co_return;
    m_movementReceiptMessage.reset();
    m_movementReceiptError.reset();
    try {
        QCoro::Task<std::optional<QString>> printing =
            m_with.movementPrinter.printMovement(*session, *movement);
        m_movementReceiptMessage = co_await std::move(printing);
    } catch (const std::exception &) {
        m_movementReceiptError =
            QStringLiteral("Movimentação registrada, mas não foi possível gerar o comprovante.");
    }
    notifyListeners();
}

// Closes the shift in the repository, puts it at the head of the history, then reloads the list
// and prints. Once the close itself has succeeded, later failures of these steps only leave a
// notice in m_error or the receipt messages.
QCoro::Task<CashSession> CashRegisterProvider::closeSession(std::optional<QString> notes,
                                                            double declaredCash)
{
    operatorWhoMayOperate();
    const QString sessionId = requireOpenSession().id();

    m_loading = true;
    m_error.reset();
    notifyListeners();
    std::optional<CashSession> closed;
    try {
        // The note is written from the session as the close itself reads it: a sale stored
        // since the last reload counts in the expected cash.
        const ClosingNoteRule noteOf = [&notes, declaredCash](const CashSession &open) {
            return closingNote(notes, declaredCash, open.expectedCashInDrawer());
        };
        closed = m_with.sessions.closeSession(sessionId, now(), declaredCash, noteOf);
    } catch (const std::exception &failure) {
        failOperation(QStringLiteral("Erro ao fechar caixa: "), failure);
        throw;
    }

    try {
        if (std::optional<CashSession> reread = m_with.sessions.getSessionById(sessionId))
            closed = std::move(reread);
    } catch (const std::exception &) {
        m_error = QStringLiteral("Caixa fechado. Não foi possível recarregar os dados do turno.");
    }
    m_activeSession.reset();
    m_sessionKnown = true;
    m_selectedClosedSession = closed;
    // Filter and page return to their defaults so the shift just closed falls inside the list
    // shown and reloadClosedSessions() keeps it selected.
    m_closingDate.reset();
    m_historyPage = 0;
    // Shown should the history not be read again below.
    m_closedPage.removeIf(
        [&sessionId](const ClosedShift &shift) { return shift.session.id() == sessionId; });
    // An earlier entry with this id is gone by now, so it appears once. At a page size of 10, a
    // full page grows to 11 here and loses its last entry below.
    m_closedPage.prepend(ClosedShift::of(*closed));
    if (m_closedPage.size() > historyPageSize)
        m_closedPage.remove(historyPageSize, m_closedPage.size() - historyPageSize);
    // The count must cover the rows shown, or historyPageCount() could be 0 with a closing on the
    // page.
    m_closedCount = std::max(m_closedCount, int(m_closedPage.size()));
    const quint64 request = ++m_historyRequest;
    // Stays true when the reload throws, so the summaries are still read and the busy flag can
    // still clear.
    bool current = true;
    try {
        QCoro::Task<bool> reading = reloadClosedSessions(request);
        current = co_await std::move(reading);
    } catch (const std::exception &) {
        m_error = QStringLiteral("Caixa fechado. Não foi possível atualizar o histórico.");
    }
    if (current) {
        QCoro::Task<bool> summarising = loadHistorySummaries(request);
        current = co_await std::move(summarising);
    }
    co_await printClosingAutomatically();
    // Overtaken by a newer load, which then owns the busy flag.
    if (current) {
        m_loading = false;
        notifyListeners();
    }
    co_return *closed;
}

// Tries the printer first and falls back to a PDF, whose message says that printing was not
// completed. When both fail the error is set, and the shift stays closed.
QCoro::Task<> CashRegisterProvider::printClosingAutomatically()
{
    if (!m_selectedClosedSession) {
        m_closingOutputError =
            QStringLiteral("Caixa fechado. Serviço de comprovantes indisponível.");
        co_return;
    }
    m_closingOutputMessage.reset();
    m_closingOutputError.reset();
    const CashSession session = *m_selectedClosedSession;
    const int width = m_closingPaperWidth;
    try {
        QCoro::Task<> printing = m_with.closingPrinter.printThermalWithWidth(session, width);
        co_await std::move(printing);
        m_closingOutputMessage = sentToPrinter;
        co_return;
    } catch (const std::exception &) {
        // Saved as PDF instead, below.
    }
    try {
        QCoro::Task<QString> saving = m_with.closingPrinter.savePdfWithWidth(session, width);
        m_closingOutputMessage =
            QStringLiteral("Impressão não concluída. ") + co_await std::move(saving);
    } catch (const std::exception &) {
        m_closingOutputError = QStringLiteral(
            "Caixa fechado. Não foi possível imprimir ou gerar o PDF. Tente novamente.");
    }
}

// Shared frame of the manual print and PDF commands: one output at a time, for the closing on
// show. The delivery must handle its own exceptions, as both callers do, because the busy flag is
// cleared only after a normal return.
QCoro::Task<> CashRegisterProvider::deliverShownClosing(ClosingDelivery deliver)
{
    operatorWhoMayOperate();
    const std::optional<CashSession> session = lastClosedSession();
    if (m_outputBusy || !session)
        co_return;
    m_outputBusy = true;
    m_closingOutputMessage.reset();
    m_closingOutputError.reset();
    notifyListeners();
    QCoro::Task<> delivering = deliver(*session, m_closingPaperWidth);
    co_await std::move(delivering);
    m_outputBusy = false;
    notifyListeners();
}

QCoro::Task<> CashRegisterProvider::printClosingThermal()
{
    // The lambda is a coroutine that uses its captured this after suspending;
    // deliverShownClosing() holds it as a parameter until the delivery has ended.
    return deliverShownClosing([this](CashSession session, int width) -> QCoro::Task<> {
        try {
            QCoro::Task<> printing = m_with.closingPrinter.printThermalWithWidth(session, width);
            co_await std::move(printing);
            m_closingOutputMessage = sentToPrinter;
        } catch (const PrinterNotConfigured &) {
            m_closingOutputError = QStringLiteral("Impressora não configurada");
        } catch (const std::exception &failure) {
            m_closingOutputError =
                QStringLiteral("Não foi possível enviar à impressora: ") + textOf(failure);
        }
    });
}

QCoro::Task<> CashRegisterProvider::saveClosingPdf()
{
    return deliverShownClosing([this](CashSession session, int width) -> QCoro::Task<> {
        try {
            QCoro::Task<QString> saving = m_with.closingPrinter.savePdfWithWidth(session, width);
            m_closingOutputMessage = co_await std::move(saving);
        } catch (const std::exception &) {
            m_closingOutputError =
                QStringLiteral("Caixa fechado, mas não foi possível gerar o PDF. Tente novamente.");
        }
    });
}

// Shows another closing by id. A failed read, an unknown id and a session that is not closed give
// the same message and leave the earlier selection in place.
QCoro::Task<> CashRegisterProvider::selectClosedSession(QString id)
{
    operatorWhoMayOperate();
    if (historyIsBusy() || isOpen())
        co_return;
    m_loading = true;
    m_error.reset();
    m_closingOutputMessage.reset();
    m_closingOutputError.reset();
    notifyListeners();
    std::optional<CashSession> found;
    try {
        found = m_with.sessions.getSessionById(id);
    } catch (const std::exception &) {
        found.reset();
    }
    if (found && isClosedWithInstant(*found)) {
        m_selectedClosedSession = found;
        loadSalesSummary(*found, false);
    } else {
        m_error = QStringLiteral("Não foi possível carregar o fechamento selecionado.");
    }
    m_loading = false;
    notifyListeners();
}

// Applies a day filter, or removes it when no date is given. A failed read clears the busy flag
// and is thrown to the caller.
QCoro::Task<> CashRegisterProvider::setClosingDate(std::optional<QDate> date)
{
    if (historyIsBusy())
        co_return;
    const quint64 request = ++m_historyRequest;
    m_closingDate = date;
    m_historyPage = 0;
    m_closingOutputMessage.reset();
    m_closingOutputError.reset();
    m_loading = true;
    notifyListeners();
    QCoro::Task<bool> reading = showClosingDate(request);
    QCoro::Task<> finishing = finishHistoryRead(request, std::move(reading));
    co_await std::move(finishing);
}

// The order is fixed: the selection is taken from the page just read, and the summaries cover both
// the page and the selection.
QCoro::Task<bool> CashRegisterProvider::showClosingDate(quint64 request)
{
    QCoro::Task<bool> reading = readHistoryPage(request);
    if (!co_await std::move(reading))
        co_return false;
    QCoro::Task<bool> selecting = selectFirstFilteredSession(request);
    if (!co_await std::move(selecting))
        co_return false;
    QCoro::Task<bool> summarising = loadHistorySummaries(request);
    co_return co_await std::move(summarising);
}

// Pages count from 0; 21 closings at 10 per page allow 0 to 2. With no closings every page is
// refused.
QCoro::Task<> CashRegisterProvider::setHistoryPage(int page)
{
    if (historyIsBusy() || page < 0 || page >= historyPageCount())
        co_return;
    const quint64 request = ++m_historyRequest;
    m_historyPage = page;
    m_loading = true;
    notifyListeners();
    QCoro::Task<bool> reading = showHistoryPage(request);
    QCoro::Task<> finishing = finishHistoryRead(request, std::move(reading));
    co_await std::move(finishing);
}

// Unlike a change of date, turning the page leaves the selected closing alone.
QCoro::Task<bool> CashRegisterProvider::showHistoryPage(quint64 request)
{
    QCoro::Task<bool> reading = readHistoryPage(request);
    if (!co_await std::move(reading))
        co_return false;
    QCoro::Task<bool> summarising = loadHistorySummaries(request);
    co_return co_await std::move(summarising);
}

// Only 58 and 80 are accepted; for other values, or while historyIsBusy() holds, the earlier width
// remains and listeners are not told.
void CashRegisterProvider::setClosingPaperWidth(int width)
{
    if (historyIsBusy() || (width != 58 && width != 80))
        return;
    m_closingPaperWidth = width;
    notifyListeners();
}

// Contains no suspension: the list is replaced and listeners told before the task returns. A
// repository failure leaves the earlier list and reaches whoever awaits.
QCoro::Task<> CashRegisterProvider::loadPaymentCategories()
{
    m_paymentCategories = m_with.categories.getPaymentCategories();
    notifyListeners();
    co_return;
}

// Needs the administration permission, checked before the write. The list is then read again from
// the repository, not patched here; renaming and removing work the same way.
QCoro::Task<> CashRegisterProvider::createPaymentCategory(QString name)
{
    m_with.operatorSession.requirePermission(OperatorPermission::administration);
    m_with.categories.createPaymentCategory(newId(), name);
    co_await loadPaymentCategories();
}

QCoro::Task<> CashRegisterProvider::updatePaymentCategory(QString id, QString name)
{
    m_with.operatorSession.requirePermission(OperatorPermission::administration);
    m_with.categories.updatePaymentCategory(id, name);
    co_await loadPaymentCategories();
}

QCoro::Task<> CashRegisterProvider::removePaymentCategory(QString id)
{
    m_with.operatorSession.requirePermission(OperatorPermission::administration);
    m_with.categories.removePaymentCategory(id);
    co_await loadPaymentCategories();
}

} // namespace pellacorda

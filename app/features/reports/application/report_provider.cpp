/*
 * Keeps the state of the reports screen and guards each read with a permission check. A load
 * clears the old figures, notifies, gives the event loop a turn, runs three reads together and
 * notifies again with either figures or an error. A generation counter decides which of several
 * overlapping loads may write. The sold products calls stand apart: they touch none of that state
 * and let their failures reach the caller.
 */
#include "features/reports/application/report_provider.h"

#include "core/domain/errors.h"
#include "core/logging/app_logger.h"
#include "core/utils/await_together.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/reports/domain/sold_products_output.h"

#include <qcoro/qcorotimer.h>

namespace pellacorda {
namespace {

// Awaits `reading` and keeps its answer in `into`, which outlives it.
template <typename T> QCoro::Task<> readInto(QCoro::Task<T> reading, T &into)
{
    // Giving every read the same task type lets reads with different results share one vector. If
    // the read throws, the target is left unassigned.
    into = co_await std::move(reading);
}

} // namespace

ReportProvider::ReportProvider(ReportSources sources,
                               OperatorSessionProvider &operatorSession,
                               Clock clock,
                               QObject *parent)
    : ChangeNotifier(parent)
    , m_sources(sources)
    , m_operatorSession(operatorSession)
    , m_clock(std::move(clock))
{
}

void ReportProvider::requireAdministration() const
{
    m_operatorSession.requirePermission(OperatorPermission::administration);
}

QCoro::Task<> ReportProvider::load(ReportFilter filter,
                                   std::optional<QDateTime> start,
                                   std::optional<QDateTime> end)
{
    // The permission and the period are settled before the counter moves, so a refused call
    // neither clears the figures nor supersedes a load that is still running.
    requireAdministration();
    const ReportPeriod period = reportPeriod(filter, toLocalDateTime(m_clock()), start, end);
    // If a first load holds 1 and a second raises the counter to 2, the first finds 1 != 2 when it
    // resumes and returns without touching the state.
    const quint64 generation = ++m_loadGeneration;
    m_filter = filter;
    m_period = period;
    m_loading = true;
    m_errorMessage.reset();
    m_summary.reset();
    m_closings.clear();
    m_discountAuthorizations.clear();
    notifyListeners();

    // The screen shows the cleared cards before the reads start; a load asked for meanwhile
    // takes over from this one, before its reads or after them (its answers are then dropped).
    constexpr std::chrono::milliseconds noDelay(0);
    co_await QCoro::sleepFor(noDelay);
    if (generation != m_loadGeneration)
        co_return;
    // The three reads run side by side off the UI thread.
    ReportSummary summary;
    // Answers gather in locals and reach the members only when all three reads succeed, so the
    // screen never mixes fresh and missing figures.
    QList<ClosingSummary> closings;
    QList<DiscountAuthorizationEntry> discounts;
    std::vector<QCoro::Task<>> reads;
    reads.push_back(readInto(m_sources.reports.summary(period), summary));
    reads.push_back(readInto(m_sources.reports.closings(period), closings));
    reads.push_back(readInto(m_sources.discounts.discountAuthorizations(period), discounts));
    std::optional<QString> failure;
    try {
        QCoro::Task<> together = awaitTogether(std::move(reads));
        co_await std::move(together);
    } catch (const std::exception &error) {
        // The failure is only noted here, because a superseded load must neither log nor show it;
        // the check below comes first.
        failure = displayTextOf(error);
    }
    if (generation != m_loadGeneration)
        co_return;
    if (failure) {
        AppLogger::instance().error(QStringLiteral("REPORTS"),
                                    QStringLiteral("Falha ao carregar os relatórios."), *failure);
        m_errorMessage = QStringLiteral("Não foi possível carregar os relatórios.");
    } else {
        m_summary = std::move(summary);
        m_closings = std::move(closings);
        m_discountAuthorizations = std::move(discounts);
    }
    // A superseded load returns before this line, so it cannot end the loading state of the newer
    // one.
    m_loading = false;
    notifyListeners();
}

QCoro::Task<SoldProductsReport> ReportProvider::soldProducts(ReportPeriod period)
{
    requireAdministration();
    QCoro::Task<SoldProductsReport> reading = m_sources.soldProducts.soldProducts(period);
    co_return co_await std::move(reading);
}

QCoro::Task<QString>
ReportProvider::outputSoldProducts(ReportPeriod period, int paperWidthMm, bool print)
{
    // The check runs again inside soldProducts. A failed read throws at the await below, so
    // nothing is output.
    requireAdministration();
    QCoro::Task<SoldProductsReport> reading = soldProducts(period);
    SoldProductsReport report = co_await std::move(reading);
    QCoro::Task<QString> sending =
        m_sources.soldProductsOutput.output(std::move(report), period, paperWidthMm, print);
    const QString message = co_await std::move(sending);
    co_return message;
}

} // namespace pellacorda

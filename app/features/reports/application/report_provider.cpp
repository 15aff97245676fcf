#include "features/reports/application/report_provider.h"

#include "core/domain/errors.h"
#include "core/logging/app_logger.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/reports/domain/sold_products_output.h"

#include <qcoro/qcorotimer.h>

namespace pellacorda {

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
    requireAdministration();
    const ReportPeriod period = reportPeriod(filter, toLocalDateTime(m_clock()), start, end);
    const quint64 generation = ++m_loadGeneration;
    m_filter = filter;
    m_period = period;
    m_loading = true;
    m_errorMessage.reset();
    m_summary.reset();
    m_closings.clear();
    m_discountAuthorizations.clear();
    notifyListeners();

    // The screen shows the cleared cards before the reads run; a load asked for meanwhile takes
    // over from this one.
    constexpr std::chrono::milliseconds noDelay(0);
    co_await QCoro::sleepFor(noDelay);
    if (generation != m_loadGeneration)
        co_return;
    try {
        ReportSummary summary = m_sources.reports.summary(period);
        QList<ClosingSummary> closings = m_sources.reports.closings(period);
        QList<DiscountAuthorizationEntry> discounts =
            m_sources.discounts.discountAuthorizations(period);
        m_summary = std::move(summary);
        m_closings = std::move(closings);
        m_discountAuthorizations = std::move(discounts);
    } catch (const std::exception &error) {
        AppLogger::instance().error(QStringLiteral("REPORTS"),
                                    QStringLiteral("Falha ao carregar os relatórios."),
                                    displayTextOf(error));
        m_errorMessage = QStringLiteral("Não foi possível carregar os relatórios.");
    }
    m_loading = false;
    notifyListeners();
}

QCoro::Task<SoldProductsReport> ReportProvider::soldProducts(ReportPeriod period)
{
    requireAdministration();
    co_return m_sources.soldProducts.soldProducts(period);
}

QCoro::Task<QString>
ReportProvider::outputSoldProducts(ReportPeriod period, int paperWidthMm, bool print)
{
    requireAdministration();
    QCoro::Task<SoldProductsReport> reading = soldProducts(period);
    SoldProductsReport report = co_await std::move(reading);
    QCoro::Task<QString> sending =
        m_sources.soldProductsOutput.output(std::move(report), period, paperWidthMm, print);
    const QString message = co_await std::move(sending);
    co_return message;
}

} // namespace pellacorda

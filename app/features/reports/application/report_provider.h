#pragma once

#include "core/utils/change_notifier.h"
#include "core/utils/clock.h"
#include "features/reports/domain/report_repository.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <optional>

namespace pellacorda {

class OperatorSessionProvider;
class SoldProductsOutput;

// What the reports are read from and leave through, all living as long as the provider.
struct ReportSources
{
    ReportRepository &reports;
    DiscountAuthorizationReportRepository &discounts;
    SoldProductsReportRepository &soldProducts;
    SoldProductsOutput &soldProductsOutput;
};

// The reports screen's state: the period last asked for with its sales summary, authorised
// discounts and closings. Everything needs the `administration` permission, checked before
// anything changes. Each load first clears the figures of the previous one, and only the latest
// load stores its results.
class ReportProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    ReportProvider(ReportSources sources,
                   OperatorSessionProvider &operatorSession,
                   Clock clock = systemClock(),
                   QObject *parent = nullptr);

    ReportFilter filter() const { return m_filter; }
    const std::optional<ReportPeriod> &period() const { return m_period; }
    const std::optional<ReportSummary> &summary() const { return m_summary; }
    const QList<ClosingSummary> &closings() const { return m_closings; }
    const QList<DiscountAuthorizationEntry> &discountAuthorizations() const
    {
        return m_discountAuthorizations;
    }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // Reads the period of `filter` (`start` and `end` for a custom range). A refused permission
    // (OperatorFailure) or an invalid range (ArgumentError "Período inválido") fails the call
    // and changes nothing; a failed read ends in `errorMessage`.
    QCoro::Task<> load(ReportFilter filter,
                       std::optional<QDateTime> start = std::nullopt,
                       std::optional<QDateTime> end = std::nullopt);
    QCoro::Task<SoldProductsReport> soldProducts(ReportPeriod period);
    // Reads the period's report afresh and sends it out; gives the message for the user.
    QCoro::Task<QString> outputSoldProducts(ReportPeriod period, int paperWidthMm, bool print);

private:
    void requireAdministration() const;

    ReportSources m_sources;
    OperatorSessionProvider &m_operatorSession;
    Clock m_clock;

    ReportFilter m_filter = ReportFilter::thisMonth;
    std::optional<ReportPeriod> m_period;
    std::optional<ReportSummary> m_summary;
    QList<ClosingSummary> m_closings;
    QList<DiscountAuthorizationEntry> m_discountAuthorizations;
    bool m_loading = false;
    std::optional<QString> m_errorMessage;
    quint64 m_loadGeneration = 0;
};

} // namespace pellacorda

#pragma once

#include "features/reports/domain/report_repository.h"

namespace pellacorda {

class BackgroundReader;
class DatabaseService;

// The report figures, read from the local database; it never writes. The period reads and the
// history's session summaries run on worker threads, each on a read connection of its own; the
// summary of one session (the open one, a receipt's) on the calling thread. Amounts are summed in
// whole cents, each stored amount rounded to its cents first. A stored amount that is not a number,
// or a stored time that does not read, raises FormatError; the log names the table, the row and the
// text.
class SqliteReportRepository : public ReportRepository,
                               public DiscountAuthorizationReportRepository,
                               public SoldProductsReportRepository
{
public:
    // Both must outlive the repository.
    SqliteReportRepository(DatabaseService &database, BackgroundReader &reads);

    // The confirmed sales created in the period, read in creation order (then id).
    QCoro::Task<ReportSummary> summary(ReportPeriod period) override;
    // The confirmed sales the session took money for (a sale movement in it), whatever their
    // date, read in creation order (then id): their count, net total (total less discount plus
    // surcharge), the amount kept under each payment key and their discounts. Cash is net of the
    // change given; "cash", "pix", "creditCard" and "debitCard" come first, then the other keys
    // in the order first met. A session without sales gives the empty summary, with no key at
    // all.
    ReportSummary sessionSummary(const QString &sessionId) override;
    QCoro::Task<QList<std::optional<ReportSummary>>>
    sessionSummaries(QStringList sessionIds) override;
    // Per product, the quantities and line totals of the period's confirmed sales; the name and
    // code are those of the product's latest sale in the period.
    QCoro::Task<SoldProductsReport> soldProducts(ReportPeriod period) override;
    // Confirmed sales with a discount an administrator authorised, newest first.
    QCoro::Task<QList<DiscountAuthorizationEntry>>
    discountAuthorizations(ReportPeriod period) override;
    // Sessions closed in the period, latest closing first.
    QCoro::Task<QList<ClosingSummary>> closings(ReportPeriod period) override;

private:
    DatabaseService &m_database;
    BackgroundReader &m_reads;
};

} // namespace pellacorda

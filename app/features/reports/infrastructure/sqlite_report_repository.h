#pragma once

#include "features/reports/domain/report_repository.h"

namespace pellacorda {

class DatabaseService;

// The report figures, read from the local database; it never writes. Amounts are summed in whole
// cents, each stored amount rounded to its cents first. A stored amount that is not a number, or
// a stored time that does not read, raises FormatError; the log names the table, the row and the
// text.
class SqliteReportRepository : public ReportRepository,
                               public DiscountAuthorizationReportRepository,
                               public SoldProductsReportRepository
{
public:
    // `database` must outlive the repository.
    explicit SqliteReportRepository(DatabaseService &database);

    // The confirmed sales created in the period, read in creation order (then id).
    ReportSummary summary(const ReportPeriod &period) override;
    // The confirmed sales the session took money for (a sale movement in it), whatever their
    // date, read in creation order (then id): their count, net total (total less discount plus
    // surcharge), the amount kept under each payment key and their discounts. Cash is net of the
    // change given; "cash", "pix", "creditCard" and "debitCard" come first, then the other keys
    // in the order first met. A session without sales gives the empty summary, with no key at
    // all.
    ReportSummary sessionSummary(const QString &sessionId) override;
    // Per product, the quantities and line totals of the period's confirmed sales; the name and
    // code are those of the product's latest sale in the period.
    SoldProductsReport soldProducts(const ReportPeriod &period) override;
    // Confirmed sales with a discount an administrator authorised, newest first.
    QList<DiscountAuthorizationEntry> discountAuthorizations(const ReportPeriod &period) override;
    // Sessions closed in the period, latest closing first.
    QList<ClosingSummary> closings(const ReportPeriod &period) override;

private:
    DatabaseService &m_database;
};

} // namespace pellacorda

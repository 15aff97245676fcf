#pragma once

#include "features/cash_register/domain/session_sales_summary_source.h"

namespace pellacorda {

class DatabaseService;

// The report figures, read from the local database; it never writes. Amounts are summed in whole
// cents, each stored amount rounded to its cents first.
class SqliteReportRepository : public SessionSalesSummarySource
{
public:
    // `database` must outlive the repository.
    explicit SqliteReportRepository(DatabaseService &database);

    // The confirmed sales the session took money for (a sale movement in it), whatever their
    // date, read in creation order (then id): their count, net total (total less discount plus
    // surcharge), the amount kept under each payment key and their discounts. Cash is net of the
    // change given; "cash", "pix", "creditCard" and "debitCard" come first, then the other keys
    // in the order first met. A session without sales gives the empty summary, with no key at
    // all. A stored amount that is not a number raises FormatError.
    ReportSummary sessionSummary(const QString &sessionId) override;

private:
    DatabaseService &m_database;
};

} // namespace pellacorda

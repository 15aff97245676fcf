// Child process of the sale crash test: saves one sale after another, forever, and reports the id
// of each on standard output once its save has returned.
#include "core/storage/database_service.h"
#include "features/catalog/infrastructure/sqlite_stock_ledger.h"
#include "features/pdv/infrastructure/sqlite_sale_repository.h"
#include "support/crash_test_sale.h"
#include "support/unattended_activity_checker.h"

#include <SQLiteCpp/Database.h>

#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    using namespace pellacorda;
    if (argc != 2) {
        std::fprintf(stderr, "usage: sale_writer DATABASE\n");
        return 2;
    }
    DatabaseService database(QString::fromLocal8Bit(argv[1]));
    SqliteStockLedger stock(database);
    fixtures::UnattendedActivityChecker activity;
    SqliteSaleRepository sales(database, stock, activity);
    for (int number = database.database().execAndGet("SELECT COUNT(*) FROM sale").getInt();;
         ++number) {
        const Sale sale = fixtures::crashTestSale(number);
        sales.saveSaleWithOpenCash(sale);
        // One write per line, so a kill never leaves half an id behind.
        const std::string line = sale.id().toStdString() + '\n';
        if (::write(STDOUT_FILENO, line.data(), line.size()) != ssize_t(line.size()))
            return 1;
    }
}

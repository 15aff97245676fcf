// Child process of the crash test: books one stock movement per transaction, forever, and reports
// the number of each movement on standard output once its commit has returned.
#include "core/storage/database_service.h"
#include "core/storage/transaction_guard.h"
#include "features/catalog/infrastructure/sqlite_stock_ledger.h"
#include "support/numbered_adjustment.h"

#include <SQLiteCpp/Database.h>

#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    using namespace pellacorda;
    if (argc != 2) {
        std::fprintf(stderr, "usage: stock_movement_writer DATABASE\n");
        return 2;
    }
    DatabaseService service(QString::fromLocal8Bit(argv[1]));
    SQLite::Database &database = service.database();
    SqliteStockLedger ledger(service);
    for (int number = database.execAndGet("SELECT COUNT(*) FROM stock_movement").getInt();;
         ++number) {
        TransactionGuard transaction(database);
        ledger.applyLocalStockMovement(fixtures::numberedAdjustment(number, QStringLiteral("p1")));
        transaction.commit();
        // One write per line, so a kill never leaves half a number behind.
        const std::string line = std::to_string(number) + '\n';
        if (::write(STDOUT_FILENO, line.data(), line.size()) != ssize_t(line.size()))
            return 1;
    }
}

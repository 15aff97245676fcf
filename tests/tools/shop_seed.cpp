// Fills a program database, through the program's stores, as a shop of a given age: one local
// administrator with the given e-mail and password, the shop as the active company, 300 products,
// and then, for each of the DAYS days before today, one closed cash shift of 300 sales (1 to 3
// lines, paid in cash with change, by Pix, debit or credit card), and today's open shift with 200
// sales. DAYS 0 gives a day's file; 365 a year's (109,500 sales before today's).
#include "core/storage/background_reader.h"
#include "core/storage/database_service.h"
#include "features/auth/infrastructure/sqlite_auth_repository.h"
#include "features/cash_register/infrastructure/sqlite_cash_register_repository.h"
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"
#include "features/catalog/infrastructure/sqlite_stock_ledger.h"
#include "features/issuer/infrastructure/sqlite_issuer_repository.h"
#include "features/pdv/infrastructure/sqlite_sale_repository.h"
#include "support/fake_session_protector.h"
#include "support/local_account_fixture.h"
#include "support/product_fixture.h"
#include "support/unattended_activity_checker.h"

#include <QCoreApplication>
#include <QDateTime>

#include <SQLiteCpp/Database.h>

#include <cstdio>
#include <cstdlib>

namespace pellacorda {
namespace {

// Builds a shop's past one cash shift at a time: open a session, save its sales, close it, then go
// on to the next day, leaving today's open. Product ids, names and prices are computed from a
// product number, so the catalogue and the sale lines agree without reading anything back. Sales
// are computed too, from a serial number that runs through all shifts and a position that restarts
// in each, so products, quantities and payments repeat from run to run. This count bounds both the
// products saved and the numbers the sales draw.
constexpr int productCount = 300;

// Pads to three digits, so product 7 is "prod-007". Catalogue and sale lines must both take their
// ids from here to match.
QString productId(int number)
{
    return QStringLiteral("prod-%1").arg(number, 3, 10, QLatin1Char('0'));
}

// Every tenth product costs 39.90; the others range from 3.25 (number 1) to 31.75 (number 39), and
// the prices repeat after 40 numbers.
double priceOf(int number)
{
    return number % 10 == 0 ? 39.90 : 2.50 + (number % 40) * 0.75;
}

// The last digit picks the kind and the number keeps names distinct: 7 gives "Pão 7", 20 gives
// "Queijo Minas 20".
QString nameOf(int number)
{
    static const QStringList kinds = {"Arroz", "Feijão", "Café", "Leite", "Açúcar",
                                      "Óleo",  "Sabão",  "Pão",  "Suco",  "Biscoito"};
    return number % 10 == 0 ? QStringLiteral("Queijo Minas %1").arg(number)
                            : QStringLiteral("%1 %2").arg(kinds[number % kinds.size()]).arg(number);
}

// Starts each product from the sample fields and overrides what must differ. The unit is "UN" even
// for the cheeses, in keeping with the whole quantities that the sales use.
void addProducts(DatabaseService &database)
{
    SqliteCatalogRepository catalog(database);
    for (int number = 1; number <= productCount; ++number) {
        ProductFields fields = sampleProductFields();
        const bool byKilo = number % 10 == 0;
        fields.id = productId(number);
        fields.name = nameOf(number);
        fields.barcode = QStringLiteral("7890000000%1").arg(number, 3, 10, QLatin1Char('0'));
        fields.code = QString::number(number);
        fields.price = priceOf(number);
        fields.costPrice = fields.price * 0.6;
        fields.unit = QStringLiteral("UN");
        // Enough for a year of sales.
        fields.stock = 1'000'000;
        fields.category = byKilo ? QStringLiteral("Frios") : QStringLiteral("Mercearia");
        catalog.saveProduct(Product(fields));
    }
}

// The `n`th sale of a shift opened at `start`.
Sale saleOf(int serial, int n, TimePoint at, const QString &operatorId, const QString &operatorName)
{
    // The line and payment ids extend this one, so a serial must not be used twice in a database.
    const QString id = QStringLiteral("venda-%1").arg(serial);
    QList<SaleItem> items;
    double total = 0;
    // One to three lines, by serial. Serial 1 has two: 2 of product 8 at 8.50 (17.00) and 3 of
    // product 39 at 31.75 (95.25), 112.25 in all. The step of 31 keeps the products within a sale
    // different.
    for (int line = 0; line <= serial % 3; ++line) {
        const int number = 1 + (serial * 7 + line * 31) % productCount;
        const double quantity = 1 + (serial + line) % 3;
        const double lineTotal = std::round(priceOf(number) * quantity * 100) / 100;
        items.append(SaleItem({.id = id + QStringLiteral("-%1").arg(line),
                               .saleId = id,
                               .productId = productId(number),
                               .productName = nameOf(number),
                               .unitPrice = priceOf(number),
                               .quantity = quantity,
                               .totalPrice = lineTotal}));
        total += lineTotal;
    }
    // Rounded to cents again because sums of binary fractions drift; a total a hair above 80 would
    // otherwise make the cash payment below jump to 90.
    total = std::round(total * 100) / 100;
    const PaymentMethod methods[] = {PaymentMethod::cash, PaymentMethod::pix,
                                     PaymentMethod::debitCard, PaymentMethod::creditCard};
    const PaymentMethod method = methods[n % 4];
    // Cash is handed over in whole tens: 112.25 is paid with 120, change 7.75. A total that is
    // already a multiple of ten gives no change.
    const double paid = method == PaymentMethod::cash ? std::ceil(total / 10) * 10 : total;
    return Sale({
        .id = id,
        .operatorId = operatorId,
        .operatorName = operatorName,
        .userId = operatorId,
        .items = items,
        .totalAmount = total,
        .payments = {SalePayment(
            {.id = id + QStringLiteral("-p"), .method = method, .value = paid})},
        .paidAmount = paid,
        .changeAmount = std::round((paid - total) * 100) / 100,
        .customerName = n % 5 == 0 ? std::optional(QStringLiteral("Maria Clara")) : std::nullopt,
        .createdAt = at,
    });
}

} // namespace
} // namespace pellacorda

int main(int argc, char **argv)
{
    using namespace pellacorda;
    QCoreApplication application(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: shop_seed DATABASE EMAIL PASSWORD DAYS\n");
        return 2;
    }
    // With 0, or text that atoi cannot read, the loop over past days does not run and only today's
    // shift is made.
    const int days = std::atoi(argv[4]);
    DatabaseService database(QString::fromLocal8Bit(argv[1]));
    // A seed that is lost with the machine is made again: no sync to the disk per sale.
    database.database().exec("PRAGMA synchronous = OFF");
    fixtures::FakeSessionProtector protector;
    SqliteAuthRepository accounts(database, protector);
    const QString operatorId = QStringLiteral("local-1");
    const QString operatorName = QStringLiteral("Ana Souza");
    accounts.registerLocalAccount(fixtures::syncedLocalAccount(operatorId, operatorName,
                                                               QString::fromLocal8Bit(argv[2]),
                                                               QString::fromLocal8Bit(argv[3])));
    database.prepareForAccount(QString::fromLocal8Bit(argv[2]));

    Issuer shop;
    shop.id = QStringLiteral("loja-1");
    shop.name = QStringLiteral("Mercadinho Boa Vista Ltda");
    shop.fancyName = QStringLiteral("Mercadinho Boa Vista");
    shop.document = QStringLiteral("11222333000181");
    shop.isActive = true;
    shop.isMainCompany = true;
    SqliteIssuerRepository(database).saveIssuer(shop);
    addProducts(database);

    BackgroundReader reads(database);
    SqliteCashRegisterRepository cash(database, reads);
    SqliteStockLedger stock(database);
    fixtures::UnattendedActivityChecker activity;
    SqliteSaleRepository sales(database, stock, activity);
    const QDate today = QDate::currentDate();
    int serial = 0;
    // The sales are saved without naming a session, so each shift must be opened before its sales
    // and closed before the next one opens. `saleCount` must be above zero, as it divides the day.
    const auto shift = [&](const QDate &day, int saleCount, bool close) {
        const QString id = QStringLiteral("turno-%1").arg(day.toString(Qt::ISODate));
        // 08:00 is local time, turned into a time point through milliseconds since the epoch.
        const TimePoint opened =
            TimePoint(std::chrono::milliseconds(QDateTime(day, QTime(8, 0)).toMSecsSinceEpoch()));
        cash.openSession(CashSession({.id = id,
                                      .operatorId = operatorId,
                                      .operatorName = operatorName,
                                      .openedAt = opened,
                                      .initialAmount = 100}));
        // Today's sales end a few minutes before now; past days' run from 08:00 to 20:00.
        const std::chrono::seconds step =
            close ? std::chrono::seconds(12 * 3600 / saleCount)
                  : std::chrono::seconds(std::max<qint64>(
                        1, QDateTime(day, QTime(8, 0)).secsTo(QDateTime::currentDateTime()) /
                               (saleCount + 1)));
        // With n + 1 the first sale comes one step after opening. A past day's step is 43,200 /
        // 300 = 144 seconds, so sales run from 08:02:24 to 20:00. Today at 12:00 it is 14,400 /
        // 201 = 71 seconds, ending 200 seconds before now. The minimum of one second keeps the
        // times rising.
        for (int n = 0; n < saleCount; ++n)
            sales.saveSaleWithOpenCash(
                saleOf(++serial, n, opened + step * (n + 1), operatorId, operatorName));
        if (close) {
            const ClosingNoteRule noteOf = [](const CashSession &open) {
                return QStringLiteral("Conferido: R$ %1").arg(open.expectedCashInDrawer());
            };
            // Fetched only after the last sale is saved, and before closing, while there is still
            // an active session to dereference.
            const CashSession open = *cash.getActiveSession();
            // Closes at 20:05, after the last sale. On the 7th, 14th, 21st and 28th the counted
            // cash is 5 short of the expected amount, so the history also holds shifts with a
            // difference.
            cash.closeSession(id, opened + std::chrono::hours(12) + std::chrono::minutes(5),
                              open.expectedCashInDrawer() - (day.day() % 7 == 0 ? 5 : 0), noteOf);
        }
    };
    // Oldest day first, so serials rise with the dates. Progress goes to standard error, leaving
    // standard output to the final line.
    for (int back = days; back > 0; --back) {
        shift(today.addDays(-back), 300, true);
        if (back % 30 == 0)
            std::fprintf(stderr, "%d days to go\n", back);
    }
    // Comes last because this shift stays open. `serial` then equals the number of sales saved: 2
    // days give 2 * 300 + 200 = 800.
    shift(today, 200, false);
    std::printf("seeded %s: %d sales\n", argv[1], serial);
    return 0;
}

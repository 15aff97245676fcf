// Seeds a shop's database for running the program by hand on the sales history: a local owner
// account "dono@loja.com" (password "segredo1"), the company, an open cash session and 200 sales
// a day for the DAYS days up to now (1 by default: today's), numbered from 1, some by card, some
// in cash with change.
#include "core/storage/database_service.h"
#include "core/storage/row_maps.h"
#include "features/auth/infrastructure/password_verifier.h"
#include "features/auth/infrastructure/sqlite_auth_repository.h"
#include "features/cash_register/domain/cash_session.h"
#include "features/catalog/infrastructure/sqlite_stock_ledger.h"
#include "features/issuer/infrastructure/sqlite_issuer_repository.h"
#include "features/pdv/infrastructure/sqlite_sale_repository.h"
#include "support/fake_session_protector.h"
#include "support/unattended_activity_checker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QUuid>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdio>
#include <cstdlib>

// Writes an account, a company, an open cash session, one product and a run of sales into the
// database named by the first argument. The account is registered and the database prepared for
// its e-mail before the company, session and product go in; the sales come last and name the owner
// and the product by id. Apart from its random id, everything that varies in a sale follows from
// the loop counter.
int main(int argc, char **argv)
{
    using namespace pellacorda;
    QCoreApplication application(argc, argv);
    // Text that atoi cannot read gives 0, which the check below turns into the usage message and
    // exit code 2.
    const int days = argc == 3 ? std::atoi(argv[2]) : 1;
    if ((argc != 2 && argc != 3) || days < 1) {
        std::fprintf(stderr, "usage: history_seed DATABASE [DAYS]\n");
        return 2;
    }
    DatabaseService database(QString::fromLocal8Bit(argv[1]));
    fixtures::FakeSessionProtector protector;
    SqliteAuthRepository accounts(database, protector);
    LocalAccount owner;
    owner.id = QStringLiteral("owner-1");
    owner.name = QStringLiteral("Ana Dona");
    owner.email = QStringLiteral("dono@loja.com");
    owner.phone = QStringLiteral("11987654321");
    owner.passwordHash = PasswordVerifier::hash(QStringLiteral("segredo1"));
    owner.createdAt = QDateTime::currentDateTime();
    accounts.registerLocalAccount(owner);
    database.prepareForAccount(owner.email);

    SqliteIssuerRepository issuers(database);
    Issuer company;
    company.id = QStringLiteral("b-1");
    company.name = QStringLiteral("Lanchonete Boa Vista Ltda");
    company.fancyName = QStringLiteral("Lanchonete Boa Vista");
    company.document = QStringLiteral("11222333000181");
    company.isActive = true;
    company.isMainCompany = true;
    issuers.saveIssuer(company);

    // One instant, cut to whole microseconds, serves the session and every sale, so their times
    // keep fixed distances however long the seeding takes.
    const TimePoint now =
        std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    insertRow(database, "cash_session",
              CashSession({.id = QStringLiteral("cx-1"),
                           .operatorId = owner.id,
                           .operatorName = owner.name,
                           .openedAt = now - std::chrono::hours(2),
                           .initialAmount = 100})
                  .toMap());
    // The price 6.5 stands again as a literal in the loop, so they must change together. A day
    // sells 500 units (50 rounds of 1 + 2 + 3 + 4), so this stock covers 20,000 days.
    database.database().exec(
        "INSERT INTO product (id, sellable_name, sellable_barcode, sellable_price, unit_name, "
        "stock_quantity, created_date) VALUES ('cafe', 'Café coado', '', 6.5, 'UN', 10000000, "
        "'2026-01-01T08:00:00.000')");

    // Seeding only: a power cut may lose what is being seeded.
    database.database().exec("PRAGMA synchronous = OFF");
    SqliteStockLedger stock(database);
    fixtures::UnattendedActivityChecker activity;
    SqliteSaleRepository sales(database, stock, activity);
    const PaymentMethod methods[] = {PaymentMethod::cash, PaymentMethod::pix,
                                     PaymentMethod::debitCard, PaymentMethod::creditCard};
    const int count = 200 * days;
    // Runs from the oldest day to today: with DAYS 2, i = 0 to 199 lie one day back and i = 200 to
    // 399 none. Within a day the times climb from 100 minutes before the clock time of `now` up to
    // it, at most two sales to a minute because the halved minutes are whole. Today's sales thus
    // fall after the session's opening.
    for (int i = 0; i < count; ++i) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Units and payment method both turn with i % 4, so they are tied: a cash sale is one unit
        // (6.50, paid with 10.00, change 3.50), while Pix, debit and credit sales are two, three
        // and four units, paid exactly.
        const int units = 1 + i % 4;
        const double total = 6.5 * units;
        const PaymentMethod method = methods[i % 4];
        const double paid = method == PaymentMethod::cash ? total + 3.5 : total;
        sales.saveSaleWithOpenCash(Sale({
            .id = id,
            .operatorId = owner.id,
            .operatorName = owner.name,
            .userId = owner.id,
            .items = {SaleItem({.id = id + QStringLiteral("-1"),
                                .saleId = id,
                                .productId = QStringLiteral("cafe"),
                                .productName = QStringLiteral("Café coado"),
                                .unitPrice = 6.5,
                                .quantity = double(units),
                                .totalPrice = total})},
            .totalAmount = total,
            .payments = {SalePayment(
                {.id = id + QStringLiteral("-p"), .method = method, .value = paid})},
            .paidAmount = paid,
            .changeAmount = paid - total,
            .customerName =
                i % 3 == 0 ? std::optional(QStringLiteral("Maria Clara")) : std::nullopt,
            .createdAt = now - std::chrono::hours(24) * ((count - 1 - i) / 200) -
                         std::chrono::minutes(200 - i % 200) / 2,
        }));
    }
    std::printf("%d sales stored\n", count);
    return 0;
}

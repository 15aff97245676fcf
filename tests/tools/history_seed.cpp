// Seeds a shop's database for running the program by hand on the sales history: a local owner
// account "dono@loja.com" (password "segredo1"), the company, an open cash session and 200 sales
// of today, numbered from 1, some by card, some in cash with change.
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

int main(int argc, char **argv)
{
    using namespace pellacorda;
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: history_seed DATABASE\n");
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

    const TimePoint now =
        std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    insertRow(database, "cash_session",
              CashSession({.id = QStringLiteral("cx-1"),
                           .operatorId = owner.id,
                           .operatorName = owner.name,
                           .openedAt = now - std::chrono::hours(2),
                           .initialAmount = 100})
                  .toMap());
    database.database().exec(
        "INSERT INTO product (id, sellable_name, sellable_barcode, sellable_price, unit_name, "
        "stock_quantity, created_date) VALUES ('cafe', 'Café coado', '', 6.5, 'UN', 10000, "
        "'2026-01-01T08:00:00.000')");

    SqliteStockLedger stock(database);
    fixtures::UnattendedActivityChecker activity;
    SqliteSaleRepository sales(database, stock, activity);
    const PaymentMethod methods[] = {PaymentMethod::cash, PaymentMethod::pix,
                                     PaymentMethod::debitCard, PaymentMethod::creditCard};
    for (int i = 0; i < 200; ++i) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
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
            .createdAt = now - std::chrono::minutes(200 - i) / 2,
        }));
    }
    std::printf("200 sales stored\n");
    return 0;
}

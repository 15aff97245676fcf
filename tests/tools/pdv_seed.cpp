// Fills a program database for driving the real program by hand or by script: one local account
// (administrator) with the given e-mail and password, the shop as the active company, and 300
// products with barcodes 7890000000001 to 7890000000300, every tenth sold by the kilo.
#include "core/storage/database_service.h"
#include "features/auth/infrastructure/sqlite_auth_repository.h"
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"
#include "features/issuer/infrastructure/sqlite_issuer_repository.h"
#include "support/fake_session_protector.h"
#include "support/local_account_fixture.h"
#include "support/product_fixture.h"

#include <cstdio>

int main(int argc, char **argv)
{
    using namespace pellacorda;
    if (argc != 4) {
        std::fprintf(stderr, "usage: pdv_seed DATABASE EMAIL PASSWORD\n");
        return 2;
    }
    DatabaseService database(QString::fromLocal8Bit(argv[1]));
    // A local sign-in checks the password's verifier only; nothing here is protected.
    fixtures::FakeSessionProtector protector;
    SqliteAuthRepository accounts(database, protector);
    accounts.registerLocalAccount(fixtures::syncedLocalAccount(
        QStringLiteral("local-1"), QStringLiteral("Ana Souza"), QString::fromLocal8Bit(argv[2]),
        QString::fromLocal8Bit(argv[3])));

    Issuer shop;
    shop.id = QStringLiteral("loja-1");
    shop.name = QStringLiteral("Mercadinho Boa Vista Ltda");
    shop.fancyName = QStringLiteral("Mercadinho Boa Vista");
    shop.document = QStringLiteral("11222333000181");
    SqliteIssuerRepository(database).saveIssuer(shop);

    SqliteCatalogRepository catalog(database);
    const QStringList kinds = {"Arroz", "Feijão", "Café", "Leite", "Açúcar",
                               "Óleo",  "Sabão",  "Pão",  "Suco",  "Biscoito"};
    for (int number = 1; number <= 300; ++number) {
        ProductFields fields = sampleProductFields();
        const bool byKilo = number % 10 == 0;
        fields.id = QStringLiteral("prod-%1").arg(number, 3, 10, QLatin1Char('0'));
        fields.name = byKilo
                          ? QStringLiteral("Queijo Minas %1").arg(number)
                          : QStringLiteral("%1 %2").arg(kinds[number % kinds.size()]).arg(number);
        fields.barcode = QStringLiteral("7890000000%1").arg(number, 3, 10, QLatin1Char('0'));
        fields.code = QString::number(number);
        fields.price = byKilo ? 39.90 : 2.50 + (number % 40) * 0.75;
        fields.costPrice = fields.price * 0.6;
        fields.unit = byKilo ? QStringLiteral("KG") : QStringLiteral("UN");
        fields.stock = byKilo ? 25.5 : 100;
        fields.category = byKilo ? QStringLiteral("Frios") : QStringLiteral("Mercearia");
        catalog.saveProduct(Product(fields));
    }
    std::printf("seeded %s\n", argv[1]);
    return 0;
}

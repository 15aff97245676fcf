/*
 * Derives each product from its number alone, so the same number gives the same name, barcode,
 * price and code in any run, and a benchmark can work out a stored row without reading it.
 * fillCatalog turns the numbers from 0 to count - 1 into paired sellable and product rows that
 * share an id. AdministratorSession supplies the operator session that the catalog's provider is
 * built on.
 */
#pragma once

// A shop's catalog for the benchmarks: names that mix common words so every word recurs, unique
// barcodes and codes, one product in 40 inactive. Written straight into the tables, so a catalog
// of a million products takes seconds.
#include "core/config/preferences_store.h"
#include "core/storage/database_service.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/infrastructure/local_access_mode_store.h"

#include <QStringList>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace pellacorda::bench {

inline const QStringList &bases()
{
    static const QStringList words = {
        "Arroz",    "Feijão",  "Açúcar",  "Café",       "Leite",        "Pão",      "Biscoito",
        "Macarrão", "Óleo",    "Sabão",   "Detergente", "Refrigerante", "Suco",     "Queijo",
        "Presunto", "Iogurte", "Farinha", "Sal",        "Molho",        "Chocolate"};
    return words;
}

inline const QStringList &brands()
{
    static const QStringList words = {"Tio João", "Camil",     "União",      "Pilão", "Piracanjuba",
                                      "Nestlé",   "Vitarella", "Renata",     "Liza",  "Ypê",
                                      "Sadia",    "Seara",     "Dona Benta", "Qualy", "Italac"};
    return words;
}

inline const QStringList &variants()
{
    static const QStringList words = {"Integral", "Tradicional", "Light", "Zero",     "Extra",
                                      "Premium",  "Orgânico",    "Diet",  "Especial", "Caseiro"};
    return words;
}

inline const QStringList &sizes()
{
    static const QStringList words = {"500g", "1kg", "5kg", "350ml", "1L", "2L", "200g", "90g"};
    return words;
}

inline QString barcodeOf(int number)
{
    // Ten zero-padded digits follow the prefix, 13 characters in all: 54321 gives 7890000054321.
    return QStringLiteral("789%1").arg(number, 10, 10, QLatin1Char('0'));
}

inline QString nameOf(int number)
{
    // The divisors make the four words change at different paces: 47 takes base 7, brand 2,
    // variant 6 and size 7, "Macarrão União Orgânico 90g". The combination recurs after 4,200
    // products, so names are not unique in a large catalog, unlike barcodes.
    return bases().at(number % bases().size()) + u' ' + brands().at(number / 20 % brands().size()) +
           u' ' + variants().at(number / 7 % variants().size()) + u' ' +
           sizes().at(number / 3 % sizes().size());
}

// An administrator's operator session over a preferences file of its own.
struct AdministratorSession
{
    explicit AdministratorSession(const QString &preferencesPath) : preferences(preferencesPath)
    {
        session.initialize();
        session.bindCompany(QStringLiteral("adm-1"), false, QStringLiteral("Ana"));
    }

    // Members are built in the order declared: accessMode needs preferences and session needs
    // accessMode, so keep this order.
    PreferencesStore preferences;
    LocalAccessModeStore accessMode{preferences};
    // This callback yields no identity; the operator comes from bindCompany in the constructor.
    OperatorSessionProvider session{
        [](QString, QString) -> QCoro::Task<std::optional<OperatorIdentity>> {
            co_return std::nullopt;
        },
        accessMode};
};

inline void fillCatalog(DatabaseService &service, int count)
{
    SQLite::Database &database = service.database();
    // One transaction spares a commit per row. If a statement throws, its destructor rolls back
    // the whole fill.
    SQLite::Transaction transaction(database);
    SQLite::Statement sellable(database, R"sql(
        INSERT INTO sellable (id, name, barcode, price, cost, ref_code) VALUES (?1, ?2, ?3, ?4, 3, ?5)
    )sql");
    SQLite::Statement product(database, R"sql(
        INSERT INTO product (id, sellable_id, sellable_name, sellable_barcode, sellable_code,
                             sellable_price, unit_name, stock_quantity, stock_min, ncm_code,
                             cfop_code, csosn_code, icms_aliq, brand, is_active, sync_status,
                             created_date)
        VALUES (?1, ?1, ?2, ?3, ?5, ?4, 'UN', ?6, 2, '19059090', '5102', '102', '18.0', ?7, ?8,
                'synced', '2024-05-01T10:00:00.000')
    )sql");
    for (int number = 0; number < count; ++number) {
        const std::string id = "p" + std::to_string(number);
        const std::string name = nameOf(number).toStdString();
        const std::string barcode = barcodeOf(number).toStdString();
        const std::string code = std::to_string(number + 1);
        // Prices run from 5.0 to 34.9 in steps of 0.1 and start over after 300 products; number 21
        // costs 7.1.
        const double price = 5 + number % 300 / 10.0;
        // Parameters 1 to 5 mean the same in both statements, so one loop binds them. A new
        // parameter for just one table has to be numbered from 6 up.
        for (SQLite::Statement *statement : {&sellable, &product}) {
            statement->bind(1, id);
            statement->bind(2, name);
            statement->bind(3, barcode);
            statement->bind(4, price);
            statement->bind(5, code);
        }
        product.bind(6, number % 50);
        // The brand column gets the base word, not the brand used in the name.
        product.bind(7, bases().at(number % bases().size()).toStdString());
        product.bind(8, number % 40 == 0 ? 0 : 1);
        sellable.exec();
        sellable.reset();
        product.exec();
        product.reset();
    }
    transaction.commit();
}

} // namespace pellacorda::bench

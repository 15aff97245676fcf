#pragma once

// A catalog repository over a database file of its own, with a clock the test reads and sets,
// and the few raw reads and writes the catalog tests need around it.
#include "features/catalog/domain/lazy_product_list.h"
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"
#include "support/product_fixture.h"
#include "support/test_database.h"

#include <QDateTime>
#include <QStringList>

#include <SQLiteCpp/Statement.h>

#include <chrono>
#include <functional>
#include <string>

namespace pellacorda::fixtures {

// A plain active product without barcode or code; `change` adjusts what a test is about.
inline Product catalogProduct(const QString &id,
                              const QString &name,
                              const std::function<void(ProductFields &)> &change = {})
{
    ProductFields fields = sampleProductFields();
    fields.id = id;
    fields.name = name;
    fields.barcode.clear();
    fields.code.clear();
    if (change)
        change(fields);
    return Product(std::move(fields));
}

class CatalogFixture
{
public:
    CatalogFixture()
        : m_now(std::chrono::milliseconds(
              QDateTime(QDate(2024, 5, 1), QTime(10, 0)).toMSecsSinceEpoch()))
        , m_repository(m_database.service(), [this] {
            // Every reading is one second later, so rows written in a row keep their order.
            const TimePoint reading = m_now;
            m_now += std::chrono::seconds(1);
            return reading;
        })
    {
    }

    SqliteCatalogRepository &repository() { return m_repository; }
    SQLite::Database &database() { return m_database.database(); }
    DatabaseService &service() { return m_database.service(); }
    TimePoint now() const { return m_now; }

    // One text per row of the catalog tables, so a refused write can show it changed nothing.
    QStringList catalogRows()
    {
        QStringList rows;
        for (const char *table :
             {"product", "sellable", "product_category", "stock_movement", "sale_item"}) {
            SQLite::Statement query(database(),
                                    std::string("SELECT * FROM ") + table + " ORDER BY rowid");
            while (query.executeStep()) {
                QString row = QString::fromLatin1(table);
                for (int i = 0; i < query.getColumnCount(); ++i)
                    row +=
                        QLatin1Char('|') + QString::fromStdString(query.getColumn(i).getString());
                rows.append(row);
            }
        }
        return rows;
    }

    // One column of the product (or another table's row) as text; "<none>" when there is no row.
    std::string valueOf(const std::string &sql, const QString &id)
    {
        SQLite::Statement query(database(), sql);
        query.bind(1, id.toStdString());
        return query.executeStep() ? query.getColumn(0).getString() : std::string("<none>");
    }

    // A sale with `status` (2 completed, 3 cancelled) and one item per (product, quantity).
    void
    insertSale(const QString &saleId, int status, const QList<std::pair<QString, double>> &items)
    {
        SQLite::Statement sale(database(), R"sql(
            INSERT INTO sale (id, created_date, status, total_amount, paid_value, payment_method)
            VALUES (?, '2024-05-01T09:00:00.000', ?, 10, 10, 'cash')
        )sql");
        sale.bind(1, saleId.toStdString());
        sale.bind(2, status);
        sale.exec();
        int number = 0;
        for (const auto &[productId, quantity] : items) {
            SQLite::Statement item(database(), R"sql(
                INSERT INTO sale_item (id, sale_id, sellable_id, product_id, product_name,
                                       quantity, item_sale_price, total_price)
                VALUES (?, ?, ?, ?, 'item', ?, 1, 1)
            )sql");
            item.bind(1, (saleId + QLatin1Char('-') + QString::number(++number)).toStdString());
            item.bind(2, saleId.toStdString());
            item.bind(3, productId.toStdString());
            item.bind(4, productId.toStdString());
            item.bind(5, quantity);
            item.exec();
        }
    }

private:
    TestDatabase m_database;
    TimePoint m_now;
    SqliteCatalogRepository m_repository;
};

inline QStringList idsOf(const QList<Product> &products)
{
    QStringList ids;
    for (const Product &product : products)
        ids.append(product.id());
    return ids;
}

// The ids of the products the list builds, so a product that cannot be built shows.
inline QStringList idsOf(const LazyProductList &products)
{
    return idsOf(products.toList());
}

} // namespace pellacorda::fixtures

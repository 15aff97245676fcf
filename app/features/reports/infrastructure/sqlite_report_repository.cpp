#include "features/reports/infrastructure/sqlite_report_repository.h"

#include "core/domain/errors.h"
#include "core/storage/database_service.h"
#include "core/utils/money.h"
#include "features/pdv/domain/payment_method.h"
#include "features/pdv/domain/sale.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <algorithm>

namespace pellacorda {
namespace {

// Each sale with its payments, one row per payment (one row without any), in the order the
// summary takes them. A sale is booked with one sale movement per kept amount, so it is picked
// once through IN.
constexpr std::string_view sessionSalesSql =
    "SELECT s.id, s.total_amount, s.discount_value, s.surcharge_value, s.change, s.app_name, "
    "p.id, p.payment_method_id, p.value "
    "FROM sale s LEFT JOIN payment p ON p.sale_id = s.id "
    "WHERE s.status = ? AND s.id IN "
    "(SELECT m.reference_id FROM cash_movement m WHERE m.session_id = ? AND m.type = ?) "
    "ORDER BY s.created_date, s.id, p.created_date, p.id";

enum Column {
    saleId,
    totalAmount,
    discountValue,
    surchargeValue,
    change,
    appName,
    paymentId,
    paymentMethodId,
    paymentValue
};

// A stored amount, which must be a number.
double amountOf(SQLite::Statement &row, int column)
{
    const int type = row.getColumn(column).getType();
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
        throw FormatError(QStringLiteral("Valor inválido na coluna %1 da venda %2.")
                              .arg(QString::fromUtf8(row.getColumnName(column)),
                                   QString::fromStdString(row.getColumn(saleId).getString())));
    }
    return row.getColumn(column).getDouble();
}

std::optional<QString> optionalText(SQLite::Statement &row, int column)
{
    if (row.getColumn(column).isNull())
        return std::nullopt;
    return QString::fromStdString(row.getColumn(column).getString());
}

// Cents under each payment key, in the order the keys were entered.
class CentsByKey
{
public:
    CentsByKey()
    {
        for (const char *key : {"cash", "pix", "creditCard", "debitCard"})
            m_entries.append({QString::fromLatin1(key), 0});
    }

    void add(const QString &key, qint64 cents)
    {
        for (auto &[entryKey, sum] : m_entries) {
            if (entryKey == key) {
                sum += cents;
                return;
            }
        }
        m_entries.append({key, cents});
    }

    QList<QPair<QString, double>> inReais() const
    {
        QList<QPair<QString, double>> amounts;
        for (const auto &[key, cents] : m_entries)
            amounts.append({key, double(cents) / 100});
        return amounts;
    }

private:
    QList<QPair<QString, qint64>> m_entries;
};

} // namespace

SqliteReportRepository::SqliteReportRepository(DatabaseService &database) : m_database(database) {}

ReportSummary SqliteReportRepository::sessionSummary(const QString &sessionId)
{
    StatementLease query = m_database.statement(sessionSalesSql);
    query->bind(1, int64_t{SaleState::confirmed});
    query->bind(2, sessionId.toStdString());
    query->bind(3, "sale");

    int salesCount = 0;
    qint64 netCents = 0;
    qint64 discountCents = 0;
    CentsByKey byKey;
    std::string currentSale;
    qint64 changeLeft = 0;
    std::optional<QString> currentAppName;
    while (query->executeStep()) {
        const std::string id = query->getColumn(saleId).getString();
        if (salesCount == 0 || id != currentSale) {
            currentSale = id;
            ++salesCount;
            const double discount = amountOf(*query, discountValue);
            discountCents += toCents(discount);
            netCents += toCents(amountOf(*query, totalAmount) - discount +
                                amountOf(*query, surchargeValue));
            changeLeft = toCents(amountOf(*query, change));
            currentAppName = optionalText(*query, appName);
        }
        if (query->getColumn(paymentId).isNull())
            continue; // a sale without payment rows
        const QString key = paymentKeyOfStoredMethod(
            optionalText(*query, paymentMethodId).value_or(QString()), currentAppName);
        qint64 cents = toCents(amountOf(*query, paymentValue));
        if (key == QLatin1String("cash") && changeLeft > 0) {
            const qint64 taken = std::min(cents, changeLeft);
            cents -= taken;
            changeLeft -= taken;
        }
        byKey.add(key, cents);
    }
    if (salesCount == 0)
        return {};
    return {.salesCount = salesCount,
            .netTotal = double(netCents) / 100,
            .amountByPaymentKey = byKey.inReais(),
            .discountTotal = double(discountCents) / 100};
}

} // namespace pellacorda

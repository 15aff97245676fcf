#pragma once

#include "core/utils/clock.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace pellacorda {

// One line of a kitchen ticket, as the sale sold it.
struct ProductionOrderItem
{
    QString productId;
    QString productCode; // empty when the product has no code
    QString name;
    double quantity = 0;
    QString unit; // the product's unit name, "UN", "KG"...

    nlohmann::ordered_json toMap() const;
    // FormatError naming the key when one is missing or of another type.
    static ProductionOrderItem fromMap(const nlohmann::ordered_json &map);

    friend bool operator==(const ProductionOrderItem &, const ProductionOrderItem &) = default;
};

// Every field of a ticket, so one is built with named arguments.
struct ProductionOrderFields
{
    QString saleId{};
    QString companyName{};
    QString orderNumber{}; // the sale's receipt number
    TimePoint saleCreatedAt{};
    QString operatorName{};
    TimePoint generatedAt{};
    QList<ProductionOrderItem> items{};
    QString customerName{}; // "Consumidor Final" when the sale has no customer
    std::optional<QString> serviceType{};
    std::optional<QString> tableNumber{};
    std::optional<QString> notes{};
    QString status = QStringLiteral("pending");
    int attemptCount = 0;
    std::optional<TimePoint> printingStartedAt{};
};

// The kitchen ticket of a sale, frozen when the sale is stored. The snapshot (payload version 1)
// never holds the ticket's print state: that lives in the row's own columns.
class ProductionOrder
{
public:
    explicit ProductionOrder(ProductionOrderFields fields) : m_fields(std::move(fields)) {}

    const QString &saleId() const { return m_fields.saleId; }
    const QString &companyName() const { return m_fields.companyName; }
    const QString &orderNumber() const { return m_fields.orderNumber; }
    TimePoint saleCreatedAt() const { return m_fields.saleCreatedAt; }
    const QString &operatorName() const { return m_fields.operatorName; }
    TimePoint generatedAt() const { return m_fields.generatedAt; }
    const QList<ProductionOrderItem> &items() const { return m_fields.items; }
    const QString &customerName() const { return m_fields.customerName; }
    const std::optional<QString> &serviceType() const { return m_fields.serviceType; }
    const std::optional<QString> &tableNumber() const { return m_fields.tableNumber; }
    const std::optional<QString> &notes() const { return m_fields.notes; }
    const QString &status() const { return m_fields.status; }
    int attemptCount() const { return m_fields.attemptCount; }
    const std::optional<TimePoint> &printingStartedAt() const { return m_fields.printingStartedAt; }

    // The payload: sale time in local time, generation time in UTC.
    nlohmann::ordered_json toSnapshotMap() const;
    // A payload merged with the row's state columns ("status", "attempt_count",
    // "printing_started_at", "last_printed_at", "last_error", "pdf_path"). FormatError
    // "Formato de comanda não reconhecido." for another version; FormatError naming the key for
    // a missing or mistyped value.
    static ProductionOrder fromMap(const nlohmann::ordered_json &map);

    static QString customerNameOf(const std::optional<QString> &name);

private:
    ProductionOrderFields m_fields;
};

} // namespace pellacorda

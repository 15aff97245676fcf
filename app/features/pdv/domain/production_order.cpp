/*
 * Converts a kitchen ticket to its JSON snapshot and rebuilds it from a stored row. Reading is
 * strict: small helpers fetch one field each, and a missing required field or a wrong type raises
 * a FormatError naming the key, so no half-read ticket is returned. The row may carry more than
 * the snapshot does, namely the printing state. That state is read back but not written by
 * `toSnapshotMap`.
 */
#include "features/pdv/domain/production_order.h"

#include "core/domain/errors.h"

namespace pellacorda {
namespace {

// Never returns, which lets the helpers use the value right after their check without an else
// branch.
[[noreturn]] void refuseKey(const char *key)
{
    throw FormatError(QStringLiteral("Campo da comanda inválido: %1.").arg(QLatin1String(key)));
}

const nlohmann::ordered_json &member(const nlohmann::ordered_json &map, const char *key)
{
    // One shared null stands for every absent key, so callers treat a missing field and a JSON
    // null alike. It is static because a reference to it is returned.
    static const nlohmann::ordered_json null;
    const auto found = map.find(key);
    return found == map.end() ? null : *found;
}

QString text(const nlohmann::ordered_json &map, const char *key)
{
    const nlohmann::ordered_json &value = member(map, key);
    // An absent or null field fails this test too; an empty text passes.
    if (!value.is_string())
        refuseKey(key);
    return QString::fromStdString(value.get<std::string>());
}

std::optional<QString> optionalText(const nlohmann::ordered_json &map, const char *key)
{
    const nlohmann::ordered_json &value = member(map, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        refuseKey(key);
    return QString::fromStdString(value.get<std::string>());
}

TimePoint time(const nlohmann::ordered_json &map, const char *key)
{
    // A missing field is refused inside `text`, and one that is no timestamp just below, both
    // under the same key.
    const std::optional<TimePoint> parsed = parseIsoTimestamp(text(map, key));
    if (!parsed)
        refuseKey(key);
    return *parsed;
}

std::optional<TimePoint> optionalTime(const nlohmann::ordered_json &map, const char *key)
{
    // Null has to be caught first, since `time` would refuse it.
    if (member(map, key).is_null())
        return std::nullopt;
    return time(map, key);
}

nlohmann::ordered_json jsonText(const std::optional<QString> &value)
{
    return value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json(nullptr);
}

} // namespace

nlohmann::ordered_json ProductionOrderItem::toMap() const
{
    return {{"product_id", productId.toStdString()},
            {"product_code", productCode.toStdString()},
            {"name", name.toStdString()},
            {"quantity", quantity},
            {"unit", unit.toStdString()}};
}

ProductionOrderItem ProductionOrderItem::fromMap(const nlohmann::ordered_json &map)
{
    if (!map.is_object())
        refuseKey("items");
    const nlohmann::ordered_json &quantity = member(map, "quantity");
    // Whole and fractional numbers both pass, so 2 and 0.5 are read alike as doubles; a numeric
    // text is refused.
    if (!quantity.is_number())
        refuseKey("quantity");
    return {text(map, "product_id"), text(map, "product_code"), text(map, "name"),
            quantity.get<double>(), text(map, "unit")};
}

QString ProductionOrder::customerNameOf(const std::optional<QString> &name)
{
    // An absent name and one of blanks only both end up empty here and get the default.
    const QString trimmed = name.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Consumidor Final") : trimmed;
}

nlohmann::ordered_json ProductionOrder::toSnapshotMap() const
{
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const ProductionOrderItem &item : m_fields.items)
        items.push_back(item.toMap());
    // Status, attempt count and printing start are left out, so reading a bare snapshot back gives
    // "pending", 0 and no start time. The version must stay the one `fromMap` accepts.
    return {{"version", 1},
            {"sale_id", m_fields.saleId.toStdString()},
            {"company_name", m_fields.companyName.toStdString()},
            {"order_number", m_fields.orderNumber.toStdString()},
            {"sale_created_at", localIsoTimestamp(m_fields.saleCreatedAt).toStdString()},
            {"operator_name", m_fields.operatorName.toStdString()},
            {"customer_name", m_fields.customerName.toStdString()},
            {"generated_at", utcIsoTimestamp(m_fields.generatedAt).toStdString()},
            {"items", std::move(items)},
            {"service_type", jsonText(m_fields.serviceType)},
            {"table_number", jsonText(m_fields.tableNumber)},
            {"notes", jsonText(m_fields.notes)}};
}

ProductionOrder ProductionOrder::fromMap(const nlohmann::ordered_json &map)
{
    const nlohmann::ordered_json &version = member(map, "version");
    // Checked before any other field, so a row in another format is reported as such and not as a
    // bad field. Both 1 and 1.0 pass.
    if (!version.is_number() || version.get<double>() != 1)
        throw FormatError(QStringLiteral("Formato de comanda não reconhecido."));

    const nlohmann::ordered_json &itemList = member(map, "items");
    if (!itemList.is_array())
        refuseKey("items");
    QList<ProductionOrderItem> items;
    for (const nlohmann::ordered_json &item : itemList)
        items.append(ProductionOrderItem::fromMap(item));

    const nlohmann::ordered_json &attempts = member(map, "attempt_count");
    // Stricter than the version check: 2 passes, 2.0 is refused, and null counts as no attempts.
    if (!attempts.is_null() && !attempts.is_number_integer())
        refuseKey("attempt_count");
    // Read only to refuse a malformed row; the ticket keeps none of them.
    optionalTime(map, "last_printed_at");
    optionalText(map, "last_error");
    optionalText(map, "pdf_path");

    // The initialisers run in the order written, so with several bad fields the error names the
    // first one in this list. The order must also follow the declaration of the fields, as
    // designated initialisers require.
    return ProductionOrder({
        .saleId = text(map, "sale_id"),
        .companyName = text(map, "company_name"),
        .orderNumber = text(map, "order_number"),
        .saleCreatedAt = time(map, "sale_created_at"),
        .operatorName = text(map, "operator_name"),
        .generatedAt = time(map, "generated_at"),
        .items = std::move(items),
        .customerName = customerNameOf(optionalText(map, "customer_name")),
        .serviceType = optionalText(map, "service_type"),
        .tableNumber = optionalText(map, "table_number"),
        .notes = optionalText(map, "notes"),
        .status = optionalText(map, "status").value_or(QStringLiteral("pending")),
        .attemptCount = attempts.is_null() ? 0 : attempts.get<int>(),
        .printingStartedAt = optionalTime(map, "printing_started_at"),
    });
}

} // namespace pellacorda

/*
 * Turns JSON text into products, and sales into CSV or JSON text. On the way in, the parsed text
 * is narrowed to one list, remoteProductMap flattens each element into a single map, and
 * Product::fromRemoteMap builds the product from it; the first element that fails ends the import
 * with its exception. On the way out, startSalesExport hands out a writer with a text buffer of
 * its own: append may be called repeatedly, then finish once, since it gives the buffer away. The
 * two whole-list exports run through the same writers as a piecewise export.
 */
#include "features/sync/infrastructure/file_exchange_service.h"

#include "core/domain/errors.h"
#include "core/formatters/brazilian_document.h"
#include "core/utils/decimal_text.h"
#include "core/utils/json_values.h"
#include "core/utils/money.h"

#include <cmath>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

// Keys that remoteProductMap copies unchanged, name and value alike. Spellings such as "icms_rate"
// and "icms_aliq" stay separate entries and are not merged here; a fiscal key missing from this
// list does not reach the product map.
constexpr const char *fiscalKeys[] = {"ncm",
                                      "ncm_code",
                                      "cfop",
                                      "cfop_code",
                                      "icms_origin",
                                      "icms_orig",
                                      "csosn_code",
                                      "cst",
                                      "icms_cst",
                                      "icms_rate",
                                      "icms_aliq",
                                      "icms_reduction_bc",
                                      "icms_mod_bc",
                                      "icms_base_percentage",
                                      "icms_credit_rate",
                                      "ibscbs_cst",
                                      "ibscbs_cclasstrib",
                                      "cbs_rate",
                                      "cbs_aliq",
                                      "ibs_rate",
                                      "ibs_aliq"};

// The first of the candidates that holds the key with a value other than null.
const Json *firstValue(std::initializer_list<std::pair<const Json *, const char *>> candidates)
{
    // The order is the precedence. A null object pointer is skipped, so callers can pass an absent
    // sellable without checking it first. With a sellable of {"price": null} and a top-level
    // "price" of 5, the 5 is found. The result points into the caller's JSON and is valid only as
    // long as that lives unchanged.
    for (const auto &[object, key] : candidates) {
        if (!object)
            continue;
        const auto member = object->find(key);
        if (member != object->end() && !member->is_null())
            return &*member;
    }
    return nullptr;
}

// A value's plain textual form: a string as it is, anything else as JSON writes it.
QString textOf(const Json *value)
{
    if (!value)
        return QString();
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    // A numeric id such as 42 becomes the text 42 here; a list or an object becomes its compact
    // JSON.
    return QString::fromStdString(value->dump());
}

// A decimal text with "." or ",", trimmed; none when it is not a finite number.
std::optional<double> decimalText(const QString &text)
{
    bool ok = false;
    const double number = text.trimmed().replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// A number as it is, a decimal text read; none otherwise.
std::optional<double> numberOf(const Json *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number())
        return value->get<double>();
    if (value->is_string())
        return decimalText(QString::fromStdString(value->get<std::string>()));
    return std::nullopt;
}

// A price text that is not a number would put the product on sale for nothing.
double priceOf(const Json *value, const QString &productName)
{
    if (value && value->is_string()) {
        const QString text = QString::fromStdString(value->get<std::string>());
        const std::optional<double> price = decimalText(text);
        // Blank text counts as no price and gives 0, "12,50" gives 12.5, and "abc" throws, which
        // stops the whole import. Values that are neither text nor number fall through to the last
        // line and give 0.
        if (!price && !text.trimmed().isEmpty())
            throw FormatError(
                QStringLiteral("Preço inválido no produto \"%1\": \"%2\".").arg(productName, text));
        return price.value_or(0);
    }
    return numberOf(value).value_or(0);
}

// The unit comes as plain text or as an object with a name: "KG" and {"name": "KG"} both give KG.
// UN is used when the value is absent or the object has no name; an empty text is kept as it is.
QString unitOf(const Json *value)
{
    if (!value)
        return QStringLiteral("UN");
    if (value->is_object()) {
        const Json *name = firstValue({{value, "name"}});
        return name ? textOf(name) : QStringLiteral("UN");
    }
    return textOf(value);
}

// Accepts 7, "7,5" or {"quantity": 7}. An absent or unreadable value counts as 0 and raises no
// error, unlike an unreadable price text.
double stockOf(const Json *value)
{
    if (value && value->is_object())
        return numberOf(firstValue({{value, "quantity"}})).value_or(0);
    return numberOf(value).value_or(0);
}

// Merges the element and its optional sellable into one flat map. Which of the two wins depends on
// the field: id, unit and the fiscal keys favour the top level, while name, barcode, price, cost
// and the wholesale pair favour sellable. Stock is read from the top level only.
Json remoteProductMap(const Json &object)
{
    if (!object.is_object())
        throw StateError(QStringLiteral("Cada produto deve ser um objeto JSON."));
    const Json *sellable = nullptr;
    if (const auto found = object.find("sellable"); found != object.end() && !found->is_null()) {
        if (!found->is_object())
            throw StateError(
                QStringLiteral("O campo sellable do produto deve ser um objeto JSON."));
        sellable = &*found;
    }
    // Presence alone counts here, null included: a top-level "ncm" of null is copied and hides the
    // one in sellable, whereas the firstValue lookups further down pass over nulls.
    const auto has = [](const Json *source, const char *key) {
        return source && source->contains(key);
    };

    Json remote = Json::object();
    for (const char *key : fiscalKeys) {
        if (has(&object, key))
            remote[key] = object[key];
        else if (has(sellable, key))
            remote[key] = (*sellable)[key];
    }
    remote["id"] = textOf(firstValue({{&object, "id"}, {sellable, "id"}})).toStdString();
    // Kept in a local because priceOf names the product in its error.
    const QString name = textOf(firstValue({{sellable, "name"}, {&object, "name"}}));
    remote["name"] = name.toStdString();
    remote["barcode"] =
        textOf(firstValue(
                   {{sellable, "barcode"}, {&object, "barcode"}, {&object, "sellable_barcode"}}))
            .toStdString();
    remote["price"] = priceOf(firstValue({{sellable, "price"}, {&object, "price"}}), name);
    remote["cost"] = numberOf(firstValue({{sellable, "cost"}, {&object, "cost"}})).value_or(0);
    // Written only when readable, so that a missing wholesale value stays distinct from 0. Price
    // and cost, by contrast, are written in either case.
    for (const char *key : {"wholesale_price", "wholesale_min_quantity"}) {
        if (const auto number = numberOf(firstValue({{sellable, key}, {&object, key}})))
            remote[key] = *number;
    }
    remote["unit"] =
        unitOf(firstValue({{&object, "unit"}, {sellable, "unit"}, {sellable, "unit_branch"}}))
            .toStdString();
    remote["stock"] = stockOf(firstValue({{&object, "stock"}, {&object, "current_stock"}}));
    return remote;
}

// Two decimals with a point; not a number and magnitudes from 10^21 on as ECMAScript writes them.
QString csvMoney(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e21)
        return shortestDecimalText(value);
    return fixedTwoDecimals(value);
}

// Quoted, with a leading "=", "+", "@" or "-" defused so that a spreadsheet shows it as text.
QString csvText(QString text)
{
    // The apostrophe goes in before the outer quotes, so it ends up inside the field: -5 becomes
    // "'-5". The outer quotes also let a name hold a ";" or a line break without splitting the
    // row.
    if (text.startsWith(u'=') || text.startsWith(u'+') || text.startsWith(u'@') ||
        text.startsWith(u'-'))
        text.prepend(u'\'');
    text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

QString saleSyncStateName(SaleStatus status)
{
    // There is no default label, so a compiler that checks enum switches can point at a state
    // added later. The return after the switch serves a value outside the listed ones.
    switch (status) {
    case SaleStatus::pendingSync:
        return QStringLiteral("pendingSync");
    case SaleStatus::synced:
        return QStringLiteral("synced");
    case SaleStatus::cancelled:
        return QStringLiteral("cancelled");
    }
    return QStringLiteral("pendingSync");
}

// Lays out one sale for the JSON export. ordered_json keeps insertion order, so moving an entry
// below also moves it in the exported text.
Json saleExportMap(const Sale &sale)
{
    // Starts as an explicit array, because a sale without items would otherwise be exported with
    // null instead of an empty list.
    Json items = Json::array();
    for (const SaleItem &item : sale.items())
        items.push_back({{"item_id", item.id().toStdString()},
                         {"product_id", item.productId().toStdString()},
                         {"product_name", item.productName().toStdString()},
                         {"unit_price", item.unitPrice()},
                         {"quantity", item.quantity()},
                         {"total_price", item.totalPrice()}});
    const auto textOrNull = [](const std::optional<QString> &text) {
        return text ? Json(text->toStdString()) : Json(nullptr);
    };
    // A missing document stays missing and is exported as null, where the CSV export normalizes an
    // empty text in its place.
    const std::optional<QString> document =
        sale.customerDocument()
            ? std::optional(BrazilianDocument::normalize(*sale.customerDocument()))
            : std::nullopt;
    return {{"id", sale.id().toStdString()},
            {"created_at", localIsoTimestamp(sale.createdAt()).toStdString()},
            {"sale_status", sale.saleStatus()},
            {"total_amount", sale.totalAmount()},
            {"discount_value", sale.discountValue()},
            {"surcharge_value", sale.surchargeValue()},
            {"net_total", sale.netTotal()},
            {"paid_amount", sale.paidAmount()},
            {"change_amount", sale.changeAmount()},
            {"payment_method", paymentMethodName(sale.paymentMethod()).toStdString()},
            {"operator_id", sale.operatorId().toStdString()},
            {"operator_name", sale.operatorName().toStdString()},
            {"customer_document", textOrNull(document)},
            {"sync_status", saleSyncStateName(sale.status()).toStdString()},
            {"cancel_date", sale.cancelDate()
                                ? Json(localIsoTimestamp(*sale.cancelDate()).toStdString())
                                : Json(nullptr)},
            {"items", std::move(items)}};
}

} // namespace

QList<Product> FileExchangeService::parseProductsFromJson(const QString &text) const
{
    const std::optional<Json> parsed = JsonValues::parse(text.toUtf8());
    if (!parsed)
        throw FormatError(QStringLiteral("O texto não é um JSON válido."));
    // Points into parsed, which therefore has to stay alive until the loop at the end is done.
    const Json *list = nullptr;
    if (parsed->is_array()) {
        list = &*parsed;
    } else if (parsed->is_object()) {
        // An array under "results" is taken before one under "products". A "results" that is not
        // an array is passed over, so "products" still gets its turn.
        for (const char *key : {"results", "products"}) {
            const auto found = parsed->find(key);
            if (!list && found != parsed->end() && found->is_array())
                list = &*found;
        }
    }
    if (!list)
        throw FormatError(QStringLiteral("ERROR_SYNC_FILE_FORMAT_INVALID"));
    QList<Product> products;
    products.reserve(qsizetype(list->size()));
    for (const Json &element : *list)
        products.append(Product::fromRemoteMap(remoteProductMap(element)));
    return products;
}

namespace {

// Collects the rows in m_text, which starts out with the header, so an export without sales still
// yields the header line. The writer is spent after finish, which moves the text out.
class CsvSalesExport : public SalesExportText
{
public:
    void append(const QList<Sale> &sales) override
    {
        for (const Sale &sale : sales) {
            // The order must match the thirteen columns of the header, as nothing checks it. The
            // operator's name and the customer's document pass through csvText, which quotes them.
            const QStringList fields{
                sale.id(),
                localIsoTimestamp(sale.createdAt()),
                sale.saleStatus() == SaleState::cancelled ? QStringLiteral("CANCELADA")
                                                          : QStringLiteral("CONFIRMADA"),
                csvMoney(sale.totalAmount()),
                csvMoney(sale.discountValue()),
                csvMoney(sale.surchargeValue()),
                csvMoney(sale.netTotal()),
                csvMoney(sale.paidAmount()),
                csvMoney(sale.changeAmount()),
                paymentMethodLabel(sale.paymentMethod()),
                csvText(sale.operatorName()),
                QString::number(sale.items().size()),
                csvText(BrazilianDocument::normalize(sale.customerDocument().value_or(QString()))),
            };
            m_text += fields.join(u';') + u'\n';
        }
    }

    QString finish() override { return std::move(m_text); }

private:
    QString m_text =
        QStringLiteral("ID;Data;Status;Subtotal;Desconto;Acrescimo;Total;Valor Pago;Troco;"
                       "Forma de Pagamento;Operador;Qtd Itens;CPF/CNPJ Cliente\n");
};

// What `dump(2)` writes for the list of every sale, one sale at a time: each sale's own text
// indented one level further (texts hold no raw line feed: JSON escapes it). The list is kept
// closed, so that the whole text is handed over as it is, without a copy.
class JsonSalesExport : public SalesExportText
{
public:
    void append(const QList<Sale> &sales) override
    {
        for (const Sale &sale : sales) {
            // An empty text doubles as the sign that no sale has been written yet.
            if (m_text.isEmpty()) {
                m_text = QStringLiteral("[\n  ");
            } else {
                // Drops the two characters, line feed and bracket, that closed the list after the
                // previous sale, so that the comma directly follows that sale's closing brace. The
                // new closing is put back after the sale is added.
                m_text.chop(closing.size());
                m_text += QStringLiteral(",\n  ");
            }
            m_text += QString::fromStdString(saleExportMap(sale).dump(2))
                          .replace(u'\n', QStringLiteral("\n  "));
            m_text += closing;
        }
    }

    QString finish() override
    {
        // Without sales the opening bracket was never written, so the empty list is supplied here.
        return m_text.isEmpty() ? QStringLiteral("[]") : std::move(m_text);
    }

private:
    static constexpr QStringView closing = u"\n]";
    QString m_text;
};

// The one-shot path: a fresh writer, one append, then finish. It works against the port rather
// than the concrete class, so it follows whatever writer startSalesExport returns.
QString
wholeExport(const FileExchangePort &files, SalesExportFormat format, const QList<Sale> &sales)
{
    const std::unique_ptr<SalesExportText> text = files.startSalesExport(format);
    text->append(sales);
    return text->finish();
}

} // namespace

QString FileExchangeService::exportSalesToCsv(const QList<Sale> &sales) const
{
    return wholeExport(*this, SalesExportFormat::csv, sales);
}

QString FileExchangeService::exportSalesToJson(const QList<Sale> &sales) const
{
    return wholeExport(*this, SalesExportFormat::json, sales);
}

// A format other than csv gets the JSON writer. The caller owns the new writer, so exports running
// side by side share no text.
std::unique_ptr<SalesExportText>
FileExchangeService::startSalesExport(SalesExportFormat format) const
{
    if (format == SalesExportFormat::csv)
        return std::make_unique<CsvSalesExport>();
    return std::make_unique<JsonSalesExport>();
}

} // namespace pellacorda

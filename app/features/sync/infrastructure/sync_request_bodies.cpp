/*
 * Turns customers, products and sales into the JSON bodies of the sync uploads and refuses values
 * that must not be sent. The functions keep no state and send nothing; a refusal is an exception.
 * A product takes two steps: productFiscalPayload checks and builds the tax members, then
 * productUploadRequest merges them into the full body. For sales, checkSalesCanBeUploaded has to
 * pass over the list first, because saleUploadRequest repeats none of its checks.
 */
#include "features/sync/infrastructure/sync_request_bodies.h"

#include "core/domain/errors.h"
#include "core/formatters/brazilian_document.h"
#include "features/catalog/domain/product_value_rules.h"
#include "features/sync/domain/backend_id.h"

#include <QRegularExpression>

#include <algorithm>

#include <cmath>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Counts ASCII digits only; QChar::isDigit would also accept digits of other scripts.
qsizetype digitCount(const QString &text)
{
    return std::count_if(text.cbegin(), text.cend(),
                         [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString digitsOf(const QString &text)
{
    QString digits;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

// An absent value passes, but a present one must match, so an empty string is refused by patterns
// that ask for digits. hasMatch() also accepts a match inside a longer text, which is why each
// pattern brings its own anchors.
void requireCode(const std::optional<QString> &value, const char *pattern)
{
    if (!value)
        return;
    const QRegularExpression expression(QString::fromLatin1(pattern));
    if (!expression.match(*value).hasMatch())
        throw FormatError(QStringLiteral("Código tributário inválido para envio."));
}

void requireRate(std::optional<double> rate)
{
    // NaN compares false with both bounds and would slip through without the isfinite test. The
    // bounds 0 and 100 themselves are accepted.
    if (rate && (!std::isfinite(*rate) || *rate < 0 || *rate > 100))
        throw FormatError(QStringLiteral("Percentual tributário inválido."));
}

// An unset value leaves the key out of the body instead of sending null. The choice is made at
// compile time because a QString needs converting before the JSON type can hold it.
template <typename T> void putWhenSet(Json &body, const char *key, const std::optional<T> &value)
{
    if (!value)
        return;
    if constexpr (std::is_same_v<T, QString>)
        body[key] = utf8(*value);
    else
        body[key] = *value;
}

} // namespace

// Only the name is always sent. A phone, email or document that does not fit is left out without
// an error, so the customer can still be created.
Json customerCreateRequest(const Customer &customer)
{
    Json body{{"name", utf8(customer.name().trimmed())}};
    const QString phone = digitsOf(customer.phone().value_or(QString()));
    // Country code, area code and a nine-digit number make 2 + 2 + 9 = 13 digits, which still
    // goes; 14 digits are dropped.
    if (!phone.isEmpty() && phone.size() <= 13)
        body["phone_number"] = utf8(phone);
    const QString email = customer.email().value_or(QString()).trimmed();
    if (email.contains(u'@') && email.contains(u'.'))
        body["email"] = utf8(email);
    const QString document = BrazilianDocument::normalize(customer.cpfCnpj().value_or(QString()));
    // The normalized length picks the member: 11 gives a person with `cpf`, 14 a company that
    // reuses the customer's name as `fancy_name`. With another length neither member is written.
    if (document.size() == 11)
        body["individual"] = {{"cpf", utf8(document)}};
    else if (document.size() == 14)
        body["company"] = {{"cnpj", utf8(document)},
                           {"fancy_name", utf8(customer.name().trimmed())}};
    return body;
}

// All checks run before the first member is written, so a product either yields a complete payload
// or raises.
Json productFiscalPayload(const Product &product)
{
    validateIbscbsClassification(product.ibscbsCclasstrib(), product.ibscbsCst());
    const QString cst = product.icmsCst().trimmed();
    // Comparing the digit count with the length rules out any other character: "102" has 3 of 3,
    // "10a" only 2 of 3. An empty code is allowed.
    if (!cst.isEmpty() && !((cst.size() == 2 || cst.size() == 3) && digitCount(cst) == cst.size()))
        throw FormatError(QStringLiteral("CST/CSOSN deve conter somente o código."));
    // Stored values are matched as they are, untrimmed.
    requireCode(product.icmsOrigin(), "^[0-8]$");
    requireCode(product.icmsModBc(), "^[0-3]$");
    requireCode(product.ibscbsCst(), "^[0-9]{3}$");
    requireCode(product.ibscbsCclasstrib(), "^[0-9]{6}$");
    // Wrapping the plain rates in optionals lets one list hold both kinds; optional rates that are
    // not set pass requireRate.
    for (const std::optional<double> rate :
         {std::optional<double>(product.icmsAliq()), product.icmsReductionBc(),
          product.icmsBasePercentage(), product.icmsCreditRate(),
          std::optional<double>(product.cbsAliq()), std::optional<double>(product.ibsAliq())})
        requireRate(rate);

    Json fiscal{{"ncm", utf8(product.ncm())}, {"cfop", utf8(product.cfop())}};
    putWhenSet(fiscal, "icms_origin", product.icmsOrigin());
    // The length decides the key: "00" goes as `cst`, "102" as `csosn_code`, and an empty code
    // writes neither.
    if (cst.size() == 2)
        fiscal["cst"] = utf8(cst);
    else if (cst.size() == 3)
        fiscal["csosn_code"] = utf8(cst);
    putWhenSet(fiscal, "icms_mod_bc", product.icmsModBc());
    putWhenSet(fiscal, "ibscbs_cst", product.ibscbsCst());
    putWhenSet(fiscal, "ibscbs_cclasstrib", product.ibscbsCclasstrib());
    // This rate and the CBS and IBS rates are not optional, so they are sent even when 0.
    fiscal["icms_rate"] = product.icmsAliq();
    putWhenSet(fiscal, "icms_reduction_bc", product.icmsReductionBc());
    putWhenSet(fiscal, "icms_base_percentage", product.icmsBasePercentage());
    putWhenSet(fiscal, "icms_credit_rate", product.icmsCreditRate());
    fiscal["cbs_rate"] = product.cbsAliq();
    fiscal["ibs_rate"] = product.ibsAliq();
    return fiscal;
}

Json productUploadRequest(const Product &product,
                          const std::optional<QString> &unitId,
                          const std::optional<QString> &categoryId,
                          const Json &fiscal)
{
    const QString code = product.code().trimmed();
    // A blank code is sent as an explicit null, whereas a missing unit or category leaves its key
    // out.
    Json body{{"name", utf8(product.name())},
              {"barcode", utf8(product.barcode())},
              {"ref_code", code.isEmpty() ? Json(nullptr) : Json(utf8(code))}};
    putWhenSet(body, "unit", unitId);
    body["price"] = product.price();
    body["cost"] = product.costPrice();
    putWhenSet(body, "wholesale_price", product.wholesalePrice());
    putWhenSet(body, "wholesale_min_quantity", product.wholesaleMinQuantity());
    putWhenSet(body, "category", categoryId);
    // The backend counts stock in whole units; halves go away from zero.
    body["stock"] = {{"quantity", static_cast<qint64>(std::round(product.stock()))}};
    // The tax members go in at the top level, not nested. An equal key would overwrite the
    // product's own value, so new keys in either function must stay distinct.
    for (const auto &[key, value] : fiscal.items())
        body[key] = value;
    return body;
}

void checkSalesCanBeUploaded(const QList<Sale> &sales)
{
    // The order of the rules decides which message is raised, not the order of the sales: with a
    // cancelled sale first and a surcharged one second, the surcharge message wins. An empty list
    // passes.
    const std::pair<std::function<bool(const Sale &)>, const char *> rules[] = {
        {saleNeedsPaymentMapping,
         "Venda por aplicativo ou forma adicional aguarda integração para sincronização."},
        {[](const Sale &sale) { return sale.surchargeValue() > 0; },
         "Venda com acréscimo aguardando integração para sincronização."},
        {[](const Sale &sale) { return sale.saleStatus() == SaleState::cancelled; },
         "Cancelamento pendente: contrato remoto não configurado."},
        {[](const Sale &sale) {
             // saleUploadRequest sends each item's product id as the backend's `product`, so a
             // single item with another kind of id holds back the whole list.
             return std::any_of(
                 sale.items().cbegin(), sale.items().cend(),
                 [](const SaleItem &item) { return !isValidUuid(item.productId()); });
         },
         "Produto sem identificador remoto válido; venda mantida pendente para conciliação."},
    };
    for (const auto &[breaks, message] : rules) {
        if (std::any_of(sales.cbegin(), sales.cend(), breaks))
            throw StateError(QString::fromUtf8(message));
    }
}

Json saleUploadRequest(const Sale &sale,
                       const std::function<QString(PaymentMethod)> &paymentMethodId)
{
    // The sale's own id goes out as `external_id`, so sending the same sale again repeats the same
    // value and lets the backend recognise it.
    Json body{{"external_id", utf8(sale.id())},
              {"status", 2},
              {"is_active", true},
              {"paid_value", sale.paidAmount()},
              {"change", sale.changeAmount()},
              {"discount_value", sale.discountValue()},
              {"notes", "Sincronizado via Pellacorda Desktop"}};
    // A customer id that is not a UUID is left out and the sale still goes; the customer's
    // document below does not depend on it.
    if (sale.customerId() && isValidUuid(*sale.customerId()))
        body["client"] = utf8(*sale.customerId());
    const QString document =
        BrazilianDocument::normalize(sale.customerDocument().value_or(QString()));
    if (!document.isEmpty())
        body[document.size() == 14 ? "cnpj_client" : "cpf_client"] = utf8(document);
    Json items = Json::array();
    for (const SaleItem &item : sale.items())
        items.push_back({{"product", utf8(item.productId())},
                         {"quantity", item.quantity()},
                         {"item_sale_price", item.unitPrice()}});
    body["items"] = std::move(items);
    Json payments = Json::array();
    for (const SalePayment &payment : sale.payments()) {
        const std::optional<QString> &stored = payment.paymentMethodId();
        // A stored id wins when it is a valid UUID; otherwise the callback supplies one for the
        // payment's method.
        payments.push_back(
            {{"value", payment.value()},
             {"payment_method",
              utf8(stored && isValidUuid(*stored) ? *stored : paymentMethodId(payment.method()))}});
    }
    // A sale without payment entries is sent as one cash payment of the full paid amount. With 50
    // paid and 8 change the value is 50, and the 8 stays in `change`.
    if (payments.empty())
        payments.push_back({{"value", sale.paidAmount()},
                            {"payment_method", utf8(paymentMethodId(PaymentMethod::cash))}});
    body["payments"] = std::move(payments);
    return body;
}

} // namespace pellacorda

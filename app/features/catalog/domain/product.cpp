/*
 * Builds, checks, copies and compares catalog products. Stored rows go through `fromFields`, where
 * a `RowReader` picks the first usable key for each field; remote JSON is first turned into a
 * variant map, has its fiscal aliases reduced to one canonical key each, and then takes the same
 * path. Both ways, and `copyWith` too, end in the constructor, which is the one place where the
 * amounts, id and name are checked. The alias table drives both the import and the list of
 * canonical keys, so its order and its key names matter to both.
 */
#include "features/catalog/domain/product.h"

#include "core/domain/errors.h"
#include "core/utils/decimal_text.h"
#include "core/utils/value_hash.h"
#include "core/utils/variant_values.h"
#include "features/catalog/domain/product_value_rules.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>

namespace pellacorda {
namespace {

using Keys = std::initializer_list<QString>;

// How the value of a fiscal key in a remote map must look.
enum class FiscalForm {
    percentage,      // a local decimal from 0 to 100
    optionalCstCode, // empty or 2 to 3 digits
    originDigit,     // one digit 0 to 8
    modalityDigit,   // one digit 0 to 3
    threeDigits,
    sixDigits,
    optionalEightDigits,
    optionalFourDigits,
};

// One row of the import table: where a fiscal value may come from, the key it ends up under and
// the check it must pass.
struct FiscalAlias
{
    QString key;         // canonical
    QStringList sources; // accepted keys, the first one that holds a value wins
    FiscalForm form;
};

const QList<FiscalAlias> &fiscalAliases()
{
    // The order of the rows is the order of `productFiscalKeys`. Within a row the order of the
    // sources is their priority, so `csosn_code` beats `cst`, which beats `icms_cst`. Each
    // canonical key is listed among its own sources, or a value sent under it would be ignored.
    static const QList<FiscalAlias> aliases = {
        {QStringLiteral("ncm"),
         {QStringLiteral("ncm"), QStringLiteral("ncm_code")},
         FiscalForm::optionalEightDigits},
        {QStringLiteral("cfop"),
         {QStringLiteral("cfop"), QStringLiteral("cfop_code")},
         FiscalForm::optionalFourDigits},
        {QStringLiteral("icms_cst"),
         {QStringLiteral("csosn_code"), QStringLiteral("cst"), QStringLiteral("icms_cst")},
         FiscalForm::optionalCstCode},
        {QStringLiteral("icms_origin"),
         {QStringLiteral("icms_origin"), QStringLiteral("icms_orig")},
         FiscalForm::originDigit},
        {QStringLiteral("icms_rate"),
         {QStringLiteral("icms_rate"), QStringLiteral("icms_aliq")},
         FiscalForm::percentage},
        {QStringLiteral("icms_reduction_bc"),
         {QStringLiteral("icms_reduction_bc")},
         FiscalForm::percentage},
        {QStringLiteral("icms_mod_bc"), {QStringLiteral("icms_mod_bc")}, FiscalForm::modalityDigit},
        {QStringLiteral("icms_base_percentage"),
         {QStringLiteral("icms_base_percentage")},
         FiscalForm::percentage},
        {QStringLiteral("icms_credit_rate"),
         {QStringLiteral("icms_credit_rate")},
         FiscalForm::percentage},
        {QStringLiteral("ibscbs_cst"), {QStringLiteral("ibscbs_cst")}, FiscalForm::threeDigits},
        {QStringLiteral("ibscbs_cclasstrib"),
         {QStringLiteral("ibscbs_cclasstrib")},
         FiscalForm::sixDigits},
        {QStringLiteral("cbs_rate"),
         {QStringLiteral("cbs_rate"), QStringLiteral("cbs_aliq")},
         FiscalForm::percentage},
        {QStringLiteral("ibs_rate"),
         {QStringLiteral("ibs_rate"), QStringLiteral("ibs_aliq")},
         FiscalForm::percentage},
    };
    return aliases;
}

// An empty text is not absent: it ends the search through the keys and keeps the fallback from
// being used.
bool isAbsent(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Tests the stored type and not whether it converts, since `QVariant` would readily turn a number
// into text.
bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

// The plain text of a value: numbers as they are written back, whole reals with ".0".
QString textOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return shortestRealText(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return value.toString();
    }
}

// A real from a number or from a text with a point or a comma; nothing when it does not parse.
std::optional<double> localDecimalOf(const QVariant &value)
{
    // Numbers skip the text path. For a text, "12,5" becomes "12.5" and parses, while "1.234,5"
    // becomes "1.234.5" and gives nothing, so thousands separators are not accepted. A text such
    // as "nan" or "inf" does parse, which is why callers that need a finite number test for it.
    if (isNumber(value))
        return value.toDouble();
    bool parsed = false;
    const double number =
        textOf(value).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&parsed);
    return parsed ? std::optional<double>(number) : std::nullopt;
}

// Names the accepted keys in an error message, as in "sellable_name ou name".
QString keyList(Keys keys)
{
    QStringList names(keys.begin(), keys.end());
    return names.join(QStringLiteral(" ou "));
}

// Reads the fields of a product from a row: each field takes the first of its keys that holds a
// value other than null.
class RowReader
{
public:
    // Keeps a reference to the lookup, so the reader must not outlive the function it is given.
    explicit RowReader(const Product::FieldLookup &valueOf) : m_valueOf(valueOf) {}

    QString requiredText(Keys keys) const { return checkedText(keys, firstPresent(keys, true)); }
    // The fallback covers absence only. A value of the wrong type still raises `FormatError` and
    // is not replaced.
    QString text(Keys keys, const QString &fallback) const
    {
        const QVariant value = firstPresent(keys, false);
        return isAbsent(value) ? fallback : checkedText(keys, value);
    }
    double requiredNumber(Keys keys) const { return checkedNumber(keys, firstPresent(keys, true)); }
    // Stricter than `localDecimal`: a text is refused here even if it could be parsed.
    double number(Keys keys, double fallback) const
    {
        const QVariant value = firstPresent(keys, false);
        return isAbsent(value) ? fallback : checkedNumber(keys, value);
    }
    // A value that does not parse reads as nothing and raises no error, unlike in `number`.
    std::optional<double> localDecimal(Keys keys) const
    {
        const QVariant value = firstPresent(keys, false);
        return isAbsent(value) ? std::nullopt : localDecimalOf(value);
    }
    // Accepts values that are not texts and converts them, so a code stored as the number 0 reads
    // as "0".
    std::optional<QString> anyText(Keys keys) const
    {
        const QVariant value = firstPresent(keys, false);
        return isAbsent(value) ? std::nullopt : std::optional<QString>(textOf(value));
    }
    // Stored flags are the integers 0 and 1.
    bool isOne(const QString &key) const
    {
        // A value that is absent or not a number counts as false and raises nothing.
        const QVariant value = m_valueOf(key);
        return isNumber(value) && value.toDouble() == 1;
    }
    bool isPresent(const QString &key) const { return !isAbsent(m_valueOf(key)); }

private:
    // Goes through the keys in the order given and stops at the first value, even one of the wrong
    // type: the type check comes afterwards, and a later key is not tried in its place.
    QVariant firstPresent(Keys keys, bool required) const
    {
        for (const QString &key : keys) {
            const QVariant value = m_valueOf(key);
            if (!isAbsent(value))
                return value;
        }
        if (required)
            throw FormatError(QStringLiteral("Produto sem o campo %1.").arg(keyList(keys)));
        // An invalid variant, which `isAbsent` recognises, tells the optional readers to use their
        // fallback.
        return {};
    }
    static QString checkedText(Keys keys, const QVariant &value)
    {
        if (!isText(value))
            throw FormatError(
                QStringLiteral("Campo %1 do produto deve ser texto.").arg(keyList(keys)));
        return value.toString();
    }
    static double checkedNumber(Keys keys, const QVariant &value)
    {
        if (!isNumber(value)) {
            throw FormatError(
                QStringLiteral("Campo %1 do produto deve ser numérico.").arg(keyList(keys)));
        }
        return value.toDouble();
    }

    const Product::FieldLookup &m_valueOf;
};

// Converts JSON recursively into the variant types that `RowReader` and the fiscal checks work on.
// Object keys end up sorted, as `QVariantMap` keeps them, so the order of the JSON is lost; the
// import looks values up by key and does not need it.
QVariant variantOf(const nlohmann::ordered_json &value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
        return value.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return QVariant::fromValue(value.get<qint64>());
    // Kept apart from the signed case because values above the `qint64` maximum fit only in
    // `quint64`.
    case nlohmann::json::value_t::number_unsigned:
        return QVariant::fromValue(value.get<quint64>());
    case nlohmann::json::value_t::number_float:
        return value.get<double>();
    case nlohmann::json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case nlohmann::json::value_t::array: {
        QVariantList list;
        for (const auto &element : value)
            list.append(variantOf(element));
        return list;
    }
    case nlohmann::json::value_t::object: {
        QVariantMap map;
        for (const auto &[key, element] : value.items())
            map.insert(QString::fromStdString(key), variantOf(element));
        return map;
    }
    // JSON null lands here and becomes an invalid variant, so an explicit null is treated like a
    // missing key.
    default:
        return {};
    }
}

// Returns a double for a percentage and a trimmed text for the other forms. That matters later:
// the NCM, CFOP and CST readers in `fromFields` accept only texts, so a code sent as a JSON number
// has to become text here.
QVariant checkedFiscalValue(const FiscalAlias &alias, const QVariant &value)
{
    if (alias.form == FiscalForm::percentage) {
        const std::optional<double> rate = localDecimalOf(value);
        // "18,5" gives 18.5, and both 0 and 100 are accepted. NaN needs the `isfinite` test,
        // because its comparisons with 0 and 100 are both false and would let it pass.
        if (!rate || !std::isfinite(*rate) || *rate < 0 || *rate > 100) {
            throw FormatError(QStringLiteral("Campo fiscal %1 deve ser percentual entre 0 e 100.")
                                  .arg(alias.key));
        }
        return *rate;
    }
    // The number 5102 becomes "5102" and can pass as a CFOP. Leading zeros are not restored: the
    // number 0 becomes "0", which is too short for a CST of 2 to 3 digits.
    const QString text = textOf(value).trimmed();
    bool valid = false;
    switch (alias.form) {
    case FiscalForm::optionalCstCode:
        valid = text.isEmpty() || isDigitCode(text, 2, 3);
        break;
    case FiscalForm::originDigit:
        // Comparing as text works because the length is fixed at one digit first; on its own, "10"
        // would sort before "8" and pass.
        valid = isDigitCode(text, 1, 1) && text <= QLatin1String("8");
        break;
    case FiscalForm::modalityDigit:
        valid = isDigitCode(text, 1, 1) && text <= QLatin1String("3");
        break;
    case FiscalForm::threeDigits:
        valid = isDigitCode(text, 3, 3);
        break;
    case FiscalForm::sixDigits:
        valid = isDigitCode(text, 6, 6);
        break;
    case FiscalForm::optionalEightDigits:
        valid = text.isEmpty() || isDigitCode(text, 8, 8);
        break;
    case FiscalForm::optionalFourDigits:
        valid = text.isEmpty() || isDigitCode(text, 4, 4);
        break;
    // Already returned above; listed so that the switch names every form.
    case FiscalForm::percentage:
        break;
    }
    if (!valid)
        throw FormatError(QStringLiteral("Campo fiscal %1 inválido.").arg(alias.key));
    return text;
}

// Keeps a missing key (nothing) apart from a key that holds an empty text.
std::optional<QString> optionalTextAt(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return isAbsent(value) ? std::nullopt : std::optional<QString>(value.toString());
}

} // namespace

const QStringList &productFiscalKeys()
{
    // Derived from the alias table once, on the first call, so a new row there shows up here by
    // itself.
    static const QStringList keys = [] {
        QStringList built;
        for (const FiscalAlias &alias : fiscalAliases())
            built.append(alias.key);
        return built;
    }();
    return keys;
}

// The checks run in a fixed order and the first failure is the one reported: id, name, prices,
// minimum stock, then quantities. A failure throws out of the constructor, so no product with
// refused values exists.
Product::Product(ProductFields fields) : m_fields(std::move(fields))
{
    // The finiteness test is there for infinity, which is >= 0; NaN would already fail the
    // comparison.
    const auto isValidAmount = [](double amount) { return std::isfinite(amount) && amount >= 0; };
    // Trimming is for the test only; the stored id keeps its spaces.
    if (m_fields.id.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("ERROR_PRODUCT_ID_EMPTY"));
    if (m_fields.name.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("ERROR_PRODUCT_NAME_EMPTY"));
    // A price that is not a finite number would spread into every total, receipt and report, so
    // it is refused like a negative one. Cost and wholesale prices may be negative, never NaN.
    if (!isValidAmount(m_fields.price) || !std::isfinite(m_fields.costPrice) ||
        (m_fields.wholesalePrice && !std::isfinite(*m_fields.wholesalePrice))) {
        // One code for the three prices, so a cost that is not finite is reported with it too.
        throw ArgumentError(QStringLiteral("ERROR_PRODUCT_PRICE_NEGATIVE"));
    }
    if (!isValidAmount(m_fields.stockMin))
        throw ArgumentError(QStringLiteral("ERROR_PRODUCT_STOCK_MIN_NEGATIVE"));
    // Likewise a balance or a wholesale minimum that is not a finite number, with the message a
    // quantity that is not a number gets everywhere else.
    if (!std::isfinite(m_fields.stock) ||
        (m_fields.wholesaleMinQuantity && !std::isfinite(*m_fields.wholesaleMinQuantity))) {
        throw FormatError(QStringLiteral("Informe uma quantidade numérica finita."));
    }
}

Product Product::fromMap(const QVariantMap &row)
{
    // The lambda refers to `row`, which is enough because the lookup is used only during this
    // call. A missing key gives an invalid variant, read as absent.
    return fromFields([&row](const QString &key) { return row.value(key); });
}

Product Product::fromFields(const FieldLookup &valueOf)
{
    const RowReader read(valueOf);
    // In each list the earlier key wins, so `sellable_price` hides `price` when both hold a value.
    // Braced initializers are evaluated in order, so a row with several bad fields reports the
    // first one in this order. An unreadable rate becomes 0 and an unreadable wholesale price
    // becomes nothing, while a text under `cost` raises an error. A row without `is_active` is
    // active, but one without `print_production_order` prints none. The imported set starts as
    // nothing, since rows are not read for it.
    return Product({
        .id = read.requiredText({QStringLiteral("id")}),
        .name = read.requiredText({QStringLiteral("sellable_name"), QStringLiteral("name")}),
        .barcode = read.text({QStringLiteral("sellable_barcode"), QStringLiteral("barcode")}, {}),
        .price = read.requiredNumber({QStringLiteral("sellable_price"), QStringLiteral("price")}),
        .unit =
            read.text({QStringLiteral("unit_name"), QStringLiteral("unit")}, QStringLiteral("UN")),
        .stock = read.number({QStringLiteral("stock_quantity"), QStringLiteral("stock")}, 0),
        .stockMin = read.number({QStringLiteral("stock_min")}, 0),
        .code = read.text({QStringLiteral("sellable_code"), QStringLiteral("code")}, {}),
        .costPrice = read.number({QStringLiteral("cost"), QStringLiteral("cost_price")}, 0),
        .wholesalePrice = read.localDecimal({QStringLiteral("wholesale_price")}),
        .wholesaleMinQuantity = read.localDecimal({QStringLiteral("wholesale_min_quantity")}),
        .category = read.text({QStringLiteral("brand"), QStringLiteral("category")},
                              QStringLiteral("Geral")),
        .ncm = read.text({QStringLiteral("ncm_code"), QStringLiteral("ncm")}, {}),
        .cfop = read.text({QStringLiteral("cfop_code"), QStringLiteral("cfop")}, {}),
        .icmsCst = read.text({QStringLiteral("csosn_code"), QStringLiteral("icms_cst")},
                             QStringLiteral("00")),
        .icmsAliq = read.localDecimal({QStringLiteral("icms_rate"), QStringLiteral("icms_aliq")})
                        .value_or(0),
        .cbsAliq =
            read.localDecimal({QStringLiteral("cbs_rate"), QStringLiteral("cbs_aliq")}).value_or(0),
        .ibsAliq =
            read.localDecimal({QStringLiteral("ibs_rate"), QStringLiteral("ibs_aliq")}).value_or(0),
        .icmsOrigin = read.anyText({QStringLiteral("icms_origin"), QStringLiteral("icms_orig")}),
        .icmsReductionBc = read.localDecimal({QStringLiteral("icms_reduction_bc")}),
        .icmsModBc = read.anyText({QStringLiteral("icms_mod_bc")}),
        .icmsBasePercentage = read.localDecimal({QStringLiteral("icms_base_percentage")}),
        .icmsCreditRate = read.localDecimal({QStringLiteral("icms_credit_rate")}),
        .ibscbsCst = read.anyText({QStringLiteral("ibscbs_cst")}),
        .ibscbsCclasstrib = read.anyText({QStringLiteral("ibscbs_cclasstrib")}),
        .importedFiscalFields = std::nullopt,
        .syncStatus = read.text({QStringLiteral("sync_status")}, QStringLiteral("synced")),
        .isActive =
            !read.isPresent(QStringLiteral("is_active")) || read.isOne(QStringLiteral("is_active")),
        .printProductionOrder = read.isOne(QStringLiteral("print_production_order")),
    });
}

// The steps depend on their order: aliases are resolved and checked in the map first, the
// classification pair is compared next, the CST default is settled, and only then is the product
// built and its imported set attached.
Product Product::fromRemoteMap(const nlohmann::ordered_json &remote)
{
    // Without this test another JSON type would turn into an empty map and fail later with a
    // message about a missing id.
    if (!remote.is_object())
        throw FormatError(QStringLiteral("Produto remoto deve ser um objeto JSON."));
    QVariantMap working = variantOf(remote).toMap();
    // An imported product never prints a kitchen ticket until the shop asks for one here.
    working.remove(QStringLiteral("print_production_order"));
    working.remove(QStringLiteral("printProductionOrder"));

    QSet<QString> imported;
    for (const FiscalAlias &alias : fiscalAliases()) {
        QVariant value;
        // Takes the first source that holds a value and skips nulls: with `cst` "00" and
        // `icms_cst` "20", and no `csosn_code`, the result is "00".
        for (const QString &source : alias.sources) {
            if (isAbsent(value))
                value = working.value(source);
        }
        // Removes every spelling, the canonical one included, before the checked value is put
        // back. Otherwise `fromFields`, which tries `csosn_code` before `icms_cst`, could pick up
        // the raw value instead of the checked one. It must come after the loop that reads the
        // sources.
        for (const QString &source : alias.sources)
            working.remove(source);
        // A field that was not sent stays out of both the map and the imported set.
        if (isAbsent(value))
            continue;
        // The check may throw, which ends the whole import of this product.
        working.insert(alias.key, checkedFiscalValue(alias, value));
        imported.insert(alias.key);
    }
    // Runs after the loop so that it sees the trimmed, checked texts under their canonical keys.
    validateIbscbsClassification(optionalTextAt(working, QStringLiteral("ibscbs_cclasstrib")),
                                 optionalTextAt(working, QStringLiteral("ibscbs_cst")));
    // Without a code from the backend the product has none, not the stored rows' default "00".
    if (isAbsent(working.value(QStringLiteral("icms_cst"))))
        working.insert(QStringLiteral("icms_cst"), QStringLiteral(""));

    Product product = fromMap(working);
    // Set even when empty, which marks the product as imported: `copyWith` extends a set that
    // exists but does not start one. A remote object with `ncm_code` and `icms_aliq` gets {"ncm",
    // "icms_rate"}.
    product.m_fields.importedFiscalFields = imported;
    return product;
}

// Works on a copy of the fields and leaves this product as it is, even when the result is refused.
Product Product::copyWith(const ProductChanges &changes) const
{
    ProductFields fields = m_fields;
    // For fields that always hold a value: an empty optional means no change, so there is no way
    // to clear them except by giving an empty or zero value.
    const auto keep = [](auto &field, const auto &change) {
        if (change)
            field = *change;
    };
    // For fields that may hold nothing, the change itself decides between keeping, replacing and
    // clearing.
    const auto clearable = [](auto &field, const auto &change) { field = change.applyTo(field); };
    keep(fields.name, changes.name);
    keep(fields.barcode, changes.barcode);
    keep(fields.price, changes.price);
    keep(fields.unit, changes.unit);
    keep(fields.stock, changes.stock);
    keep(fields.code, changes.code);
    keep(fields.costPrice, changes.costPrice);
    clearable(fields.wholesalePrice, changes.wholesalePrice);
    clearable(fields.wholesaleMinQuantity, changes.wholesaleMinQuantity);
    keep(fields.category, changes.category);
    keep(fields.ncm, changes.ncm);
    keep(fields.cfop, changes.cfop);
    keep(fields.icmsCst, changes.icmsCst);
    keep(fields.icmsAliq, changes.icmsAliq);
    keep(fields.cbsAliq, changes.cbsAliq);
    keep(fields.ibsAliq, changes.ibsAliq);
    clearable(fields.icmsOrigin, changes.icmsOrigin);
    clearable(fields.icmsReductionBc, changes.icmsReductionBc);
    clearable(fields.icmsModBc, changes.icmsModBc);
    clearable(fields.icmsBasePercentage, changes.icmsBasePercentage);
    clearable(fields.icmsCreditRate, changes.icmsCreditRate);
    clearable(fields.ibscbsCst, changes.ibscbsCst);
    clearable(fields.ibscbsCclasstrib, changes.ibscbsCclasstrib);
    keep(fields.syncStatus, changes.syncStatus);
    keep(fields.isActive, changes.isActive);
    keep(fields.printProductionOrder, changes.printProductionOrder);

    // A set given by the caller is taken as it is, and the fields changed in the same call are not
    // added to it. A product without a set stays without one.
    if (changes.importedFiscalFields.isGiven()) {
        clearable(fields.importedFiscalFields, changes.importedFiscalFields);
    } else if (fields.importedFiscalFields) {
        // A fiscal field set here now counts as the product's own data for the next import.
        const std::pair<bool, const char *> setHere[] = {
            {changes.ncm.has_value(), "ncm"},
            {changes.cfop.has_value(), "cfop"},
            {changes.icmsCst.has_value(), "icms_cst"},
            {changes.icmsAliq.has_value(), "icms_rate"},
            {changes.cbsAliq.has_value(), "cbs_rate"},
            {changes.ibsAliq.has_value(), "ibs_rate"},
            {changes.icmsOrigin.isGiven(), "icms_origin"},
            {changes.icmsReductionBc.isGiven(), "icms_reduction_bc"},
            {changes.icmsModBc.isGiven(), "icms_mod_bc"},
            {changes.icmsBasePercentage.isGiven(), "icms_base_percentage"},
            {changes.icmsCreditRate.isGiven(), "icms_credit_rate"},
            {changes.ibscbsCst.isGiven(), "ibscbs_cst"},
            {changes.ibscbsCclasstrib.isGiven(), "ibscbs_cclasstrib"},
        };
        // Giving a field counts even if its value stays the same, and clearing one counts as well,
        // since `isGiven` is what is tested. The names must match the canonical keys of the alias
        // table, so a new fiscal field needs an entry in both.
        for (const auto &[given, key] : setHere) {
            if (given)
                fields.importedFiscalFields->insert(QString::fromLatin1(key));
        }
    }
    // Goes through the constructor again, so a blank name or a negative price in the changes
    // throws here.
    return Product(std::move(fields));
}

QString Product::toString() const
{
    return QStringLiteral("Product(id: ") + m_fields.id + QStringLiteral(", name: ") +
           m_fields.name + QStringLiteral(", barcode: ") + m_fields.barcode +
           QStringLiteral(", price: ") + shortestRealText(m_fields.price) +
           QStringLiteral(", unit: ") + m_fields.unit + QStringLiteral(", stock: ") +
           shortestRealText(m_fields.stock) + QStringLiteral(", stockMin: ") +
           shortestRealText(m_fields.stockMin) + QStringLiteral(", syncStatus: ") +
           m_fields.syncStatus + QStringLiteral(", isActive: ") +
           (m_fields.isActive ? QStringLiteral("true") : QStringLiteral("false")) +
           QLatin1Char(')');
}

// Reals are compared exactly, with no tolerance, and an absent optional differs from one that
// holds 0. A field added to `ProductFields` is ignored here until it is listed.
bool operator==(const Product &a, const Product &b)
{
    const ProductFields &x = a.m_fields;
    const ProductFields &y = b.m_fields;
    return x.id == y.id && x.name == y.name && x.barcode == y.barcode && x.price == y.price &&
           x.wholesalePrice == y.wholesalePrice &&
           x.wholesaleMinQuantity == y.wholesaleMinQuantity && x.unit == y.unit &&
           x.stock == y.stock && x.stockMin == y.stockMin && x.ncm == y.ncm && x.cfop == y.cfop &&
           x.icmsCst == y.icmsCst && x.icmsAliq == y.icmsAliq && x.cbsAliq == y.cbsAliq &&
           x.ibsAliq == y.ibsAliq && x.icmsOrigin == y.icmsOrigin &&
           x.icmsReductionBc == y.icmsReductionBc && x.icmsModBc == y.icmsModBc &&
           x.icmsBasePercentage == y.icmsBasePercentage && x.icmsCreditRate == y.icmsCreditRate &&
           x.ibscbsCst == y.ibscbsCst && x.ibscbsCclasstrib == y.ibscbsCclasstrib &&
           x.syncStatus == y.syncStatus && x.isActive == y.isActive &&
           x.printProductionOrder == y.printProductionOrder;
}

// Each step passes the hash so far as the seed of the next, so all the values contribute and their
// order matters. Products that differ only in the wholesale pair share a hash and are told apart
// by `operator==`. The reverse is not allowed: hashing a field that equality ignores, such as the
// category, would give equal products different hashes and break lookups in `QHash` and `QSet`.
size_t qHash(const Product &product, size_t seed) noexcept
{
    size_t hash = qHashMulti(seed, product.id(), product.name(), product.barcode(), product.unit(),
                             product.ncm(), product.cfop(), product.icmsCst(), product.syncStatus(),
                             product.isActive(), product.printProductionOrder());
    // The reals that always hold a value; the optional ones follow below, one by one, because
    // their types differ.
    for (double real : {product.price(), product.stock(), product.stockMin(), product.icmsAliq(),
                        product.cbsAliq(), product.ibsAliq()}) {
        hash = hashOf(real, hash);
    }
    hash = hashOf(product.icmsOrigin(), hash);
    hash = hashOf(product.icmsReductionBc(), hash);
    hash = hashOf(product.icmsModBc(), hash);
    hash = hashOf(product.icmsBasePercentage(), hash);
    hash = hashOf(product.icmsCreditRate(), hash);
    hash = hashOf(product.ibscbsCst(), hash);
    return hashOf(product.ibscbsCclasstrib(), hash);
}

} // namespace pellacorda

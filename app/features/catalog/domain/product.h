#pragma once

#include "core/utils/field_change.h"
#include "features/catalog/domain/product_unit.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>

namespace pellacorda {

// Every field of a product, in declaration order, so a product is built with named arguments:
// `Product({.id = ..., .name = ..., ...})`. Callers give every field up to `category`, and
// `icmsCst`, `isActive` and `printProductionOrder`; the other fiscal fields and the sync state
// may be left out. Every member has an initializer so that leaving one out is not a warning.
// Money in reais, quantities in the product's unit, rates in percent (18 means 18 %).
struct ProductFields
{
    QString id{};
    QString name{};    // shown everywhere and printed
    QString barcode{}; // may be empty
    double price = 0;
    QString unit{};   // stored code, normally a ProductUnit code; not checked here
    double stock = 0; // may be negative
    double stockMin = 0;
    QString code{}; // the shop's own product code, may be empty
    double costPrice = 0;
    std::optional<double> wholesalePrice{};
    std::optional<double> wholesaleMinQuantity{};
    QString category{}; // "Geral" means no category
    QString ncm{};      // empty or 8 digits
    QString cfop{};     // empty or 4 digits
    QString icmsCst{};  // CST or CSOSN as the issuer's tax regime asks; may be empty
    double icmsAliq = 0;
    double cbsAliq = 0;
    double ibsAliq = 0;
    std::optional<QString> icmsOrigin{};
    std::optional<double> icmsReductionBc{};
    std::optional<QString> icmsModBc{};
    std::optional<double> icmsBasePercentage{};
    std::optional<double> icmsCreditRate{};
    std::optional<QString> ibscbsCst{};
    std::optional<QString> ibscbsCclasstrib{};
    // Canonical fiscal keys whose values came from the backend or an imported file; an import
    // keeps the stored value of every fiscal field outside this set.
    std::optional<QSet<QString>> importedFiscalFields{};
    QString syncStatus = QStringLiteral("synced"); // a ProductSyncStatus text
    bool isActive = false;
    bool printProductionOrder = false; // a sale of it prints a kitchen ticket
};

// What a copy changes. A plain optional left empty keeps the field; the fields that may hold
// nothing take a FieldChange, where `std::nullopt` clears them. The id and the minimum stock are
// never changed by a copy.
struct ProductChanges
{
    std::optional<QString> name{};
    std::optional<QString> barcode{};
    std::optional<double> price{};
    std::optional<QString> unit{};
    std::optional<double> stock{};
    std::optional<QString> code{};
    std::optional<double> costPrice{};
    FieldChange<double> wholesalePrice{};
    FieldChange<double> wholesaleMinQuantity{};
    std::optional<QString> category{};
    std::optional<QString> ncm{};
    std::optional<QString> cfop{};
    std::optional<QString> icmsCst{};
    std::optional<double> icmsAliq{};
    std::optional<double> cbsAliq{};
    std::optional<double> ibsAliq{};
    FieldChange<QString> icmsOrigin{};
    FieldChange<double> icmsReductionBc{};
    FieldChange<QString> icmsModBc{};
    FieldChange<double> icmsBasePercentage{};
    FieldChange<double> icmsCreditRate{};
    FieldChange<QString> ibscbsCst{};
    FieldChange<QString> ibscbsCclasstrib{};
    FieldChange<QSet<QString>> importedFiscalFields{};
    std::optional<QString> syncStatus{};
    std::optional<bool> isActive{};
    std::optional<bool> printProductionOrder{};
};

// The thirteen canonical fiscal keys, in their fixed order.
const QStringList &productFiscalKeys();

// A catalog product: an immutable value checked when it is made.
class Product
{
public:
    // Raises ArgumentError "ERROR_PRODUCT_ID_EMPTY" or "ERROR_PRODUCT_NAME_EMPTY" for a blank id or
    // name, "ERROR_PRODUCT_PRICE_NEGATIVE" for a price, cost or wholesale price that is negative
    // (the sale price) or not a finite number, "ERROR_PRODUCT_STOCK_MIN_NEGATIVE" likewise for the
    // minimum stock, FormatError "Informe uma quantidade numérica finita." for a stock or wholesale
    // minimum quantity that is not a finite number. Texts are kept as given.
    explicit Product(ProductFields fields);

    // A product from a stored row (`product` joined with its `sellable` cost) or a plain map.
    // A missing or mistyped id, name or price, or a number under a text key, raises FormatError.
    static Product fromMap(const QVariantMap &row);
    // The same reading from a source that gives the value under a key (an invalid value when
    // absent or null): a database row read in place, without building a map first.
    using FieldLookup = std::function<QVariant(const QString &key)>;
    static Product fromFields(const FieldLookup &valueOf);
    // A product from a backend or imported JSON object: fiscal keys are resolved from their
    // aliases and checked (FormatError), never asks for a kitchen ticket, and records which
    // fiscal fields it brought.
    static Product fromRemoteMap(const nlohmann::ordered_json &remote);

    // A copy with some fields changed, checked again. Unless the changes give the imported set,
    // a copy of an imported product adds the key of every fiscal field it sets.
    Product copyWith(const ProductChanges &changes) const;

    const QString &id() const { return m_fields.id; }
    const QString &name() const { return m_fields.name; }
    const QString &barcode() const { return m_fields.barcode; }
    double price() const { return m_fields.price; }
    const QString &unit() const { return m_fields.unit; }
    double stock() const { return m_fields.stock; }
    double stockMin() const { return m_fields.stockMin; }
    const QString &code() const { return m_fields.code; }
    double costPrice() const { return m_fields.costPrice; }
    const std::optional<double> &wholesalePrice() const { return m_fields.wholesalePrice; }
    const std::optional<double> &wholesaleMinQuantity() const
    {
        return m_fields.wholesaleMinQuantity;
    }
    const QString &category() const { return m_fields.category; }
    const QString &ncm() const { return m_fields.ncm; }
    const QString &cfop() const { return m_fields.cfop; }
    const QString &icmsCst() const { return m_fields.icmsCst; }
    double icmsAliq() const { return m_fields.icmsAliq; }
    double cbsAliq() const { return m_fields.cbsAliq; }
    double ibsAliq() const { return m_fields.ibsAliq; }
    const std::optional<QString> &icmsOrigin() const { return m_fields.icmsOrigin; }
    const std::optional<double> &icmsReductionBc() const { return m_fields.icmsReductionBc; }
    const std::optional<QString> &icmsModBc() const { return m_fields.icmsModBc; }
    const std::optional<double> &icmsBasePercentage() const { return m_fields.icmsBasePercentage; }
    const std::optional<double> &icmsCreditRate() const { return m_fields.icmsCreditRate; }
    const std::optional<QString> &ibscbsCst() const { return m_fields.ibscbsCst; }
    const std::optional<QString> &ibscbsCclasstrib() const { return m_fields.ibscbsCclasstrib; }
    const std::optional<QSet<QString>> &importedFiscalFields() const
    {
        return m_fields.importedFiscalFields;
    }
    const QString &syncStatus() const { return m_fields.syncStatus; }
    bool isActive() const { return m_fields.isActive; }
    bool printProductionOrder() const { return m_fields.printProductionOrder; }

    // The unit read from the stored code (an unknown code reads as UN).
    ProductUnit productUnit() const { return productUnitFromString(m_fields.unit); }
    // Whether quantities of it may have decimals (not for UN and PCT).
    bool isFractional() const { return productUnitIsFractional(productUnit()); }

    // "Product(id: …, name: …, barcode: …, price: 12.0, unit: …, stock: …, stockMin: …,
    // syncStatus: …, isActive: true)".
    QString toString() const;

    // By value over everything but the code, cost price, category and imported set: the cart
    // tells its lines apart by this.
    friend bool operator==(const Product &a, const Product &b);

private:
    ProductFields m_fields;
};

// Consistent with operator== (it leaves out the wholesale pair as well).
size_t qHash(const Product &product, size_t seed = 0) noexcept;

} // namespace pellacorda

#pragma once

#include <QString>

#include <array>

namespace pellacorda {

// Units a product is sold in. The product keeps the stored code text, so a code from elsewhere
// survives a round trip even when it is not one of these.
enum class ProductUnit { un, kg, g, l, m, pct };

inline constexpr std::array<ProductUnit, 6> allProductUnits = {ProductUnit::un, ProductUnit::kg,
                                                               ProductUnit::g,  ProductUnit::l,
                                                               ProductUnit::m,  ProductUnit::pct};

inline QString productUnitCode(ProductUnit unit)
{
    switch (unit) {
    case ProductUnit::un:
        return QStringLiteral("UN");
    case ProductUnit::kg:
        return QStringLiteral("KG");
    case ProductUnit::g:
        return QStringLiteral("G");
    case ProductUnit::l:
        return QStringLiteral("L");
    case ProductUnit::m:
        return QStringLiteral("M");
    case ProductUnit::pct:
        return QStringLiteral("PCT");
    }
    return QStringLiteral("UN");
}

// The unit whose code equals the text upper-cased; any other text (blanks are not trimmed) is UN.
inline ProductUnit productUnitFromString(const QString &text)
{
    const QString code = text.toUpper();
    for (ProductUnit unit : allProductUnits) {
        if (productUnitCode(unit) == code)
            return unit;
    }
    return ProductUnit::un;
}

// UN and PCT count whole pieces; the other units take up to three decimals.
inline bool productUnitIsFractional(ProductUnit unit)
{
    return unit != ProductUnit::un && unit != ProductUnit::pct;
}

} // namespace pellacorda

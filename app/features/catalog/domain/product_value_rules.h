#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace pellacorda {

class Product;

struct ProductQuantityOptions
{
    bool allowZero = false;
    bool allowNegative = false;
};

// Raises FormatError unless the quantity is finite, has the allowed sign, fits the thousandths
// that stock changes are kept in, names a known unit (trimmed, any case) and has no decimals for
// UN and PCT, at most three for the other units.
void validateProductQuantity(const QString &unit,
                             double quantity,
                             ProductQuantityOptions options = {});

// A typed quantity ("2", "0,5", ".25", "-1.125") checked by validateProductQuantity; raises
// FormatError for anything else ("5.", "1.234,5", four decimals).
double
parseProductQuantity(const QString &text, const QString &unit, ProductQuantityOptions options = {});

// The quantity in whole thousandths of its unit, the form stock changes are stored in; raises
// FormatError when it is not finite, too large or finer than a thousandth.
qint64 productQuantityMillis(double quantity);

// The shortest text of the quantity with a decimal point: 2 reads "2", 1.5 "1.5".
QString formatProductQuantity(double quantity);

// The message for a product code that is not 0 to 15 of A-Z, 0-9, "." and "-"; nothing when it is
// valid. A null code counts as empty.
std::optional<QString> validateProductCode(const QString &code);

// Order of the product table by code: products with a code first, all-digit codes before the
// others and in numeric order, then the codes as texts, then the ids. Negative, 0 or positive.
int compareProductCodes(const Product &a, const Product &b);

// The key searches compare: lower case, Latin accents folded to their base letter, combining
// marks removed, trimmed ("  Pão de AÇÚCAR " gives "pao de acucar").
QString normalizeProductSearch(const QString &text);
// What normalizeProductSearch makes of a unit below U+0180 in a text of such units, unit by unit:
// the unit lowered and folded, or none when the unit needs the whole text (İ).
std::optional<char16_t> foldedSearchUnit(char16_t unit);

// Raises FormatError when a given IBS/CBS CST is not in the table, a given classification is not
// 6 digits, or the classification does not begin with the CST. Absent values are not checked.
void validateIbscbsClassification(const std::optional<QString> &classification,
                                  const std::optional<QString> &cst);

// True when the text is between minLength and maxLength ASCII digits, as fiscal codes are written.
bool isDigitCode(QStringView text, qsizetype minLength, qsizetype maxLength);

} // namespace pellacorda

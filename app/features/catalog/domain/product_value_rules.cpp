/*
 * Checks, parses and orders the plain values of a product: quantities, codes, search text and the
 * IBS/CBS classification. Quantities are doubles that must sit on whole thousandths, so parsing
 * ends in the same validation that direct callers use, and the conversion to an integer repeats
 * the precision test. Search text is lowered and stripped of accents through two lookup tables
 * built on first use, the second from the first. Refused quantities and classifications raise
 * FormatError, while a refused product code is answered with a message.
 */
#include "features/catalog/domain/product_value_rules.h"

#include "core/domain/errors.h"
#include "core/utils/decimal_text.h"
#include "features/catalog/domain/product.h"
#include "features/catalog/domain/product_tax_rules.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pellacorda {
namespace {

// 2^53 - 1: beyond it a double no longer holds every whole number of thousandths.
constexpr double maxSafeInteger = 9007199254740991.0;
// Scaling a decimal can miss the whole number by a hair: 1.005 * 1000 gives 1004.9999999999999.
// The tolerance absorbs that error, yet 1.0005, which scales to 1000.5, is still refused.
constexpr double thousandthTolerance = 1e-7;

bool isWholeNumberOfThousandths(double scaled)
{
    return std::fabs(scaled - std::round(scaled)) <= thousandthTolerance;
}

// QChar::isDigit would also accept the digits of other scripts, which the codes and quantities
// here must not contain.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype countDigitsFrom(const QString &text, qsizetype from)
{
    qsizetype end = from;
    while (end < text.size() && isAsciiDigit(text.at(end)))
        ++end;
    return end - from;
}

// Every letter of the fold table, by base letter.
struct FoldRow
{
    char16_t base;
    const char16_t *letters;
};
// Only lower-case letters are listed, so text must be lowered before it is looked up here.
constexpr FoldRow foldTable[] = {
    {u'a', u"àáâãäåāăą"}, {u'c', u"çćĉċč"}, {u'd', u"ďđ"},        {u'e', u"èéêëēĕėęě"},
    {u'g', u"ĝğġģ"},      {u'h', u"ĥħ"},    {u'i', u"ìíîïĩīĭįı"}, {u'j', u"ĵ"},
    {u'k', u"ķ"},         {u'l', u"ĺļľŀł"}, {u'n', u"ñńņň"},      {u'o', u"òóôõöøōŏő"},
    {u'r', u"ŕŗř"},       {u's', u"śŝşš"},  {u't', u"ţťŧ"},       {u'u', u"ùúûüũūŭůűų"},
    {u'w', u"ŵ"},         {u'y', u"ýÿŷ"},   {u'z', u"źżž"},
};

// All folded letters lie below U+0180, so one array indexed by code unit answers the lookup.
constexpr char16_t foldLimit = 0x180;

// A zero entry means the unit has no fold, which is why callers test the entry before using it.
const std::array<char16_t, foldLimit> &foldLookup()
{
    static const std::array<char16_t, foldLimit> lookup = [] {
        std::array<char16_t, foldLimit> built{};
        for (const FoldRow &row : foldTable) {
            for (const char16_t *letter = row.letters; *letter; ++letter)
                built[*letter] = row.base;
        }
        return built;
    }();
    return lookup;
}

// Lowering and folding in one lookup for the units below the fold limit, each of which lowers to
// one unit but U+0130 (İ lowers to i and a combining dot): that one takes the full path.
constexpr char16_t needsFullPath = 0xFFFF;

const std::array<char16_t, foldLimit> &lowerFoldLookup()
{
    static const std::array<char16_t, foldLimit> lookup = [] {
        const std::array<char16_t, foldLimit> &fold = foldLookup();
        std::array<char16_t, foldLimit> built{};
        for (char16_t unit = 0; unit < foldLimit; ++unit) {
            const QString lowered = QString(QChar(unit)).toLower();
            const char16_t lower = lowered.size() == 1 ? lowered.at(0).unicode() : needsFullPath;
            // Ç lowers to ç and is stored as c; ß has no fold and stays itself. The limit test
            // comes first because needsFullPath lies far beyond the end of the array and must not
            // be used as an index.
            built[unit] = lower < foldLimit && fold[lower] ? fold[lower] : lower;
        }
        return built;
    }();
    return lookup;
}

// These are the Unicode blocks of combining marks. Dropping them makes a letter followed by a
// separate accent give the same key as the single accented letter.
bool isCombiningMark(char16_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F);
}

int sign(int comparison)
{
    return comparison < 0 ? -1 : (comparison > 0 ? 1 : 0);
}

// Two all-digit codes as unbounded integers: leading zeros do not count.
int compareDigitCodes(const QString &a, const QString &b)
{
    // Stops before the last digit, so "000" becomes "0" and not an empty text.
    const auto significant = [](const QString &digits) {
        qsizetype start = 0;
        while (start < digits.size() - 1 && digits.at(start) == QLatin1Char('0'))
            ++start;
        return QStringView(digits).mid(start);
    };
    const QStringView x = significant(a);
    const QStringView y = significant(b);
    // Without leading zeros the longer number is the larger, so 9 comes before 10. At equal length
    // the text order is the numeric order, and no conversion can overflow.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return sign(x.compare(y));
}

} // namespace

void validateProductQuantity(const QString &unit, double quantity, ProductQuantityOptions options)
{
    // Must come first: a NaN answers false to the sign and limit comparisons below and would slip
    // past them.
    if (!std::isfinite(quantity))
        throw FormatError(QStringLiteral("Informe uma quantidade numérica finita."));
    if ((quantity < 0 && !options.allowNegative) || (quantity == 0 && !options.allowZero)) {
        // When zero is allowed, only a negative quantity can reach this point, so the choice of
        // message needs no further test.
        throw FormatError(options.allowZero
                              ? QStringLiteral("A quantidade não pode ser negativa.")
                              : QStringLiteral("A quantidade deve ser maior que zero."));
    }
    const double scaled = quantity * 1000;
    if (std::fabs(scaled) > maxSafeInteger)
        throw FormatError(QStringLiteral("Quantidade excede o limite numérico suportado."));

    const QString code = unit.trimmed().toUpper();
    const auto known = std::find_if(allProductUnits.begin(), allProductUnits.end(),
                                    [&](ProductUnit u) { return productUnitCode(u) == code; });
    // An unknown unit is refused here, unlike in productUnitFromString, which would turn it into
    // UN and so apply the whole-piece rule to it.
    if (known == allProductUnits.end())
        throw FormatError(QStringLiteral("Unidade de medida inválida."));

    if (!productUnitIsFractional(*known)) {
        if (std::trunc(quantity) != quantity)
            throw FormatError(QStringLiteral("Este produto não aceita quantidades fracionadas."));
    } else if (!isWholeNumberOfThousandths(scaled)) {
        throw FormatError(QStringLiteral("Informe uma quantidade com até 3 casas decimais."));
    }
}

double
parseProductQuantity(const QString &text, const QString &unit, ProductQuantityOptions options)
{
    const QString trimmed = text.trimmed();
    // An optional "-", then digits with an optional separator and decimals, or a separator and
    // decimals alone.
    qsizetype at = trimmed.startsWith(QLatin1Char('-')) ? 1 : 0;
    // There is no digit grouping: "1.250" means 1.25, and "1.250,5" is refused because text
    // remains after the decimals. ",5" is accepted, but "5," and "-" are not.
    const qsizetype wholeDigits = countDigitsFrom(trimmed, at);
    at += wholeDigits;
    qsizetype decimals = 0;
    const bool hasSeparator = at < trimmed.size() && (trimmed.at(at) == QLatin1Char('.') ||
                                                      trimmed.at(at) == QLatin1Char(','));
    if (hasSeparator) {
        decimals = countDigitsFrom(trimmed, at + 1);
        at += 1 + decimals;
    }
    const bool wellFormed = at == trimmed.size() && (hasSeparator ? decimals > 0 : wholeDigits > 0);
    if (!wellFormed) {
        throw FormatError(
            QStringLiteral("Informe uma quantidade válida, usando ponto ou vírgula decimal."));
    }
    // Counts the digits as typed, so "1,0000" is refused although its value is whole.
    if (decimals > 3)
        throw FormatError(QStringLiteral("Informe uma quantidade com até 3 casas decimais."));

    bool parsed = false;
    const double quantity =
        QString(trimmed).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&parsed);
    if (!parsed)
        throw FormatError(QStringLiteral("Informe uma quantidade válida."));
    // The parser accepts a minus sign in any case; whether a negative or zero value is allowed is
    // decided here.
    validateProductQuantity(unit, quantity, options);
    return quantity;
}

qint64 productQuantityMillis(double quantity)
{
    const double scaled = quantity * 1000;
    if (!std::isfinite(scaled) || std::fabs(scaled) > maxSafeInteger ||
        !isWholeNumberOfThousandths(scaled)) {
        throw FormatError(QStringLiteral("Quantidade fora da precisão ou limite suportado."));
    }
    // Rounds rather than truncates, so 1.005 gives 1005 and not 1004.
    return std::llround(scaled);
}

QString formatProductQuantity(double quantity)
{
    return shortestDecimalText(quantity);
}

std::optional<QString> validateProductCode(const QString &code)
{
    // An empty code is valid. Lower-case letters are refused, not converted.
    const bool valid = code.size() <= 15 && std::all_of(code.begin(), code.end(), [](QChar c) {
                           return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                                  isAsciiDigit(c) || c == QLatin1Char('.') || c == QLatin1Char('-');
                       });
    if (valid)
        return std::nullopt;
    return QStringLiteral(
        "Use até 15 caracteres: letras maiúsculas sem acento, números, hífen e ponto.");
}

// Products without a code go last and all-digit codes come before mixed ones: 2, 10, A1, then
// blank. "07" and "7" are equal as numbers, so their text decides, and the id settles what is
// still tied.
int compareProductCodes(const Product &a, const Product &b)
{
    const QString codeA = a.code().trimmed().toUpper();
    const QString codeB = b.code().trimmed().toUpper();
    if (codeA.isEmpty() != codeB.isEmpty())
        return codeA.isEmpty() ? 1 : -1;
    if (!codeA.isEmpty()) {
        const bool digitsA = isDigitCode(codeA, 1, codeA.size());
        const bool digitsB = isDigitCode(codeB, 1, codeB.size());
        if (digitsA != digitsB)
            return digitsA ? -1 : 1;
        if (digitsA) {
            if (const int byNumber = compareDigitCodes(codeA, codeB))
                return byNumber;
        }
        if (const int byText = sign(codeA.compare(codeB)))
            return byText;
    }
    return sign(a.id().compare(b.id()));
}

std::optional<char16_t> foldedSearchUnit(char16_t unit)
{
    // The limit test guards the array access after it. An empty answer means the unit cannot be
    // folded on its own.
    if (unit >= foldLimit || lowerFoldLookup()[unit] == needsFullPath)
        return std::nullopt;
    return lowerFoldLookup()[unit];
}

// The two shortcuts must give the same key as the full path, or a word would be found or missed
// depending on its other characters. " Açúcar " becomes "acucar".
QString normalizeProductSearch(const QString &text)
{
    // Barcodes, codes and many names are plain ASCII, which folds to itself: no copy to make.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLower().trimmed();
    // Latin text, the rest of what a shop types, lowers and folds unit by unit.
    const std::array<char16_t, foldLimit> &lowerFold = lowerFoldLookup();
    if (std::all_of(text.begin(), text.end(), [&](QChar c) {
            return c.unicode() < foldLimit && lowerFold[c.unicode()] != needsFullPath;
        })) {
        QString key(text.size(), Qt::Uninitialized);
        std::transform(text.begin(), text.end(), key.begin(),
                       [&](QChar c) { return QChar(lowerFold[c.unicode()]); });
        return std::move(key).trimmed();
    }
    const std::array<char16_t, foldLimit> &fold = foldLookup();
    // Folded in place: no character grows.
    QString key = text.toLower();
    // The write position never passes the read position, since each unit read writes one unit or
    // none. data() is called first so that key has its own buffer before reading and writing share
    // it.
    QChar *out = key.data();
    for (const QChar *in = key.constData(), *end = in + key.size(); in != end; ++in) {
        const QChar c = *in;
        const char16_t unit = c.unicode();
        if (unit < 0x80) {
            *out++ = c;
        } else if (unit < foldLimit && fold[unit]) {
            *out++ = QChar(fold[unit]);
        } else if (!isCombiningMark(unit)) {
            *out++ = c;
        }
    }
    // Cuts off the leftover tail: "a" plus a separate accent is two units, of which one is kept.
    key.truncate(out - key.constData());
    return key.trimmed();
}

// Either value may be unset and is then not checked, whereas ProductTaxRules::validate requires
// both.
void validateIbscbsClassification(const std::optional<QString> &classification,
                                  const std::optional<QString> &cst)
{
    if (cst) {
        const QList<TaxCodeOption> &known = ProductTaxRules::ibscbsCstOptions();
        const bool listed = std::any_of(known.begin(), known.end(),
                                        [&](const TaxCodeOption &o) { return o.code == *cst; });
        if (!listed)
            throw FormatError(QStringLiteral("CST IBS/CBS inexistente na tabela cadastrada."));
    }
    if (classification && !isDigitCode(*classification, 6, 6))
        throw FormatError(QStringLiteral("cClassTrib deve conter 6 dígitos."));
    if (classification && cst && !classification->startsWith(*cst))
        throw FormatError(QStringLiteral("cClassTrib incompatível com o CST IBS/CBS."));
}

// The minimum length matters: with a minimum of 0 an empty text passes, as it has no character to
// fail the digit test.
bool isDigitCode(QStringView text, qsizetype minLength, qsizetype maxLength)
{
    return text.size() >= minLength && text.size() <= maxLength &&
           std::all_of(text.begin(), text.end(), isAsciiDigit);
}

} // namespace pellacorda

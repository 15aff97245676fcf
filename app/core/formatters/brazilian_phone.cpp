/*
 * Cleans, formats and validates phone numbers, Brazilian ones by their digit count and others by a
 * wider range. The international functions trim the text and hand numbers without a leading "+" to
 * the Brazilian rules where the caller asks for Brazil.
 */
#include "core/formatters/brazilian_phone.h"

#include <algorithm>

namespace pellacorda {
namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

qsizetype digitCount(const QString &text)
{
    return std::count_if(text.begin(), text.end(), isAsciiDigit);
}

// Digits, brackets, white space and "-", plus "+" where `plus` allows it.
bool holdsOnlyPhoneCharacters(const QString &text, bool plus)
{
    return std::all_of(text.begin(), text.end(), [plus](QChar c) {
        return isAsciiDigit(c) || c == u'(' || c == u')' || c == u'-' || c.isSpace() ||
               (plus && c == u'+');
    });
}

} // namespace

QString BrazilianPhone::normalize(const QString &text)
{
    QString digits;
    // The ASCII test drops digits of other scripts too, which `QChar::isDigit` would let through.
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits), isAsciiDigit);
    return digits;
}

QString BrazilianPhone::format(const QString &text)
{
    const QString digits = normalize(text);
    const qsizetype count = digits.size();
    if (count == 0)
        return QString();
    if (count == 1)
        return u'(' + digits;
    if (count == 2)
        return u'(' + digits + u')';
    // Mobile numbers (11 digits) have five digits before the dash, landlines four.
    const qsizetype split = count >= 11 ? 7 : 6;
    const QString areaCode = u'(' + digits.left(2) + QStringLiteral(") ");
    // `split` counts the two area-code digits. Ten digits split at 6, into four and four; the
    // eleventh moves the dash to 7, giving five and four. Up to the split no dash is shown, which
    // suits a number still being typed.
    if (count > split)
        return areaCode + digits.mid(2, split - 2) + u'-' + digits.mid(split);
    return areaCode + digits.mid(2);
}

bool BrazilianPhone::isValid(const QString &text)
{
    // Needed because counting digits alone would accept text with letters among them.
    if (!holdsOnlyPhoneCharacters(text, false))
        return false;
    const qsizetype count = digitCount(text);
    return count == 10 || count == 11;
}

bool InternationalPhone::isValid(const QString &text, bool brazil)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !holdsOnlyPhoneCharacters(trimmed, true))
        return false;
    if (trimmed.contains(u'+') && !trimmed.startsWith(u'+'))
        return false;
    // A leading "+" outranks the `brazil` flag, so a number with a country code is measured by the
    // international range below.
    if (!trimmed.startsWith(u'+') && brazil)
        return BrazilianPhone::isValid(trimmed);
    // The "+" is not counted; 15 digits is the longest number E.164 allows.
    const qsizetype count = digitCount(trimmed);
    return count >= 7 && count <= 15;
}

QString InternationalPhone::normalize(const QString &text, bool /*brazil*/)
{
    const QString trimmed = text.trimmed();
    const QString digits = BrazilianPhone::normalize(trimmed);
    // Extracting the digits removes the "+", so it is put back to keep the country code
    // recognizable.
    return trimmed.startsWith(u'+') ? u'+' + digits : digits;
}

QString InternationalPhone::format(const QString &text, bool brazil)
{
    const QString trimmed = text.trimmed();
    // International numbers come back as typed apart from the outer blanks, since the Brazilian
    // grouping does not fit them.
    if (trimmed.isEmpty() || trimmed.startsWith(u'+') || !brazil)
        return trimmed;
    return BrazilianPhone::format(trimmed);
}

} // namespace pellacorda

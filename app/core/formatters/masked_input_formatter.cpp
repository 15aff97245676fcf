/*
 * Strips an edit down to the characters the mask allows, lays the mask over them again and puts
 * the selection back by counting typed characters instead of offsets. The phone and document
 * formatters supply the mask's rules to this shared path. The phone one first cuts off a country
 * code and shifts the selection, then hands over to the base class.
 */
#include "core/formatters/masked_input_formatter.h"

#include "core/formatters/brazilian_document.h"
#include "core/formatters/brazilian_phone.h"

#include <algorithm>

namespace pellacorda {

MaskedInputFormatter::MaskedInputFormatter(Mask mask) : m_mask(std::move(mask)) {}

bool MaskedInputFormatter::isAllowed(QChar c) const
{
    return (c >= u'0' && c <= u'9') || (!m_mask.digitsOnly && c >= u'A' && c <= u'Z');
}

QString MaskedInputFormatter::clean(const QString &text) const
{
    QString result;
    // Upper-casing comes first so that small letters pass the A to Z test. Characters past the
    // maximum length are dropped from the end.
    for (const QChar c : text.toUpper()) {
        if (result.size() == m_mask.maximumLength)
            break;
        if (isAllowed(c))
            result += c;
    }
    return result;
}

// The inverse of counting typed characters before an offset: in "(11) 9" a count of 2 gives offset
// 3, just after the second 1. A count of 0 gives the very start, before any bracket.
int MaskedInputFormatter::positionAfterAllowed(const QString &formatted, int count) const
{
    if (count <= 0)
        return 0;
    int seen = 0;
    for (int i = 0; i < formatted.size(); ++i) {
        if (isAllowed(formatted[i]) && ++seen == count)
            return i + 1;
    }
    return static_cast<int>(formatted.size());
}

TextEditValue MaskedInputFormatter::formatEditUpdate(const TextEditValue &oldValue,
                                                     const TextEditValue &newValue) const
{
    QString typed = clean(newValue.text);
    // The first 12 places may hold letters; one in place 13 or 14 refuses the whole edit.
    if (m_mask.document && typed.size() > 12 &&
        std::any_of(typed.begin() + 12, typed.end(), [](QChar c) { return c.isLetter(); })) {
        return oldValue;
    }

    // Counts the typed characters before an offset, which stays meaningful when separators move. A
    // missing selection counts them all, so the caret lands at the end.
    const auto typedBefore = [&](int offset) {
        if (offset < 0)
            return static_cast<int>(typed.size());
        return static_cast<int>(clean(newValue.text.left(offset)).size());
    };
    int baseCount = typedBefore(newValue.selectionBase);
    int extentCount = typedBefore(newValue.selectionExtent);

    // One separator gone and every typed character still there: the user meant the typed
    // character beside it, before the caret for backspace, after it for delete.
    const bool removedSeparator = oldValue.isCollapsed() && newValue.isCollapsed() &&
                                  newValue.text.size() == oldValue.text.size() - 1 &&
                                  clean(oldValue.text) == typed;
    if (removedSeparator) {
        // Take "(11) 98765-4321" losing its "-". Backspace moves the caret from 11 to 10, with 7
        // digits before it, so index 6, the 5, goes. Delete leaves the caret at 10, so index 7,
        // the 4, goes.
        const bool backspace = newValue.selectionExtent < oldValue.selectionExtent;
        const int position = backspace ? baseCount - 1 : baseCount;
        // Backspace on the opening bracket gives -1, with no typed character to remove; the mask
        // then simply puts the bracket back.
        if (position >= 0 && position < typed.size()) {
            typed.remove(position, 1);
            baseCount = extentCount = position;
        }
    }

    const QString formatted = m_mask.format(typed);
    return {formatted, positionAfterAllowed(formatted, baseCount),
            positionAfterAllowed(formatted, extentCount)};
}

BrazilianPhoneInputFormatter::BrazilianPhoneInputFormatter()
    : MaskedInputFormatter({.digitsOnly = true,
                            .maximumLength = 11,
                            .format = &BrazilianPhone::format,
                            .document = false})
{
}

namespace {

// Where Brazil's country code in front of a number ends: after "+55", or after "55" followed by
// the 10 or 11 digits of a number with its area code; 0 when there is none.
int countryCodeEnd(const QString &text)
{
    // Only white space is skipped, so a masked number with area code 55, which starts with "(",
    // doesn't pass for one with a country code.
    const int start =
        int(std::find_if_not(text.begin(), text.end(), [](QChar c) { return c.isSpace(); }) -
            text.begin());
    const QStringView rest = QStringView(text).mid(start);
    if (rest.startsWith(u"+55"))
        return start + 3;
    const qsizetype digits = BrazilianPhone::normalize(text).size();
    // The digit count tells the country code from area code 55: "55987654321" has 11 digits and
    // keeps its 55.
    if (rest.startsWith(u"55") && (digits == 12 || digits == 13))
        return start + 2;
    return 0;
}

} // namespace

TextEditValue BrazilianPhoneInputFormatter::formatEditUpdate(const TextEditValue &oldValue,
                                                             const TextEditValue &newValue) const
{
    const int end = countryCodeEnd(newValue.text);
    if (end == 0)
        return MaskedInputFormatter::formatEditUpdate(oldValue, newValue);
    // Moves an offset into the shortened text: for "5511987654321" the caret goes from 13 to 11.
    // One inside the code goes to 0, and a negative one stays as it is.
    const auto shifted = [end](int offset) {
        return offset < 0 ? offset : std::max(0, offset - end);
    };
    return MaskedInputFormatter::formatEditUpdate(oldValue, {newValue.text.mid(end),
                                                             shifted(newValue.selectionBase),
                                                             shifted(newValue.selectionExtent)});
}

BrazilianDocumentInputFormatter::BrazilianDocumentInputFormatter(std::optional<bool> cnpj)
    : MaskedInputFormatter(
          {.digitsOnly = cnpj == false,
           .maximumLength = cnpj == false ? 11 : 14,
           .format = [cnpj](const QString &text) { return BrazilianDocument::format(text, cnpj); },
           .document = true})
{
}

} // namespace pellacorda

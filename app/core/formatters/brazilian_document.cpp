/*
 * Normalizes, formats and checks CPF and CNPJ numbers. The public functions first reduce their
 * input to the bare upper-case form, so masked and unmasked text are treated alike. Formatting
 * then cuts that form into groups, while validation tests its shape and, for a CNPJ, recomputes
 * both check digits.
 */
#include "core/formatters/brazilian_document.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <span>

namespace pellacorda {
namespace {

// One run of characters in the display form; a null separator marks the first group, which has
// nothing before it.
struct Group
{
    int length;
    QChar separatorBefore;
};

constexpr std::array<Group, 4> cpfGroups = {{{3, QChar()}, {3, u'.'}, {3, u'.'}, {2, u'-'}}};
constexpr std::array<Group, 5> cnpjGroups = {
    {{2, QChar()}, {3, u'.'}, {3, u'.'}, {4, u'/'}, {2, u'-'}}};

bool isUpperLetterOrDigit(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isCpf(const QString &normalized)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[0-9]{11}"));
    return pattern.match(normalized).hasMatch();
}

QString grouped(const QString &text, std::span<const Group> groups)
{
    QString result;
    int position = 0;
    for (const Group &group : groups) {
        // Stopping here keeps a separator from appearing before there is a character to follow it:
        // in CPF groups "123" stays "123" and "1234" becomes "123.4".
        if (position >= text.size())
            break;
        if (!group.separatorBefore.isNull())
            result += group.separatorBefore;
        result += text.mid(position, group.length);
        position += group.length;
    }
    // Characters beyond the last group are appended, so overlong input is not cut.
    return result + text.mid(position);
}

// Letters count as their character code minus 48 ("A" is 17), as the alphanumeric CNPJ defines.
QChar checkDigit(QStringView characters, std::span<const int> weights)
{
    int sum = 0;
    for (qsizetype i = 0; i < characters.size(); ++i)
        sum += (characters[i].unicode() - 48) * weights[i];
    // A sum of 102 leaves 3 and gives the digit 8. Remainders 0 and 1 give 0, because 11 minus
    // either would not fit in one digit.
    const int remainder = sum % 11;
    return QChar(u'0' + (remainder < 2 ? 0 : 11 - remainder));
}

} // namespace

QString BrazilianDocument::normalize(const QString &text)
{
    QString result;
    for (const QChar c : text.toUpper()) {
        if (c != u'.' && c != u'/' && c != u'-' && !c.isSpace())
            result += c;
    }
    return result;
}

QString BrazilianDocument::format(const QString &text, std::optional<bool> cnpj)
{
    const QString normalized = normalize(text);
    if (!std::all_of(normalized.begin(), normalized.end(), isUpperLetterOrDigit))
        return text;
    const bool hasLetter =
        std::any_of(normalized.begin(), normalized.end(), [](QChar c) { return c.isLetter(); });
    // Without a given kind, a twelfth character or any letter selects the CNPJ layout: "12A"
    // becomes "12.A", while eleven digits keep the CPF layout.
    const bool asCnpj = cnpj.value_or(normalized.size() > 11 || hasLetter);
    return asCnpj ? grouped(normalized, cnpjGroups) : grouped(normalized, cpfGroups);
}

bool BrazilianDocument::isValidCnpj(const QString &text)
{
    static const QRegularExpression shape(
        QRegularExpression::anchoredPattern(u"[A-Z0-9]{12}[0-9]{2}"));
    // Fourteen zeros would pass the arithmetic, since a sum of 0 gives the check digit 0, so
    // repeated digits are refused separately.
    static const QRegularExpression repeatedDigit(
        QRegularExpression::anchoredPattern(u"([0-9])\\1{13}"));
    static constexpr std::array<int, 13> weights = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};

    const QString normalized = normalize(text);
    if (!shape.match(normalized).hasMatch() || repeatedDigit.match(normalized).hasMatch())
        return false;
    const QStringView characters(normalized);
    // The shape test has ensured 14 characters, which keeps these indexes in range. The first
    // digit uses the last 12 weights; the second uses all 13 because it also covers the first
    // check digit.
    return checkDigit(characters.first(12), std::span(weights).subspan(1)) == characters[12] &&
           checkDigit(characters.first(13), weights) == characters[13];
}

bool BrazilianDocument::isValidDocument(const QString &text)
{
    return isCpf(normalize(text)) || isValidCnpj(text);
}

std::optional<QString>
BrazilianDocument::validationMessage(const QString &text, std::optional<bool> cnpj, bool required)
{
    const QString normalized = normalize(text);
    if (normalized.isEmpty()) {
        if (required)
            return QStringLiteral("Informe o documento.");
        return std::nullopt;
    }
    if (cnpj == true && !isValidCnpj(normalized))
        return QStringLiteral(
            "CNPJ inválido. Confira os 14 caracteres e os dígitos verificadores.");
    if (cnpj == false && !isCpf(normalized))
        return QStringLiteral("CPF deve conter 11 números.");
    if (!cnpj && !isValidDocument(normalized))
        return QStringLiteral("Informe um CPF com 11 números ou um CNPJ válido.");
    return std::nullopt;
}

} // namespace pellacorda

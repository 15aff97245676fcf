/*
 * Hides credentials, identifiers and personal data in text bound for the log by running a series
 * of patterns over it, each on the result of the one before. maskSensitiveText handles free text
 * in a fixed order, from whole web addresses through named secrets to bare personal data.
 * sanitizeEndpointForDisplay instead takes a parsed URL and decides by parameter name. The
 * replacements all go through replaceEach, and the patterns are static, so each is built once.
 */
#include "core/logging/log_masking.h"

#include "core/utils/unicode_text.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>
#include <functional>

namespace pellacorda::LogMasking {
namespace {

using Pattern = QRegularExpression;

QString replaceEach(const QString &original,
                    const Pattern &pattern,
                    const std::function<QString(const QRegularExpressionMatch &)> &replacement)
{
    // A lone surrogate would make every pattern silently match nothing, leaving the text unmasked.
    const QString text = withoutLoneSurrogates(original);
    // The result is assembled from the gaps between matches and the callback's text. Match offsets
    // belong to the cleaned copy, so the gaps must be taken from it and not from the original.
    // Replacement text is inserted literally; a backslash in it has no special meaning.
    QString result;
    qsizetype copiedUpTo = 0;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        result += QStringView(text).mid(copiedUpTo, match.capturedStart() - copiedUpTo);
        result += replacement(match);
        copiedUpTo = match.capturedEnd();
    }
    result += QStringView(text).mid(copiedUpTo);
    return result;
}

QString replaceAll(const QString &text, const Pattern &pattern, const QString &replacement)
{
    return replaceEach(text, pattern, [&](const auto &) { return replacement; });
}

const Pattern &webAddressHost()
{
    static const Pattern pattern(QStringLiteral(R"re(https?://[^\s/]+)re"));
    return pattern;
}

const Pattern &jsonStringMember()
{
    // The first group is the key. The inner alternatives step over escaped characters, so a \"
    // inside a key or value does not end the string early.
    static const Pattern pattern(
        QStringLiteral(R"re("((?:[^"\\]|\\.)*)"\s*:\s*"(?:[^"\\]|\\.)*")re"));
    return pattern;
}

bool namesSecret(const QString &key)
{
    static const QStringList secretWords = {
        QStringLiteral("token"),  QStringLiteral("password"),      QStringLiteral("senha"),
        QStringLiteral("secret"), QStringLiteral("authorization"), QStringLiteral("refresh")};
    // A secret word counts anywhere in the name and in either case, so "refreshToken" and
    // "client_secret" both match.
    const QString lower = key.toLower();
    return std::any_of(secretWords.begin(), secretWords.end(),
                       [&](const QString &word) { return lower.contains(word); });
}

bool isSensitiveJsonKey(const QString &key)
{
    // These names must match whole because as fragments they would hide too much: "access" is
    // masked and "access_level" is not, while "access_token" is caught by namesSecret.
    static const QStringList exactKeys = {
        QStringLiteral("password"), QStringLiteral("access"),      QStringLiteral("refresh"),
        QStringLiteral("token"),    QStringLiteral("cpf"),         QStringLiteral("email"),
        QStringLiteral("phone"),    QStringLiteral("phone_number")};
    return exactKeys.contains(key.toLower()) || namesSecret(key);
}

// "name=value" in free text: form bodies, queries and cookies repeated by error pages. The value
// runs up to the next separator of those forms, or the markup around it.
const Pattern &assignment()
{
    // The name may hold dots, percent signs and brackets, so nested or encoded form fields such as
    // "user[password]" are tested under their full name.
    static const Pattern pattern(
        QStringLiteral(R"re((?<![\w.%\[\]-])([\w.%\[\]-]+)=([^\s&;<>"']+))re"));
    return pattern;
}

const Pattern &bearerCredential()
{
    static const Pattern pattern(QStringLiteral(R"re(Bearer\s+[A-Za-z0-9\-_\.]+)re"),
                                 Pattern::CaseInsensitiveOption);
    return pattern;
}

const Pattern &uuid()
{
    static const Pattern pattern(QStringLiteral(
        "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
    return pattern;
}

// Personal data in free text. Each pattern stands alone as a word so that parts of longer numbers
// and identifiers are left as they are.
const Pattern &emailAddress()
{
    static const Pattern pattern(
        QStringLiteral(R"re([A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,})re"));
    return pattern;
}

const Pattern &cnpj()
{
    // Accepts the punctuated form, such as "12.345.678/0001-95", or 14 characters in a row of
    // which the last two are digits. Letters count only in upper case. The checks on both sides
    // keep a 15-digit number from being masked in part.
    static const Pattern pattern(QStringLiteral(
        R"re((?<![\w./-])(?:[A-Z0-9]{2}\.[A-Z0-9]{3}\.[A-Z0-9]{3}/[A-Z0-9]{4}-\d{2}|[A-Z0-9]{12}\d{2})(?![\w/-]))re"));
    return pattern;
}

const Pattern &cpf()
{
    static const Pattern pattern(
        QStringLiteral(R"re((?<![\w./-])(?:\d{3}\.\d{3}\.\d{3}-\d{2}|\d{11})(?![\w/-]))re"));
    return pattern;
}

const Pattern &phoneNumber()
{
    // With area code: "(11) 98765-4321", "11 3333-4444", "+55 11 98765-4321", "1133334444".
    static const Pattern pattern(QStringLiteral(
        R"re((?<![\w.+/-])(?:\+\d{1,3}\s?)?(?:\(\d{2}\)|\d{2})[\s-]?9?\d{4}[\s-]?\d{4}(?![\w/-]))re"));
    return pattern;
}

const Pattern &hostName()
{
    // A name counts as a host only if it ends in one of the listed endings, so "main.cpp" and
    // "1.2.3" stay readable while "api.loja.com.br" is replaced whole. The check for "@" in front
    // spares the domain of an e-mail address, which maskEmail keeps.
    static const Pattern pattern(
        QStringLiteral(
            R"re((?<![@\w.\-])(?:[A-Za-z0-9](?:[A-Za-z0-9\-]*[A-Za-z0-9])?\.)+)re"
            R"re((?:com|net|org|gov|edu|mil|int|info|biz|io|dev|app|cloud|online|site|)re"
            R"re(tech|br|local|localdomain|internal|lan)(?![\w\-]))re"),
        Pattern::CaseInsensitiveOption);
    return pattern;
}

QString maskPersonalData(QString text)
{
    const QString hidden = QStringLiteral("***");
    text = replaceAll(text, hostName(), hidden);
    text = replaceEach(text, emailAddress(),
                       [](const auto &match) { return maskEmail(match.captured(0)); });
    // A bare run of 11 digits such as "11987654321" fits both the cpf and the phone pattern; the
    // first takes it, and the result is the same.
    text = replaceAll(text, cnpj(), hidden);
    text = replaceAll(text, cpf(), hidden);
    return replaceAll(text, phoneNumber(), hidden);
}

} // namespace

QString maskUuid(const QString &text)
{
    const QString trimmed = text.trimmed();
    // With 8 characters or fewer the two ends would together show the whole value, so nothing of
    // it is kept. "123e4567-e89b-12d3-a456-426614174000" becomes "123e...4000".
    if (trimmed.size() <= 8)
        return QStringLiteral("***");
    return trimmed.left(4) + QStringLiteral("...") + trimmed.right(4);
}

QString maskUuidsInString(const QString &text)
{
    return replaceEach(text, uuid(), [](const auto &match) { return maskUuid(match.captured(0)); });
}

QString maskEmail(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('@'));
    if (parts.size() != 2)
        return QStringLiteral("***");
    const QString &local = parts.at(0);
    const QString maskedLocal =
        local.size() >= 3 ? local.left(2) + QStringLiteral("***") : QStringLiteral("***");
    return maskedLocal + QLatin1Char('@') + parts.at(1);
}

QString maskSensitiveText(const QString &text)
{
    QString masked = replaceAll(text, webAddressHost(), QString());
    masked = replaceEach(masked, jsonStringMember(), [](const auto &match) {
        const QString key = match.captured(1);
        // A masked member is written anew without the spaces around its colon; other members are
        // put back exactly as they were.
        return isSensitiveJsonKey(key) ? QStringLiteral("\"%1\":\"***\"").arg(key)
                                       : match.captured(0);
    });
    masked = replaceEach(masked, assignment(), [](const auto &match) {
        const QString key = match.captured(1);
        // "refresh_token=abc&page=2" becomes "refresh_token=***&page=2", since the value ends at
        // the separator.
        return namesSecret(key) ? key + QStringLiteral("=***") : match.captured(0);
    });
    masked = replaceAll(masked, bearerCredential(), QStringLiteral("Bearer ***"));
    masked = maskUuidsInString(masked);
    return maskPersonalData(masked);
}

QString sanitizeEndpointForDisplay(const QUrl &uri)
{
    // Only path and query are used, so the host never reaches the log line. An address without a
    // path is shown as "/".
    QString path = uri.path();
    if (path.isEmpty())
        path = QStringLiteral("/");
    const QString endpoint = maskUuidsInString(path);

    // One value per name, as a decoded query map keeps it: the name where it first appears, the
    // value it last had.
    QStringList names;
    QHash<QString, QString> values;
    for (const auto &[name, value] : QUrlQuery(uri).queryItems(QUrl::FullyDecoded)) {
        // "?", "?&" and "?=" carry no parameter.
        if (name.isEmpty())
            continue;
        // The list keeps the order that the hash does not: "a=1&b=2&a=3" is shown as "a=3&b=2".
        if (!values.contains(name))
            names.append(name);
        values.insert(name, value);
    }
    QStringList parameters;
    for (const QString &name : names) {
        const QString lower = name.toLower();
        const QString &value = values.value(name);
        QString shown;
        // Secret names are tested first, so "token_id" is hidden completely instead of showing its
        // ends. The "id" test matches anywhere in the name, and short values vanish through
        // maskUuid: "order_id=42" is shown as "order_id=***".
        if (lower.contains(QLatin1String("token")) || lower.contains(QLatin1String("password")) ||
            lower.contains(QLatin1String("secret")) || lower.contains(QLatin1String("key")))
            shown = QStringLiteral("***");
        else if (lower.contains(QLatin1String("branch_owner")) ||
                 lower.contains(QLatin1String("id")))
            shown = maskUuid(value);
        else
            shown = maskUuidsInString(value);
        parameters.append(name + QLatin1Char('=') + shown);
    }
    if (parameters.isEmpty())
        return endpoint;
    return endpoint + QLatin1Char('?') + parameters.join(QLatin1Char('&'));
}

QString truncateForLog(const QString &text)
{
    QString line = text;
    // Line breaks become spaces and the ends are trimmed before measuring, so outer blanks do not
    // use up the limit. A line of exactly 160 stays whole; at 161 it is cut and gets the dots.
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    line = line.trimmed();
    if (line.size() > 160)
        return leftWithoutSplitting(line, 160) + QStringLiteral("...");
    return line;
}

} // namespace pellacorda::LogMasking

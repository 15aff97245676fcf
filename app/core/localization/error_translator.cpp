#include "core/localization/error_translator.h"

#include "core/localization/app_localizations.h"

#include <algorithm>
#include <array>

namespace pellacorda {
namespace {

const QString invalidCredentialsCode = QStringLiteral("ERROR_AUTH_INVALID_CREDENTIALS");
const QString serverUnconfiguredCode = QStringLiteral("ERROR_SERVER_UNCONFIGURED");

// Searched in this order: a text holding two codes shows the earlier one's message.
const std::array<QString, 25> translatedCodes = {
    QStringLiteral("ERROR_BARCODE_ALREADY_EXISTS"),
    QStringLiteral("ERROR_PRODUCT_ID_EMPTY"),
    QStringLiteral("ERROR_PRODUCT_NAME_EMPTY"),
    QStringLiteral("ERROR_PRODUCT_PRICE_NEGATIVE"),
    QStringLiteral("ERROR_PRODUCT_STOCK_MIN_NEGATIVE"),
    QStringLiteral("ERROR_SALE_ID_EMPTY"),
    QStringLiteral("ERROR_SALE_OPERATOR_EMPTY"),
    QStringLiteral("ERROR_SALE_ITEMS_EMPTY"),
    QStringLiteral("ERROR_SALE_TOTAL_NEGATIVE"),
    QStringLiteral("ERROR_AUTH_NAME_INVALID"),
    QStringLiteral("ERROR_AUTH_EMAIL_INVALID"),
    QStringLiteral("ERROR_AUTH_PHONE_INVALID"),
    QStringLiteral("ERROR_AUTH_PASSWORD_INVALID"),
    QStringLiteral("ERROR_SYNC_FILE_FORMAT_INVALID"),
    QStringLiteral("ERROR_PDV_CART_EMPTY"),
    QStringLiteral("ERROR_SALE_PAID_INSUFFICIENT"),
    QStringLiteral("ERROR_AUTH_TOKEN_MISSING"),
    QStringLiteral("ERROR_SERVER_COMMUNICATION"),
    QStringLiteral("ERROR_TIMEOUT"),
    QStringLiteral("ERROR_CONNECTION"),
    QStringLiteral("ERROR_SESSION_EXPIRED"),
    QStringLiteral("ERROR_SYNC_FAILED"),
    QStringLiteral("ERROR_AUTH_REGISTER_FAILED"),
    serverUnconfiguredCode,
    QStringLiteral("SUCCESS_SYNC"),
};

// Lower-case words by which Qt's network layer and its TLS back ends name a failed handshake,
// together with the texts TLS libraries use for an untrusted certificate.
const std::array<QString, 8> tlsFailureWords = {
    QStringLiteral("handshake error"),
    QStringLiteral("certificate_verify_failed"),
    QStringLiteral("unable to get local issuer certificate"),
    QStringLiteral("sslhandshakefailederror"),
    QStringLiteral("ssl handshake failed"),
    QStringLiteral("tls initialization failed"),
    QStringLiteral("openssl"),
    QStringLiteral("schannel"),
};

// Lower-case words by which Qt's network layer names a failed socket, request or time-out.
const std::array<QString, 11> networkFailureWords = {
    QStringLiteral("failed host lookup"),
    QStringLiteral("connection refused"),
    QStringLiteral("network is unreachable"),
    QStringLiteral("connectionrefusederror"),
    QStringLiteral("remotehostclosederror"),
    QStringLiteral("hostnotfounderror"),
    QStringLiteral("timeouterror"),
    QStringLiteral("temporarynetworkfailureerror"),
    QStringLiteral("networksessionfailederror"),
    QStringLiteral("unknownnetworkerror"),
    QStringLiteral("socket operation timed out"),
};

template <std::size_t count>
bool namesAny(const QString &text, const std::array<QString, count> &words)
{
    const QString lower = text.toLower();
    return std::any_of(words.begin(), words.end(),
                       [&lower](const QString &word) { return lower.contains(word); });
}

bool isInvalidCredentials(const QString &text)
{
    return text.contains(invalidCredentialsCode) ||
           text.toLower().contains(QStringLiteral("senha incorret"));
}

// The position of the ")" that closes the "(" just before `from`, or -1. Brackets the message
// opens itself are skipped; when they do not balance, the last ")" is the wrapper's.
qsizetype closingParenthesis(const QString &text, qsizetype from)
{
    int depth = 1;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == u'(')
            ++depth;
        else if (text[i] == u')' && --depth == 0)
            return i;
    }
    const qsizetype last = text.lastIndexOf(u')');
    return last >= from ? last : -1;
}

// Drops the failure kinds' prefixes, and the wrapper an argument failure gets when it travels
// inside another failure, together with the one ")" that closes it.
QString cleaned(QString text)
{
    static const QString argumentWrapper = QStringLiteral("ArgumentError (Invalid argument(s): ");
    text.remove(QStringLiteral("Exception: "));
    for (qsizetype start = text.indexOf(argumentWrapper); start >= 0;
         start = text.indexOf(argumentWrapper, start)) {
        const qsizetype close = closingParenthesis(text, start + argumentWrapper.size());
        if (close >= 0)
            text.remove(close, 1);
        text.remove(start, argumentWrapper.size());
    }
    return text;
}

} // namespace

QString ErrorTranslator::translate(const AppLocalizations *texts, const QString &text)
{
    if (namesAny(text, tlsFailureWords)) {
        return QStringLiteral(
            "Não foi possível estabelecer uma conexão segura (HTTPS) com o servidor. Verifique a "
            "data/hora do computador, sua conexão com a internet ou se há antivírus/proxy "
            "bloqueando o acesso.");
    }
    if (namesAny(text, networkFailureWords)) {
        return QStringLiteral(
            "Sem conexão com a internet. Suas vendas estão salvas neste computador e serão "
            "sincronizadas automaticamente quando a conexão voltar.");
    }
    if (!texts) {
        if (isInvalidCredentials(text))
            return QStringLiteral("Email ou senha incorretos");
        if (text.contains(serverUnconfiguredCode))
            return QStringLiteral("Servidor de sincronização não configurado.");
        return cleaned(text);
    }
    if (isInvalidCredentials(text))
        return texts->text(invalidCredentialsCode);
    for (const QString &code : translatedCodes) {
        if (text.contains(code))
            return texts->text(code);
    }
    return texts->text(QStringLiteral("error_prefix")) + cleaned(text);
}

} // namespace pellacorda

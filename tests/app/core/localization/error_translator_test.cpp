/*
 * Checks how raw error texts become messages for the user. The tests follow the order in which a
 * text is judged: connection failures first, then known codes, and last the cleaning of whatever
 * is left. Most of them pass a table to one shared helper, which loads the language of each row,
 * or none, and compares the translated message. One test instead goes through a list of codes in
 * every supported language.
 */
#include "core/localization/error_translator.h"

#include "core/domain/errors.h"
#include "core/localization/app_localizations.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// Both connection messages are expected in Portuguese whatever language is active. They are
// compared in full, so the spaces at the ends of the joined pieces matter.
const QString secureConnectionMessage = QStringLiteral(
    "Não foi possível estabelecer uma conexão segura (HTTPS) com o servidor. Verifique a data/hora "
    "do computador, sua conexão com a internet ou se há antivírus/proxy bloqueando o acesso.");
const QString offlineMessage =
    QStringLiteral("Sem conexão com a internet. Suas vendas estão salvas neste computador e serão "
                   "sincronizadas automaticamente quando a conexão voltar.");

struct Row
{
    const char *name;
    QString language; // empty: no text set
    QString text;
    QString message;
};

// All rows are compared on the same line of this function, so the trace with the row's name is
// what tells which one failed.
void expectTranslations(const std::vector<Row> &rows)
{
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A language that is not empty must be a supported one, since load throws for others and
        // the remaining rows would not run.
        const AppLocalizations *texts =
            row.language.isEmpty() ? nullptr : &AppLocalizations::load(row.language);
        EXPECT_EQ(ErrorTranslator::translate(texts, row.text), row.message);
    }
}

TEST(ErrorTranslatorTest, ConnectionFailuresGiveFixedPortugueseMessages)
{
    // The rows with two signs in one text fix the order of the checks. A handshake failure inside
    // "ConnectionRefusedError" gives the secure connection message, so that test comes before the
    // one for the network. "ERROR_TIMEOUT (TimeoutError)" gives the offline message, so the
    // network comes before the codes; ERROR_TIMEOUT alone is translated as a code.
    expectTranslations({
        {"a refused certificate", QStringLiteral("en"),
         QStringLiteral("CERTIFICATE_VERIFY_FAILED: unable to get local issuer certificate"),
         secureConnectionMessage},
        {"a failed handshake inside a network failure", QStringLiteral("zh"),
         QStringLiteral("ConnectionRefusedError: SSL handshake failed"), secureConnectionMessage},
        {"Qt's name for a failed handshake", QString(),
         QStringLiteral("QNetworkReply::SslHandshakeFailedError"), secureConnectionMessage},
        {"a host that cannot be found", QStringLiteral("es"),
         QStringLiteral("Failed host lookup: 'api.example.com'"), offlineMessage},
        {"a time-out named by Qt wins over the time-out code", QStringLiteral("pt"),
         QStringLiteral("ERROR_TIMEOUT (TimeoutError)"), offlineMessage},
        {"a refused connection", QString(), QStringLiteral("Connection refused"), offlineMessage},
        {"an unreachable network", QStringLiteral("en"),
         QStringLiteral("Network is unreachable, errno = 101"), offlineMessage},
    });
}

TEST(ErrorTranslatorTest, KnownCodesInTheActiveLanguage)
{
    // Taken from a real ArgumentError, so the code is tried with the "Invalid argument(s): "
    // prefix that text() puts before it.
    const QString priceNegative =
        ArgumentError(QStringLiteral("ERROR_PRODUCT_PRICE_NEGATIVE")).text();
    // A code is found anywhere in the text, and its place there does not decide which one wins.
    // Credentials win although ERROR_SYNC_FAILED stands before them, and ERROR_SESSION_EXPIRED
    // wins over ERROR_SYNC_FAILED although it is written last. A code in lower case is not
    // recognised, so "error_timeout" is treated as an ordinary text and gets the prefix.
    expectTranslations({
        {"an argument failure in Portuguese", QStringLiteral("pt"), priceNegative,
         QStringLiteral("O preço do produto não pode ser negativo.")},
        {"the same in Chinese", QStringLiteral("zh"), priceNegative,
         QStringLiteral("产品价格不能为负。")},
        {"the same in English", QStringLiteral("en"), priceNegative,
         QStringLiteral("Product price cannot be negative.")},
        {"the same in Spanish", QStringLiteral("es"), priceNegative,
         QStringLiteral("El precio del producto no puede ser negativo.")},
        {"credentials first", QStringLiteral("es"),
         QStringLiteral("Exception: ERROR_SYNC_FAILED ERROR_AUTH_INVALID_CREDENTIALS"),
         QStringLiteral("Correo electrónico o contraseña incorrectos.")},
        {"a Portuguese password message counts as credentials", QStringLiteral("zh"),
         QStringLiteral("Exception: Senha incorreta"), QStringLiteral("电子邮件或密码不正确。")},
        {"the earlier code of the table wins", QStringLiteral("en"),
         QStringLiteral("ERROR_SYNC_FAILED after ERROR_SESSION_EXPIRED"),
         QStringLiteral("Session expired. Please log in again.")},
        {"the success code", QStringLiteral("pt"), QStringLiteral("SUCCESS_SYNC"),
         QStringLiteral("Sincronização concluída com sucesso.")},
        {"a code inside a longer text", QStringLiteral("zh"),
         QStringLiteral("Bad state: ERROR_PDV_CART_EMPTY (0 itens)"),
         QStringLiteral("购物车是空的。")},
        {"codes are matched in upper case only", QStringLiteral("en"),
         QStringLiteral("error_timeout"), QStringLiteral("Error: error_timeout")},
        {"an unconfigured server with a text set", QStringLiteral("es"),
         QStringLiteral("ERROR_SERVER_UNCONFIGURED"),
         QStringLiteral("Servidor no configurado o no autenticado.")},
    });
}

TEST(ErrorTranslatorTest, EveryCodeHasAMessageInEveryLanguage)
{
    // Written out by hand, so a new code is covered only once it is added here. Each code is also
    // the key of its message in the text sets.
    const QStringList codes = {
        QStringLiteral("ERROR_AUTH_INVALID_CREDENTIALS"),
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
        QStringLiteral("ERROR_SERVER_UNCONFIGURED"),
        QStringLiteral("SUCCESS_SYNC"),
    };
    for (const QString &language : AppLocalizations::supportedLanguages()) {
        const AppLocalizations &texts = AppLocalizations::load(language);
        for (const QString &code : codes) {
            SCOPED_TRACE((language + u' ' + code).toStdString());
            const QString message = ErrorTranslator::translate(&texts, code);
            EXPECT_EQ(message, texts.text(code));
            // The comparison above is not enough: a missing text reads as its own key, so both
            // sides could be the bare code and still agree. This line catches that case.
            EXPECT_NE(message, code);
        }
    }
}

TEST(ErrorTranslatorTest, OtherTextsComeBackCleanedWithTheLanguagesPrefix)
{
    // "Exception: " is removed and the prefix of the language added; the Chinese one ends in a
    // full-width colon with no space. An ArgumentError wrapper goes together with the bracket that
    // closes it, so "(R$)" and "(ver log)" survive in the longer row. In "lista (incompleta)" the
    // only closing bracket left is taken as the wrapper's, which gives "lista (incompleta".
    // Without a text set there is no prefix, and just credentials and the unconfigured server have
    // wording of their own.
    expectTranslations({
        {"a plain failure in Spanish keeps its own brackets", QStringLiteral("es"),
         GeneralError(QStringLiteral("Falha geral (código 7)")).text(),
         QStringLiteral("Error: Falha geral (código 7)")},
        {"Portuguese prefix", QStringLiteral("pt"), QStringLiteral("Exception: Falhou"),
         QStringLiteral("Erro: Falhou")},
        {"Chinese prefix", QStringLiteral("zh"), QStringLiteral("Falhou"),
         QStringLiteral("错误：Falhou")},
        {"an argument failure's own prefix stays", QStringLiteral("en"),
         ArgumentError(QStringLiteral("quantidade")).text(),
         QStringLiteral("Error: Invalid argument(s): quantidade")},
        {"a wrapped argument failure loses the wrapper and its closing bracket",
         QStringLiteral("en"),
         QStringLiteral("Exception: ArgumentError (Invalid argument(s): Preço (R$) inválido) em 2 "
                        "itens (ver log)"),
         QStringLiteral("Error: Preço (R$) inválido em 2 itens (ver log)")},
        {"a wrapper around a message with an open bracket", QStringLiteral("pt"),
         QStringLiteral("ArgumentError (Invalid argument(s): lista (incompleta)"),
         QStringLiteral("Erro: lista (incompleta")},
        {"without a text set: the cleaned text alone", QString(),
         QStringLiteral("Exception: Falha geral (código 7)"),
         QStringLiteral("Falha geral (código 7)")},
        {"without a text set: credentials have no full stop", QString(),
         QStringLiteral("Exception: ERROR_AUTH_INVALID_CREDENTIALS"),
         QStringLiteral("Email ou senha incorretos")},
        {"without a text set: an unconfigured server", QString(),
         QStringLiteral("ERROR_SERVER_UNCONFIGURED"),
         QStringLiteral("Servidor de sincronização não configurado.")},
        {"without a text set: other codes stay as they are", QString(),
         QStringLiteral("Exception: ERROR_TIMEOUT"), QStringLiteral("ERROR_TIMEOUT")},
    });
}

} // namespace
} // namespace pellacorda

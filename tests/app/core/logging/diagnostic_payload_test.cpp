/*
 * Checks that a diagnostic payload can be turned back into its text. The logger encodes a string
 * with the key the app configuration gives at that moment, and a reader from the test support
 * undoes it with a key passed in. The second test swaps the key through an environment variable.
 */
#include "core/logging/diagnostic_payload.h"

#include "core/config/app_config.h"
#include "core/logging/app_logger.h"
#include "support/diagnostic_payload_reader.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(DiagnosticPayloadTest, ReversingThePayloadGivesBackTheText)
{
    QString manyLines;
    for (int i = 0; i < 500; ++i)
        manyLines += QStringLiteral("[2026-03-04 05:06:07.089] [INFO] [APP] linha %1\n").arg(i);
    struct Row
    {
        const char *name;
        QString text;
    };
    const Row rows[] = {
        {"empty text", QString()},
        {"shorter than the key", QStringLiteral("v=1")},
        {"accents and symbols in UTF-8", QStringLiteral("Relatórios • Configurações 中文 ção")},
        {"many lines, the key repeating", manyLines},
    };
    const QByteArray key = AppConfig::diagnosticScramblingKey();
    // After the prefix just the URL-safe Base64 letters and padding may occur, so the payload
    // holds no spaces, line breaks, "+" or "/".
    const QRegularExpression alphabet(QStringLiteral("^KW1\\.[A-Za-z0-9_=-]*$"));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString payload = AppLogger::encodeDiagnosticPayload(row.text);
        EXPECT_TRUE(alphabet.match(payload).hasMatch()) << qPrintable(payload.left(80));
        EXPECT_EQ(fixtures::readDiagnosticPayload(payload, key), row.text);
        // Scrambled: the gzip magic must not show through.
        EXPECT_FALSE(
            QByteArray::fromBase64(payload.mid(4).toLatin1(), QByteArray::Base64UrlEncoding)
                .startsWith("\x1f\x8b"));
    }
}

TEST(DiagnosticPayloadTest, TheKeyIsASettingWithA25CharacterDefault)
{
    const QByteArray builtIn = AppConfig::diagnosticScramblingKey();
    EXPECT_EQ(builtIn.size(), 25);

    // The encoder takes no key argument, so the variable must be set while it runs. It is cleared
    // before the checks because it belongs to the whole process and would reach other tests.
    qputenv("PELLACORDA_DIAGNOSTIC_KEY", "outra-chave-de-suporte-25");
    const QByteArray overridden = AppConfig::diagnosticScramblingKey();
    const QString payload = AppLogger::encodeDiagnosticPayload(QStringLiteral("texto"));
    qunsetenv("PELLACORDA_DIAGNOSTIC_KEY");

    EXPECT_EQ(overridden, QByteArray("outra-chave-de-suporte-25"));
    EXPECT_EQ(fixtures::readDiagnosticPayload(payload, overridden), QStringLiteral("texto"));
    EXPECT_NE(fixtures::readDiagnosticPayload(payload, builtIn), QStringLiteral("texto"));
    // Getting the default back shows that the key is read anew on each call and not kept from the
    // first.
    EXPECT_EQ(AppConfig::diagnosticScramblingKey(), builtIn);
}

} // namespace
} // namespace pellacorda

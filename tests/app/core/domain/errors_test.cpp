/*
 * Throws errors of four kinds, catches them by their shared base PellacordaError and compares
 * three readings of the message: text(), what() and displayTextOf().
 */
#include "core/domain/errors.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(ErrorsTest, EachKindReadsWithItsPrefixAndScreensDropThePlainOne)
{
    struct Row
    {
        const char *name;
        std::function<void()> raise;
        QString text;
        QString display;
    };
    const std::vector<Row> rows = {
        {"argument", [] { throw ArgumentError(QStringLiteral("ERROR_X")); },
         QStringLiteral("Invalid argument(s): ERROR_X"),
         QStringLiteral("Invalid argument(s): ERROR_X")},
        {"state", [] { throw StateError(QStringLiteral("Aguarde.")); },
         QStringLiteral("Bad state: Aguarde."), QStringLiteral("Bad state: Aguarde.")},
        {"format", [] { throw FormatError(QStringLiteral("Código inválido")); },
         QStringLiteral("Código inválido"), QStringLiteral("Código inválido")},
        {"plain", [] { throw GeneralError(QStringLiteral("Falhou")); },
         QStringLiteral("Exception: Falhou"), QStringLiteral("Falhou")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.raise();
            // FAIL returns from the test function, so the rows after one that raises nothing do
            // not run.
            FAIL() << "nothing was raised";
        } catch (const PellacordaError &error) {
            // what() must carry the same text as UTF-8 bytes; the accents in Código inválido would
            // expose another encoding.
            EXPECT_EQ(error.text(), row.text);
            EXPECT_EQ(QString::fromUtf8(error.what()), row.text);
            // Screens lose the prefix "Exception: " but keep "Bad state: " and "Invalid
            // argument(s): ".
            EXPECT_EQ(displayTextOf(error), row.display);
        }
    }
}

} // namespace
} // namespace pellacorda

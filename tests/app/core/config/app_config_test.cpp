/*
 * Pins how the text of the signer setting becomes a list of certificate thumbprints.
 */
#include "core/config/app_config.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(AppConfigTest, TheSignerSettingKeepsOnlyWholeThumbprints)
{
    const QString first(64, u'a');
    const QString second = QStringLiteral("0123456789abcdef").repeated(4);
    // Repeating alone would join two copies as EF01, without a colon between the bytes.
    const QString colons = QStringLiteral("01:23:45:67:89:AB:CD:EF")
                               .repeated(4)
                               .replace(QStringLiteral("EF01"), QStringLiteral("EF:01"));
    // The text splits at semicolons and commas. The colon form comes back equal to second, in
    // lower case without colons, while the 63-character piece, the empty one and the 65-character
    // one drop out.
    EXPECT_EQ(AppConfig::signerThumbprintsFrom(first + QStringLiteral(" ; ") + colons +
                                               QStringLiteral(",") + second.left(63) +
                                               QStringLiteral(";;") + second + u'0'),
              QStringList({first, second}));
    // The build's placeholder names no certificate: such a build trusts no installer.
    EXPECT_TRUE(AppConfig::installerSignerThumbprints().isEmpty());
}

} // namespace
} // namespace pellacorda

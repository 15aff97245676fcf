/*
 * Checks that the Poppins files shipped as resources are registered, serve each weight used, and
 * are chosen when a preferred family is missing. ThemeFonts::load() has to run before any lookup,
 * because QFontInfo reports the font that was really matched, and that depends on the families
 * known by then.
 */
#include "core/theme/theme_fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(ThemeFontsTest, ShippedFacesLoadFromTheResources)
{
    // Some faces also bring a family of their own ("Poppins Medium"); all belong to "Poppins".
    const QStringList families = ThemeFonts::load();
    EXPECT_TRUE(families.contains(QStringLiteral("Poppins"))) << qPrintable(families.join(u','));

    struct Row
    {
        const char *file;
        int weight;
    };
    const Row rows[] = {
        {"Poppins-Regular.ttf", QFont::Normal},
        {"Poppins-Medium.ttf", QFont::Medium},
        {"Poppins-SemiBold.ttf", QFont::DemiBold},
        {"Poppins-Bold.ttf", QFont::Bold},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/assets/fonts/") + QLatin1String(row.file)));
        // Each weight in use is drawn by its own face, not synthesised from another.
        const QFontInfo info(ThemeFonts::font({QStringLiteral("Poppins")}, 13, row.weight));
        // QFontInfo describes the resolved font, not the request, so a silent substitution shows
        // up here as another family or weight.
        EXPECT_EQ(info.family(), QStringLiteral("Poppins"));
        EXPECT_EQ(int(info.weight()), row.weight);
        EXPECT_TRUE(info.exactMatch());
    }

    // The licence text must travel with the fonts; ASSERT stops here if it cannot be opened, as
    // there would be nothing to read.
    QFile licence(QStringLiteral(":/assets/fonts/OFL.txt"));
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    const QByteArray text = licence.readAll();
    EXPECT_TRUE(text.contains("The Poppins Project Authors"));
    EXPECT_TRUE(text.contains("SIL OPEN FONT LICENSE Version 1.1"));
}

TEST(ThemeFontsTest, FamiliesFallBackInOrder)
{
    // Loads the fonts here too, so this test also passes when run on its own.
    ThemeFonts::load();
    struct Row
    {
        const char *name;
        QStringList families;
        QString chosen;
    };
    // The second row lists Poppins ahead of another real family, which proves that order decides.
    // In the third nothing is known, and the last name comes back unchanged instead of an empty
    // string.
    const Row rows[] = {
        {"the display family is not to be had, so Poppins", ThemeFonts::displayFamilies(),
         QStringLiteral("Poppins")},
        {"the first known family wins",
         {QStringLiteral("No Such Family"), QStringLiteral("Poppins"),
          QStringLiteral("DejaVu Sans")},
         QStringLiteral("Poppins")},
        {"none known: the last one",
         {QStringLiteral("Nope One"), QStringLiteral("Nope Two")},
         QStringLiteral("Nope Two")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ThemeFonts::firstAvailable(row.families), row.chosen);
    }
    const QFont display = ThemeFonts::font(ThemeFonts::displayFamilies(), 22, QFont::Bold, 0.5);
    // The requested family list is resolved by QFontInfo, while size and spacing are read from the
    // QFont as they were set.
    EXPECT_EQ(QFontInfo(display).family(), QStringLiteral("Poppins"));
    EXPECT_EQ(display.pixelSize(), 22);
    EXPECT_EQ(display.letterSpacing(), 0.5);
}

} // namespace
} // namespace pellacorda

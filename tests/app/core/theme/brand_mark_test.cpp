/*
 * Draws the brand widgets off screen and checks their sizes, labels, image paths and pixels
 * against tables of expected values. rendered() turns a widget that was not shown into an image
 * with a transparent ground; drawnArea() then reduces that image to a rectangle and mainColourOf()
 * to one colour. Alpha is what separates the mark from its background, so both depend on the
 * widget's own background staying out of the picture. The expected pixels come from the image
 * files in the resources, so the test program needs those linked in.
 */
#include "core/theme/pellacorda_logo.h"
#include "core/theme/pellacorda_symbol.h"

#include <QFile>
#include <QImage>
#include <QMap>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pellacorda {
namespace {

QImage rendered(QWidget &mark)
{
    QImage image(mark.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and without this fill the alpha checks below would
    // read noise.
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out DrawWindowBackground, which would otherwise fill the
    // box and make every pixel count as drawn.
    mark.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The colour most of the fully drawn pixels have.
QRgb mainColourOf(const QImage &image)
{
    QMap<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Smoothed edges are partly transparent and come in many shades, so only full alpha is
            // counted.
            if (qAlpha(pixel) == 255)
                ++counts[pixel];
        }
    }
    // Stays 0, fully transparent black, when no pixel is opaque. On a tie the smaller colour value
    // wins, because QMap iterates in key order and the comparison is strict.
    QRgb main = 0;
    int best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best) {
            best = it.value();
            main = it.key();
        }
    }
    return main;
}

// The part of the image that is drawn on.
QRect drawnArea(const QImage &image)
{
    // A default QRect is null and adds nothing to a union, so a blank image gives an empty area.
    // Pixels at (3, 4) and (10, 6) give a rectangle 8 wide and 3 high.
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

TEST(BrandMarkTest, MarksTakeTheirSizes)
{
    struct Row
    {
        const char *name;
        // A factory lets rows hold different widget types and builds each mark only when its row
        // runs.
        std::function<std::unique_ptr<BrandMark>()> make;
        // The drawn size may be fractional while the widget takes whole pixels: a logo 48 high is
        // 83.905282 wide in a box of 84.
        QSizeF markSize;
        QSize widgetSize;
        QString label;
    };
    const QString logo = QStringLiteral("Pellacorda");
    const QString symbol = QStringLiteral("Símbolo Pellacorda");
    const Row rows[] = {
        {"a logo asked at 20 is drawn 45 high",
         [] { return std::make_unique<PellacordaLogo>(20); },
         {78.661202, 45},
         {79, 45},
         logo},
        {"a logo at the smallest height",
         [] { return std::make_unique<PellacordaLogo>(45); },
         {78.661202, 45},
         {79, 45},
         logo},
        {"the sidebar logo",
         [] { return std::make_unique<PellacordaLogo>(48, PellacordaBrandVariant::onDarkBlue); },
         {83.905282, 48},
         {84, 48},
         logo},
        {"the login logo",
         [] { return std::make_unique<PellacordaLogo>(84, PellacordaBrandVariant::onDarkBlue); },
         {146.834244, 84},
         {147, 84},
         logo},
        {"a symbol asked at 10 is drawn 20 by 20",
         [] { return std::make_unique<PellacordaSymbol>(10); },
         {20, 20},
         {20, 20},
         symbol},
        {"the collapsed sidebar symbol",
         [] { return std::make_unique<PellacordaSymbol>(32); },
         {32, 32},
         {32, 32},
         symbol},
        {"the login background symbol",
         [] { return std::make_unique<PellacordaSymbol>(420); },
         {420, 420},
         {420, 420},
         symbol},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<BrandMark> mark = row.make();
        // The width follows from the logo's proportions and is written here to six decimals, so it
        // gets a tolerance; the height must match exactly.
        EXPECT_NEAR(mark->markSize().width(), row.markSize.width(), 1e-4);
        EXPECT_EQ(mark->markSize().height(), row.markSize.height());
        EXPECT_EQ(mark->size(), row.widgetSize);
        EXPECT_EQ(mark->minimumSize(), mark->maximumSize()) << "the box does not stretch";
        EXPECT_EQ(mark->accessibleName(), row.label);

        // The image fills most of its box along one side at least and never leaves it.
        const QRect drawn = drawnArea(rendered(*mark));
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_TRUE(QRect(QPoint(0, 0), row.widgetSize).contains(drawn));
        // For the symbol at 32 the larger side of the drawing must be at least 26 pixels, since 25
        // / 32 is below 0.8.
        EXPECT_GE(
            std::max(drawn.width() / row.markSize.width(), drawn.height() / row.markSize.height()),
            0.8);
    }
}

TEST(BrandMarkTest, EachVariantDrawsItsOwnLogo)
{
    struct Row
    {
        PellacordaBrandVariant variant;
        const char *image;
        QRgb colour; // of the wordmark, the largest part of the logo
    };
    // Two variants, principal and onWhite, share one image file, so the file name alone does not
    // identify a row.
    const Row rows[] = {
        {PellacordaBrandVariant::principal, "logo_pellacorda", 0xFF0A2B82},
        {PellacordaBrandVariant::onDarkBlue, "logo_fundo_marinho", 0xFFFFFFFF},
        {PellacordaBrandVariant::onBlue, "logo_fundo_azul", 0xFFFFFFFF},
        {PellacordaBrandVariant::onYellow, "logo_fundo_amarelo", 0xFF0A2B82},
        {PellacordaBrandVariant::onWhite, "logo_pellacorda", 0xFF0A2B82},
        {PellacordaBrandVariant::monochromePositive, "logo_preto", 0xFF000000},
        {PellacordaBrandVariant::monochromeNegative, "logo_branco", 0xFFFFFFFF},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.image);
        PellacordaLogo logo(84, row.variant);
        EXPECT_EQ(logo.variant(), row.variant);
        EXPECT_EQ(logo.imagePath(),
                  QStringLiteral(":/assets/images/%1.svg").arg(QLatin1String(row.image)));
        EXPECT_TRUE(QFile::exists(logo.imagePath()));
        // The row colours are written as 0xAARRGGBB with full alpha, the only kind of pixel
        // mainColourOf() counts.
        EXPECT_EQ(mainColourOf(rendered(logo)), row.colour);
    }
}

TEST(BrandMarkTest, EverySymbolVariantDrawsTheWhiteSymbol)
{
    PellacordaSymbol white(64);
    const QImage expected = rendered(white);
    // Proves that the reference picture really is white; otherwise two blank images would also
    // compare equal below.
    EXPECT_EQ(mainColourOf(expected), 0xFFFFFFFFu);
    for (PellacordaBrandVariant variant :
         {PellacordaBrandVariant::principal, PellacordaBrandVariant::onYellow,
          PellacordaBrandVariant::monochromePositive}) {
        SCOPED_TRACE(int(variant));
        PellacordaSymbol symbol(64, variant);
        EXPECT_EQ(symbol.variant(), variant);
        // QImage equality compares size and content, so one differing pixel fails the variant.
        EXPECT_EQ(rendered(symbol), expected);
    }
}

} // namespace
} // namespace pellacorda

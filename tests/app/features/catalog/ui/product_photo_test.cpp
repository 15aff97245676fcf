/*
 * Renders the photo widget once under the light theme and once under the dark one, and checks that
 * its select button offers something to press and fits inside the widget. An icon is judged by its
 * pixels rather than by its presence, because one painted in the page colour would exist and still
 * be invisible. The theme is application-wide state, so each pass applies it before building the
 * widget.
 */
#include "features/catalog/ui/product_photo.h"

#include "core/config/preferences_store.h"
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "features/catalog/infrastructure/company_logo_store.h"
#include "features/catalog/infrastructure/product_photo_store.h"
#include "support/preference_files.h"
#include "support/screenshots.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace pellacorda {
namespace {

// The opaque pixels of the button's icon that stand out from the page: none for a missing icon
// or one drawn in the page's own colour.
int visibleIconPixels(const QToolButton &button)
{
    const QImage icon = button.icon().pixmap(button.iconSize()).toImage();
    const QColor page = button.palette().color(QPalette::Window);
    int visible = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QColor pixel = icon.pixelColor(x, y);
            // The three channel differences add up to 0 to 765. On a white page a grey of 200
            // gives 165 and counts, while a grey of 210 gives 135 and does not.
            const int contrast = qAbs(pixel.red() - page.red()) +
                                 qAbs(pixel.green() - page.green()) +
                                 qAbs(pixel.blue() - page.blue());
            visible += pixel.alpha() > 128 && contrast > 150 ? 1 : 0;
        }
    }
    return visible;
}

// The button that picks a product's photo shows something to press in either theme.
TEST(ProductPhotoTest, TheSelectButtonShowsItsIconInBothThemes)
{
    fixtures::PreferenceFiles files;
    PreferencesStore preferences{files.newPath()};
    QTemporaryDir folder;
    // The last callback holds a reference to the temporary folder, so the folder is declared first
    // and outlives both stores.
    CompanyLogoStore images(
        preferences, [] { return std::optional<QString>(); },
        [](const QByteArray &) { return true; }, [&folder] { return folder.path(); });
    ProductPhotoStore photos(images);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ApplicationTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
        ProductPhoto photo(photos, {QStringLiteral("u1"), QStringLiteral("ana@loja.com"), {}},
                           QStringLiteral("p1"), true);
        photo.resize(160, 130);
        photo.show();
        // Runs the event loop so that pending show and layout events are handled before the
        // geometry is read.
        QTest::qWait(10);
        auto *select = photo.findChild<QToolButton *>(QStringLiteral("product_photo_select"));
        ASSERT_NE(select, nullptr);
        EXPECT_TRUE(!select->text().isEmpty() || visibleIconPixels(*select) > 10);
        EXPECT_TRUE(photo.rect().contains(select->geometry())) << select->width();
        EXPECT_TRUE(fixtures::saveScreenshot(
            photo, QStringLiteral("product-photo-%1.png").arg(dark ? "dark" : "light")));
    }
    ApplicationTheme::apply(AppTheme::lightTheme());
}

} // namespace
} // namespace pellacorda

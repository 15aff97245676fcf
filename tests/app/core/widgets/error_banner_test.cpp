#include "core/widgets/error_banner.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// The strip is tinted by the theme's error colour, not left on the page's background.
TEST(ErrorBannerTest, ShowsItsMessageOnAStripTintedByTheErrorColour)
{
    ErrorBanner banner;
    banner.resize(300, 60);
    banner.showMessage(QStringLiteral("Falhou"));
    banner.setMaximumHeight(QWIDGETSIZE_MAX);
    QApplication::processEvents();
    ASSERT_EQ(banner.message(), QStringLiteral("Falhou"));

    const QColor inside = banner.grab().toImage().pixelColor(150, 5);
    EXPECT_GT(inside.red(), inside.blue()) << inside.name().toStdString();
    EXPECT_NE(inside, banner.palette().window().color()) << inside.name().toStdString();
}

} // namespace
} // namespace pellacorda

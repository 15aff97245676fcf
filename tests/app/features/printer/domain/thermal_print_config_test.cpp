/*
 * Checks the measurements derived from a paper width: page size and margins in points for the PDF,
 * and the calibration in printer dots. The tests also fix the order of the calibration entries,
 * the refusal of other widths and the rounding of millimetres to dots.
 */
#include "features/printer/domain/thermal_print_config.h"

#include "support/failure_of.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(ThermalPrintConfigTest, GeometryOfEachPaperWidth)
{
    struct Row
    {
        int width;
        NativeCalibration calibration;
        double pageWidth;
        // Empty for the rolls, which have no fixed page height.
        std::optional<double> pageHeight;
        double side;
        double top;
        double bottom;
        double finalFeed;
    };
    // Points are millimetres times 72 / 25.4, so 58 mm gives 164.41. The dot area is the paper
    // less both dot margins: 58 - 2 * 3 = 52 mm is 416 dots. On A4 the two sets part: the page has
    // margins of 24 points and no final feed, while the calibration keeps 32 and 144 dots.
    const Row rows[] = {
        {58, {24, 416, 32, 144}, 164.41, std::nullopt, 8.50, 11.34, 0, 51.02},
        {80, {32, 575, 32, 144}, 226.77, std::nullopt, 11.34, 11.34, 0, 51.02},
        {210, {32, 1614, 32, 144}, 595.28, 841.89, 24, 24, 24, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.width);
        const ThermalPrintConfig config(row.width);
        const NativeCalibration calibration = config.nativeCalibration();
        EXPECT_EQ(calibration.entries(), row.calibration.entries());
        EXPECT_NEAR(config.pageFormat().width, row.pageWidth, 0.005);
        EXPECT_EQ(config.pageFormat().height.has_value(), row.pageHeight.has_value());
        if (row.pageHeight) {
            EXPECT_NEAR(*config.pageFormat().height, *row.pageHeight, 0.005);
        }
        EXPECT_NEAR(config.sideMargin(), row.side, 0.005);
        EXPECT_NEAR(config.margins().left(), row.side, 0.005);
        EXPECT_NEAR(config.margins().right(), row.side, 0.005);
        EXPECT_NEAR(config.margins().top(), row.top, 0.005);
        EXPECT_NEAR(config.margins().bottom(), row.bottom, 0.005);
        EXPECT_NEAR(config.finalFeed(), row.finalFeed, 0.005);
        // The tolerance is wider because the expected width is itself built from rounded figures.
        EXPECT_NEAR(config.contentWidth(), row.pageWidth - 2 * row.side, 0.01);
    }
}

TEST(ThermalPrintConfigTest, CalibrationKeysComeInTheHostsOrder)
{
    const auto entries = ThermalPrintConfig(80).nativeCalibration().entries();
    EXPECT_STREQ(entries[0].first, "marginDots");
    EXPECT_STREQ(entries[1].first, "areaDots");
    EXPECT_STREQ(entries[2].first, "topFeedDots");
    EXPECT_STREQ(entries[3].first, "finalFeedDots");
}

TEST(ThermalPrintConfigTest, OtherWidthsAreRefusedByName)
{
    for (int width : {100, 0, 57, 297}) {
        SCOPED_TRACE(width);
        // The braces matter: with parentheses this statement would declare a variable named width
        // and never pass the value on.
        const QString failure = failureOf([&] { ThermalPrintConfig{width}; });
        EXPECT_TRUE(failure.startsWith(QStringLiteral("ArgumentError: paperWidthMm")))
            << failure.toStdString();
        EXPECT_TRUE(failure.contains(QString::number(width))) << failure.toStdString();
    }
}

// The two values pin the rounding from both sides: cutting the fraction would give 23 for the
// first, and rounding up would give 576 for the second.
TEST(ThermalPrintConfigTest, DotsRoundToTheNearestDot)
{
    EXPECT_EQ(ThermalPrintConfig::dots(3), 24);   // 23.98
    EXPECT_EQ(ThermalPrintConfig::dots(72), 575); // 575.43
}

} // namespace
} // namespace pellacorda

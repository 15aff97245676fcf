/*
 * Derives margins, feeds and page sizes from one paper width, in printer dots for direct printing
 * and in points for PDF pages. The constructor rejects other widths, so the methods can rely on
 * 58, 80 or 210 without checking again.
 */
#include "features/printer/domain/thermal_print_config.h"

#include "core/domain/errors.h"

#include <cmath>

namespace pellacorda {
namespace {

constexpr double millimetresPerInch = 25.4;
constexpr double pointsPerInch = 72.0;
constexpr double topFeedMillimetres = 4.0;
constexpr double finalFeedMillimetres = 18.0;
constexpr double a4Width = 595.28;
constexpr double a4Height = 841.89;
constexpr double a4Margin = 24.0;

double points(double millimetres)
{
    return millimetres * pointsPerInch / millimetresPerInch;
}

} // namespace

ThermalPrintConfig::ThermalPrintConfig(int paperWidthMm) : m_paperWidthMm(paperWidthMm)
{
    if (paperWidthMm != 58 && paperWidthMm != 80 && paperWidthMm != 210) {
        throw ArgumentError(
            QStringLiteral("paperWidthMm inválido: %1 (use 58, 80 ou 210).").arg(paperWidthMm));
    }
}

int ThermalPrintConfig::dots(double millimetres)
{
    return int(std::lround(millimetres * dotsPerInch / millimetresPerInch));
}

NativeCalibration ThermalPrintConfig::nativeCalibration() const
{
    const double margin = marginMillimetres();
    // Both side margins come off the paper width. For 58 mm this gives 24, 416, 32 and 144 dots;
    // for 80 mm it gives 32, 575, 32 and 144.
    return {dots(margin), dots(m_paperWidthMm - 2 * margin), dots(topFeedMillimetres),
            dots(finalFeedMillimetres)};
}

ThermalPageFormat ThermalPrintConfig::pageFormat() const
{
    if (isA4())
        return {a4Width, a4Height};
    return {points(m_paperWidthMm), std::nullopt};
}

double ThermalPrintConfig::sideMargin() const
{
    return isA4() ? a4Margin : points(marginMillimetres());
}

QMarginsF ThermalPrintConfig::margins() const
{
    if (isA4())
        return {a4Margin, a4Margin, a4Margin, a4Margin};
    const double side = sideMargin();
    // A roll has no bottom margin here because finalFeed() gives that space separately; adding it
    // in both places would lengthen the page.
    return {side, points(topFeedMillimetres), side, 0};
}

double ThermalPrintConfig::finalFeed() const
{
    return isA4() ? 0 : points(finalFeedMillimetres);
}

} // namespace pellacorda

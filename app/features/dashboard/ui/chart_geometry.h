#pragma once

#include "features/dashboard/domain/dashboard_data.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace pellacorda::ChartGeometry {

// The plot area inside a canvas, never narrower or lower than one pixel.
struct PlotFrame
{
    qreal left = 0;
    qreal top = 0;
    qreal width = 1;  // PW
    qreal height = 1; // PH

    qreal bottom() const { return top + height; } // y0
    // The height at which `value` stands on a scale topped by `scaleTop`.
    qreal yOf(qreal value, qreal scaleTop) const { return bottom() - value / scaleTop * height; }
};
PlotFrame plotFrame(QSizeF canvas, qreal left, qreal top, qreal right, qreal bottom);

// Insets of the two painted charts.
inline constexpr qreal dailyLeft = 58, dailyTop = 16, dailyRight = 16, dailyBottom = 28;
inline constexpr qreal peakLeft = 54, peakTop = 16, peakRight = 12, peakBottom = 28;

// The top of the daily scale: 1.2, 2, 3, 5, 8 or 10 times the power of ten at or below `value`,
// the first not below it; 100 for nothing above zero.
double niceCeiling(double value);
double dailyScaleTop(const QList<DailySalesPoint> &points);
double peakScaleTop(const QList<HourlySalesBucket> &buckets);

// Where point `index` of `count` stands across the plot.
qreal dailyPointX(const PlotFrame &frame, int index, int count);
// The indices of the points whose day is written under the axis, thinned to fit.
QList<int> dailyLabelIndices(qreal plotWidth, int count);
// The point under a pointer at `x`: the nearest, the first or last beyond the plot's ends.
std::optional<int> dailyHoverIndex(qreal x, qreal canvasWidth, int count);

// The hours shown: 07 to 22, widened to every hour that had sales.
QList<HourlySalesBucket> visibleBuckets(const QList<HourlySalesBucket> &buckets);
qreal barSlot(const PlotFrame &frame, int count);
qreal barWidth(qreal slot);
// The bar's height: at least 4 for takings above zero, 2 for none.
qreal barHeight(double value, double scaleTop, qreal plotHeight);
// The hours whose label is written, thinned to fit.
bool isHourLabelled(int index, int count, qreal slot);
// The bar under a pointer at `x`; none beside the plot.
std::optional<int> peakHoverIndex(qreal x, qreal canvasWidth, int count);

// A label's left edge: centred on `centre`, kept between `minLeft` and `maxRight - width`
// (the left bound wins on a canvas too narrow for both).
qreal clampedLabelLeft(qreal centre, qreal width, qreal minLeft, qreal maxRight);
// A tooltip's left edge for an item at `x`.
qreal tooltipLeft(qreal x, qreal canvasWidth);

// The ring: the slice under `position` on a donut square of side `side`; a position off the
// ring clears the choice, a position on the ring where no slice lies keeps `current`.
std::optional<int> ringSelection(QPointF position,
                                 qreal side,
                                 const QList<PaymentBreakdownSlice> &slices,
                                 std::optional<int> current);
// How much of a product bar's track is filled: the share of the largest measure, at least 4 %.
double productBarFraction(double measure, double largest);

} // namespace pellacorda::ChartGeometry

/*
 * Turns sales figures and canvas sizes into pixel positions for the charts, and pointer positions
 * back into indices. No state is kept: a caller takes a frame from plotFrame and a scale top from
 * the data, then hands them to the position helpers. The hover functions rebuild the plot's width
 * from the canvas and the fixed insets, so hits match the drawing only if the frame was laid out
 * with the same insets.
 */
#include "features/dashboard/ui/chart_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellacorda::ChartGeometry {

PlotFrame plotFrame(QSizeF canvas, qreal left, qreal top, qreal right, qreal bottom)
{
    return {left, top, std::max(canvas.width() - left - right, 1.0),
            std::max(canvas.height() - top - bottom, 1.0)};
}

// For 340 the base is 100 and n is 3.4; the first candidate not below it is 5, so the result is
// 500. Above 8 the preset step of 10 stands: 900 gives 1000.
double niceCeiling(double value)
{
    if (value <= 0)
        return 100;
    const double base = std::pow(10.0, std::floor(std::log(value) / std::log(10.0)));
    const double n = value / base;
    double step = 10;
    for (const double candidate : {1.2, 2.0, 3.0, 5.0, 8.0}) {
        if (n <= candidate) {
            step = candidate;
            break;
        }
    }
    return step * base;
}

double dailyScaleTop(const QList<DailySalesPoint> &points)
{
    double largest = 0;
    for (const DailySalesPoint &point : points)
        largest = std::max(largest, point.value);
    // With no day above zero, 100 goes in and comes out as 120, so callers can divide by the
    // result.
    return niceCeiling(largest <= 0 ? 100 : largest);
}

double peakScaleTop(const QList<HourlySalesBucket> &buckets)
{
    double largest = 0;
    for (const HourlySalesBucket &bucket : buckets)
        largest = std::max(largest, bucket.value);
    return largest <= 0 ? 100 : largest * 1.15;
}

qreal dailyPointX(const PlotFrame &frame, int index, int count)
{
    if (count == 1)
        return frame.left + frame.width / 2;
    return frame.left + qreal(index) / qreal(count - 1) * frame.width;
}

QList<int> dailyLabelIndices(qreal plotWidth, int count)
{
    // A label gets 38 pixels. On 400 pixels with 31 days there are 10 slots and the step is 4;
    // index 28 is dropped because it lies 2 before the last, under 0.6 * 4 = 2.4, which leaves 0,
    // 4 and so on to 24, then 30.
    const int labelSlots = int(std::floor(plotWidth / 38));
    const int step = std::max(int(std::ceil(double(count) / std::max(labelSlots, 2))), 1);
    QList<int> indices;
    for (int i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        const bool candidate = i == 0 || last || i % step == 0;
        if (candidate && (last || count - 1 - i >= 0.6 * step))
            indices.append(i);
    }
    return indices;
}

std::optional<int> dailyHoverIndex(qreal x, qreal canvasWidth, int count)
{
    if (count <= 0)
        return std::nullopt;
    if (count == 1)
        return 0;
    const qreal plotWidth = std::max(canvasWidth - dailyLeft - dailyRight, 1.0);
    const qreal rel = std::clamp(x - dailyLeft, 0.0, plotWidth);
    // Adding a half before the floor rounds to the nearest point, since the first and last points
    // sit on the plot's ends: 1.4 gives 1, 1.5 gives 2.
    const int index = int(std::floor(rel / plotWidth * (count - 1) + 0.5));
    return std::clamp(index, 0, count - 1);
}

QList<HourlySalesBucket> visibleBuckets(const QList<HourlySalesBucket> &buckets)
{
    int first = 7;
    int last = 22;
    for (const HourlySalesBucket &bucket : buckets) {
        if (bucket.value > 0 || bucket.salesCount > 0) {
            first = std::min(first, bucket.hour);
            last = std::max(last, bucket.hour);
        }
    }
    QList<HourlySalesBucket> visible;
    for (const HourlySalesBucket &bucket : buckets) {
        if (bucket.hour >= first && bucket.hour <= last)
            visible.append(bucket);
    }
    return visible;
}

qreal barSlot(const PlotFrame &frame, int count)
{
    return count > 0 ? frame.width / count : frame.width;
}

qreal barWidth(qreal slot)
{
    return std::clamp(0.62 * slot, 6.0, 26.0);
}

qreal barHeight(double value, double scaleTop, qreal plotHeight)
{
    if (value <= 0)
        return 2;
    return std::max(value / scaleTop * plotHeight, 4.0);
}

bool isHourLabelled(int index, int count, qreal slot)
{
    const int step = std::max(int(std::ceil(34 / slot)), 1);
    return index % step == 0 || index == count - 1;
}

std::optional<int> peakHoverIndex(qreal x, qreal canvasWidth, int count)
{
    if (count <= 0)
        return std::nullopt;
    const qreal plotWidth = std::max(canvasWidth - peakLeft - peakRight, 1.0);
    const qreal rel = x - peakLeft;
    if (rel < 0 || rel > plotWidth)
        return std::nullopt;
    // Bars fill whole slots, so the floor picks the slot. Exactly at the right edge it yields
    // `count`, which the clamp brings back to the last bar.
    return std::clamp(int(std::floor(rel / plotWidth * count)), 0, count - 1);
}

qreal clampedLabelLeft(qreal centre, qreal width, qreal minLeft, qreal maxRight)
{
    // The maximum comes last so that `minLeft` wins; std::clamp would be undefined with crossed
    // bounds.
    return std::max(std::min(centre - width / 2, maxRight - width), minLeft);
}

qreal tooltipLeft(qreal x, qreal canvasWidth)
{
    // 76 is half the width of the box paintTooltip draws, 160 that width plus a margin of 8. The
    // inner maximum keeps the clamp's bounds in order.
    return std::clamp(x - 76, 8.0, std::max(canvasWidth - 160, 8.0));
}

std::optional<int> ringSelection(QPointF position,
                                 qreal side,
                                 const QList<PaymentBreakdownSlice> &slices,
                                 std::optional<int> current)
{
    if (slices.isEmpty())
        return current;
    const qreal r0 = side / 2;
    const qreal dx = position.x() - r0;
    const qreal dy = position.y() - r0;
    const qreal distance = std::hypot(dx, dy);
    const qreal outer = r0 - 6;
    if (distance < 0.56 * outer || distance > outer + 6)
        return std::nullopt;
    constexpr double fullTurn = 2 * std::numbers::pi;
    // With y pointing down, atan2 grows clockwise from the right; the quarter turn moves zero to
    // the top. A pointer straight right of the centre is then at a quarter turn, so of two slices
    // of 20 and 80 % the second is hit.
    double angle = std::atan2(dy, dx) + std::numbers::pi / 2;
    if (angle < 0)
        angle += fullTurn;
    double start = 0;
    for (int i = 0; i < slices.size(); ++i) {
        const double sweep = slices[i].percent / 100 * fullTurn;
        if (start <= angle && angle <= start + sweep)
            return i;
        start += sweep;
    }
    return current;
}

double productBarFraction(double measure, double largest)
{
    if (largest <= 0)
        return 0;
    return std::clamp(measure / largest, 0.04, 1.0);
}

} // namespace pellacorda::ChartGeometry

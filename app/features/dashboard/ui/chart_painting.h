#pragma once

#include "features/dashboard/ui/chart_geometry.h"

#include <QColor>
#include <QStringList>

class QPainter;

namespace pellacorda::ChartPainting {

// Colours the charts share.
inline const QColor blue{0x05, 0x75, 0xD7};
inline const QColor navy{0x0A, 0x2B, 0x82};
inline const QColor gold{0xF1, 0xCC, 0x01};

QColor gridColor();
QColor axisLabelColor();
QColor cardBackground();

// Four grid lines at 0, 1/3, 2/3 and 3/3 of the plot's height, each with its compact amount left
// of the plot, laid out at most `labelWidth` wide.
void paintValueAxis(QPainter &painter,
                    const ChartGeometry::PlotFrame &frame,
                    double scaleTop,
                    const QString &currencyCode,
                    qreal labelWidth);

// The dark tooltip box, 152 wide, 4 below the top, at `left`: a title line, the amount and the
// sales count in gold.
void paintTooltip(QPainter &painter, qreal left, const QStringList &lines);

} // namespace pellacorda::ChartPainting

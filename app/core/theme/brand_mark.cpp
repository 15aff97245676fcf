/*
 * Loads the SVG once, when the mark is built, and scales it into the fixed box on each paint.
 */
#include "core/theme/brand_mark.h"

#include <QPainter>
#include <QtMath>

namespace pellacorda {

BrandMark::BrandMark(const QString &imagePath,
                     QSizeF markSize,
                     PellacordaBrandVariant variant,
                     const QString &label,
                     QWidget *parent)
    : QWidget(parent)
    , m_imagePath(imagePath)
    , m_markSize(markSize)
    , m_variant(variant)
    , m_image(imagePath)
{
    m_image.setAspectRatioMode(Qt::KeepAspectRatio);
    // Rounding up keeps a fractional box inside the widget: a logo box 78.66 wide gets 79 pixels.
    setFixedSize(qCeil(markSize.width()), qCeil(markSize.height()));
    setAccessibleName(label);
}

void BrandMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    m_image.render(&painter, QRectF(QPointF(0, 0), m_markSize));
}

} // namespace pellacorda

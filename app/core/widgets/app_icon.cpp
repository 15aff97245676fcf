/*
 * Builds icons that are painted on demand from an SVG resource and recoloured. appIcon wraps the
 * resource path and colours in an engine; for each paint the engine renders the SVG to a
 * transparent image, replaces its colours while keeping its alpha, and draws the result.
 */
#include "core/widgets/app_icon.h"

#include "core/widgets/painted_icon_engine.h"

#include <QPainter>
#include <QSvgRenderer>

namespace pellacorda {
namespace {

// Draws the shape of the image and fills it with one colour, so one file serves every theme.
class TintedIconEngine : public PaintedIconEngine
{
public:
    TintedIconEngine(const QString &path, const QColor &color, const QColor &checkedColor)
        : m_path(path), m_color(color), m_checkedColor(checkedColor)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Sized in device pixels for sharpness: a 24 by 24 rect at ratio 2 gives a 48 by 48 image.
        QImage image(rect.size() * painter->device()->devicePixelRatioF(),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner block ends this painter before the image is drawn elsewhere.
            QPainter canvas(&image);
            QSvgRenderer(m_path).render(&canvas);
            // SourceIn keeps the fill only where the SVG left alpha, so transparent areas stay
            // clear and soft edges stay soft.
            canvas.setCompositionMode(QPainter::CompositionMode_SourceIn);
            QColor color = state == QIcon::On ? m_checkedColor : m_color;
            if (mode == QIcon::Disabled)
                color.setAlphaF(color.alphaF() * 0.4);
            canvas.fillRect(image.rect(), color);
        }
        // Set after rendering, so the canvas above worked in plain pixels.
        image.setDevicePixelRatio(painter->device()->devicePixelRatioF());
        painter->drawImage(rect, image);
    }

    QIconEngine *clone() const override
    {
        return new TintedIconEngine(m_path, m_color, m_checkedColor);
    }

private:
    QString m_path;
    QColor m_color;
    QColor m_checkedColor;
};

} // namespace

QIcon appIcon(const QString &name, const QColor &color)
{
    return appIcon(name, color, color);
}

QIcon appIcon(const QString &name, const QColor &color, const QColor &checkedColor)
{
    // QIcon takes ownership of the engine.
    return QIcon(new TintedIconEngine(QStringLiteral(":/assets/icons/%1.svg").arg(name), color,
                                      checkedColor));
}

} // namespace pellacorda

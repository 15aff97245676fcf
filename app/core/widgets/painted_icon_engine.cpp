/*
 * Renders an icon's pixmap by clearing it to transparent, then calling the subclass's paint() over
 * its whole area.
 */
#include "core/widgets/painted_icon_engine.h"

#include <QPainter>
#include <QPixmap>

namespace pellacorda {

QPixmap PaintedIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    QPixmap result(size);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return result;
}

} // namespace pellacorda

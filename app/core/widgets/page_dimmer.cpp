/*
 * Lays a translucent child widget over a window until the given dialog is destroyed, letting mouse
 * events through. Its event filter on the window keeps it at full size and above children added
 * later.
 */
#include "core/widgets/page_dimmer.h"

#include <QEvent>
#include <QPainter>

namespace pellacorda {

void PageDimmer::dimUnder(QWidget *dialog, QWidget *window)
{
    if (!window)
        return;
    auto *dimmer = new PageDimmer(window);
    connect(dialog, &QObject::destroyed, dimmer, &QObject::deleteLater);
}

PageDimmer::PageDimmer(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("page_dimmer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(window->rect());
    window->installEventFilter(this);
    raise();
    show();
}

bool PageDimmer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (watched == parent() && event->type() == QEvent::ChildAdded)
        raise();
    return QWidget::eventFilter(watched, event);
}

void PageDimmer::paintEvent(QPaintEvent *)
{
    // Black at alpha 115 of 255, about 45 percent opaque.
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 115));
}

} // namespace pellacorda

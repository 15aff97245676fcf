#pragma once

#include <QMouseEvent>
#include <QWidget>

namespace pellacorda {

// A painted chart area that the pointer inspects: moving over it and pressing on it inspect what
// lies under the pointer; leaving it clears the inspection.
class InspectableCanvas : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void inspect(QPointF position) = 0;
    virtual void clearInspection() = 0;

protected:
    void mouseMoveEvent(QMouseEvent *event) override { inspect(event->position()); }
    void mousePressEvent(QMouseEvent *event) override { inspect(event->position()); }
    void leaveEvent(QEvent *) override { clearInspection(); }
};

} // namespace pellacorda

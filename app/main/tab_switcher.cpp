/*
 * Swaps the widget on show, at once or through fades and slides of equal length run as one group.
 * setView first ends a transition still running, then keeps the outgoing view in m_leaving until
 * the finished handler deletes it. That handler also gives the new view its final geometry, so a
 * resize during the slide is left to it.
 */
#include "main/tab_switcher.h"

#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace pellacorda {
namespace {

QPropertyAnimation *transitionOf(QObject *target,
                                 const char *property,
                                 const QVariant &from,
                                 const QVariant &to,
                                 QEasingCurve::Type curve)
{
    auto *animation = new QPropertyAnimation(target, property);
    animation->setDuration(TabSwitcher::transitionMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(curve);
    return animation;
}

QPropertyAnimation *fade(QWidget *view, qreal from, qreal to, QEasingCurve::Type curve)
{
    auto *effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(from);
    view->setGraphicsEffect(effect);
    return transitionOf(effect, "opacity", from, to, curve);
}

QPropertyAnimation *slide(QWidget *view, QPoint from, QPoint to, QEasingCurve::Type curve)
{
    return transitionOf(view, "pos", from, to, curve);
}

} // namespace

TabSwitcher::TabSwitcher(QWidget *parent) : QWidget(parent) {}

void TabSwitcher::setView(QWidget *view, bool animated)
{
    // Must come before m_leaving is reused below: a second switch within 300 ms would otherwise
    // overwrite the pointer to a view still waiting to be deleted.
    finishTransition();
    QWidget *old = m_view;
    m_view = view;
    if (view) {
        // Reparenting hides a widget, hence the show() after it.
        view->setParent(this);
        view->setGeometry(rect());
        view->show();
    }
    if (!animated || !view || !old) {
        delete old;
        return;
    }
    m_leaving = old;
    const QPoint below(0, height() / 20);
    auto *transition = new QParallelAnimationGroup(this);
    transition->addAnimation(fade(view, 0, 1, QEasingCurve::OutCubic));
    transition->addAnimation(slide(view, below, QPoint(0, 0), QEasingCurve::OutCubic));
    transition->addAnimation(fade(old, 1, 0, QEasingCurve::InCubic));
    transition->addAnimation(slide(old, QPoint(0, 0), below, QEasingCurve::InCubic));
    m_transition = transition;
    connect(transition, &QAbstractAnimation::finished, this, [this] {
        delete m_leaving;
        if (m_view) {
            m_view->setGraphicsEffect(nullptr); // drawing through an effect costs on every paint
            m_view->setGeometry(rect());
        }
        // The group is still emitting finished here, so it can't be deleted directly. Until the
        // event loop deletes it m_transition stays set, which is why the other methods ask for its
        // state too.
        m_transition->deleteLater();
    });
    transition->start();
}

void TabSwitcher::finishTransition()
{
    // Jumping to the full duration stops the group and emits finished inside this call, so the old
    // view is gone on return.
    if (m_transition && m_transition->state() == QAbstractAnimation::Running)
        m_transition->setCurrentTime(transitionMs); // runs the end of the transition
}

void TabSwitcher::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_view && !(m_transition && m_transition->state() == QAbstractAnimation::Running))
        m_view->setGeometry(rect());
}

} // namespace pellacorda

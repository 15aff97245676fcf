/*
 * Shows short notices along the foot of a window, one at a time. showSnackBar() finds or creates
 * the window's SnackBarHost, which shows the notice, replaces the current one or queues it. When a
 * SnackBar is dismissed it calls back to its host, which then takes the next notice from the
 * queue. Widgets marked by keepSnackBarsOff() carry a property that place() reads to steer the bar
 * around them.
 */
#include "core/widgets/snack_bar.h"

#include "core/theme/application_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace pellacorda {
namespace {

// Written by keepSnackBarsOff() and read in SnackBar::place(); a widget without it reads as false.
constexpr const char *keptOffProperty = "keepsSnackBarsOff";

QColor backgroundOf(SnackBarKind kind)
{
    const ThemeData &theme = ApplicationTheme::current();
    switch (kind) {
    case SnackBarKind::success:
        return QColor::fromRgba(0xFF28A745);
    case SnackBarKind::warning:
        return QColor::fromRgba(0xFFD97706);
    case SnackBarKind::failure:
        return theme.colors.error;
    case SnackBarKind::neutral:
        break;
    }
    return theme.dark ? theme.colors.primaryContainer : QColor::fromRgba(0xFF323232);
}

// Keeps the bar along the bottom edge of the window as the window changes size. `gone` runs once
// the bar leaves the screen, before it is deleted.
class SnackBar : public QFrame
{
public:
    SnackBar(QWidget *window,
             const QString &text,
             const SnackBarOptions &options,
             std::function<void()> gone)
        : QFrame(window), m_persistent(options.persistent), m_gone(std::move(gone))
    {
        setObjectName(options.objectName.isEmpty() ? QStringLiteral("snack_bar")
                                                   : options.objectName);
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 4px; }"
                                     "QLabel { color: white; background: transparent; }"
                                     "QPushButton { color: white; background: transparent; "
                                     "border: 1px solid white; padding: 4px 10px; }"
                                     "QToolButton { color: white; background: transparent; "
                                     "border: none; }")
                          .arg(objectName(), backgroundOf(options.kind).name()));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 12, 12, 12);
        auto *label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("snack_bar_text"));
        label->setWordWrap(true);
        if (options.selectable)
            label->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
        layout->addWidget(label, 1);
        if (options.action) {
            auto *button = new QPushButton(options.action->label, this);
            button->setObjectName(QStringLiteral("snack_bar_action"));
            // Inside a dialog, an auto-default button could be pressed by Enter meant for another
            // field.
            button->setAutoDefault(false);
            // Dismissing first empties the host's m_current, so a notice posted by the action is
            // shown at once and does not delete this bar while its click is still being handled.
            // The action is copied because `options` does not outlive the constructor.
            connect(button, &QPushButton::clicked, this, [this, run = options.action->run] {
                dismiss();
                if (run)
                    run();
            });
            layout->addWidget(button);
        }
        if (m_persistent) {
            auto *close = new QToolButton(this);
            close->setObjectName(QStringLiteral("snack_bar_close"));
            close->setText(QStringLiteral("✕"));
            close->setToolTip(QStringLiteral("Fechar"));
            connect(close, &QToolButton::clicked, this, &SnackBar::dismiss);
            layout->addWidget(close);
        }
        window->installEventFilter(this);
        place();
        show();
        raise();
        // The bar is the timer's context, so a bar deleted early takes its timeout with it. A
        // persistent bar has the close button instead.
        if (!m_persistent)
            QTimer::singleShot(options.durationMs, this, &SnackBar::dismiss);
    }

    bool isPersistent() const { return m_persistent; }

    // May be called repeatedly, as when a click comes before the timeout: an empty m_gone marks
    // the bar as already dismissed.
    void dismiss()
    {
        if (!m_gone)
            return;
        hide();
        // Empties m_gone before running it, so a nested dismiss() returns at once.
        std::exchange(m_gone, nullptr)();
        deleteLater();
    }

    // Centred along the foot of the window, or of the part of it left of a control that notices
    // must keep off; above that control when too little is left beside it.
    void place()
    {
        QWidget *window = parentWidget();
        int left = 0;
        int right = window->width();
        int bottom = window->height();
        // Leaves 16 pixels on both sides, up to a width of 720. In a window 1000 wide the bar is
        // 720 wide at x = 140. The width is fixed before adjustSize() because the wrapped text's
        // height depends on it.
        const auto fit = [&] {
            const int width = qMax(0, qMin(right - left - 32, 720));
            setFixedWidth(width);
            adjustSize();
            move(left + (right - left - width) / 2, bottom - height() - 16);
        };
        fit();
        // Each overlap narrows or lifts the area and refits the bar, so later widgets are tested
        // against its new position.
        for (const QWidget *kept : window->findChildren<QWidget *>()) {
            if (!kept->property(keptOffProperty).toBool() || !kept->isVisible())
                continue;
            const QRect area(kept->mapTo(window, QPoint(0, 0)), kept->size());
            if (!geometry().intersects(area))
                continue;
            // A kept widget starting at x = 700 leaves enough room, so the bar becomes 668 wide at
            // x = 16. One starting at x = 200 is below the 360 minimum, so the bar moves above it.
            if (area.left() - left >= minimumWidthBeside)
                right = area.left();
            else
                bottom = area.top();
            fit();
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            place();
        return QFrame::eventFilter(watched, event);
    }

private:
    static constexpr int minimumWidthBeside = 360;

    bool m_persistent;
    std::function<void()> m_gone;
};

// Moves the notices of a kept-off widget's window aside whenever the widget comes on screen or
// changes size, as when its screen is shown under a notice that is already there.
class SnackBarClearance : public QObject
{
public:
    // Owned by the widget it watches, so it needs no separate cleanup.
    explicit SnackBarClearance(QWidget *kept) : QObject(kept) { kept->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Resize) {
            // Bars are direct children of their window, so no deeper search is needed. SnackBar
            // has no Q_OBJECT, hence dynamic_cast instead of qobject_cast.
            for (QObject *child : static_cast<QWidget *>(watched)->window()->children()) {
                if (auto *bar = dynamic_cast<SnackBar *>(child))
                    bar->place();
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// The notices of one window: the one on screen and those waiting their turn.
class SnackBarHost : public QObject
{
public:
    explicit SnackBarHost(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("snack_bar_host"));
    }

    // The name does the finding: without Q_OBJECT, the type given to findChild() cannot tell a
    // host from another QObject. A new host belongs to the window, which gives each window its own
    // queue.
    static SnackBarHost &of(QWidget *window)
    {
        auto *host = window->findChild<SnackBarHost *>(QStringLiteral("snack_bar_host"),
                                                       Qt::FindDirectChildrenOnly);
        return host ? *host : *new SnackBarHost(window);
    }

    // A notice replaces the current one unless that one is persistent or the new one asks to be
    // queued. Notices already waiting stay in the queue when a replacement happens.
    void post(const QString &text, const SnackBarOptions &options)
    {
        if (m_current && !m_current->isPersistent() && !options.queued) {
            SnackBar *replaced = m_current;
            replaced->dismiss();
            delete replaced; // at once, so only the new text is found on the window
        }
        if (m_current) {
            m_waiting.append({text, options});
            return;
        }
        showNow(text, options);
    }

private:
    struct Waiting
    {
        QString text;
        SnackBarOptions options;
    };

    void showNow(const QString &text, const SnackBarOptions &options)
    {
        m_current = new SnackBar(m_window, text, options, [this] {
            m_current = nullptr;
            // After the action that took the bar away has posted what it posts.
            QTimer::singleShot(0, this, &SnackBarHost::showNext);
        });
    }

    void showNext()
    {
        // A dismissal schedules this call, but a new notice may have been shown in the meantime;
        // the queue then waits for that one to go.
        if (m_current || m_waiting.isEmpty())
            return;
        const Waiting next = m_waiting.takeFirst();
        showNow(next.text, next.options);
    }

    QWidget *m_window;
    QPointer<SnackBar> m_current;
    QList<Waiting> m_waiting;
};

} // namespace

// The property makes place() avoid the widget, and the helper object repositions bars already on
// screen when the widget appears or changes size.
void keepSnackBarsOff(QWidget *widget)
{
    widget->setProperty(keptOffProperty, true);
    new SnackBarClearance(widget);
}

void showSnackBar(QWidget *context, const QString &text, const SnackBarOptions &options)
{
    if (!context)
        return;
    // Uses the top-level window, so notices from different widgets in it share one host and one
    // queue.
    SnackBarHost::of(context->window()).post(text, options);
}

} // namespace pellacorda

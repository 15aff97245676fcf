#include "core/widgets/snack_bar.h"

#include "core/theme/application_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace pellacorda {
namespace {

constexpr auto snackBarName = "snack_bar";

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

// Keeps the bar along the bottom edge of the window as the window changes size.
class SnackBar : public QFrame
{
public:
    SnackBar(QWidget *window, const QString &text, const SnackBarOptions &options) : QFrame(window)
    {
        setObjectName(QLatin1String(snackBarName));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("QFrame#snack_bar { background: %1; border-radius: 4px; }"
                                     "QLabel { color: white; background: transparent; }")
                          .arg(backgroundOf(options.kind).name()));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        auto *label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("snack_bar_text"));
        label->setWordWrap(true);
        if (options.selectable)
            label->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
        layout->addWidget(label);
        window->installEventFilter(this);
        place();
        show();
        raise();
        QTimer::singleShot(options.durationMs, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            place();
        return QFrame::eventFilter(watched, event);
    }

private:
    void place()
    {
        const QWidget *window = parentWidget();
        const int width = qMin(window->width() - 32, 720);
        setFixedWidth(width);
        adjustSize();
        move((window->width() - width) / 2, window->height() - height() - 16);
    }
};

} // namespace

void showSnackBar(QWidget *context, const QString &text, const SnackBarOptions &options)
{
    if (!context)
        return;
    QWidget *window = context->window();
    const QObjectList children = window->children();
    for (QObject *child : children) {
        if (child->objectName() == QLatin1String(snackBarName))
            delete child;
    }
    new SnackBar(window, text, options);
}

} // namespace pellacorda

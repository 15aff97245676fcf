/*
 * Builds the shared pieces of the cash dialogs and gives them their theme roles, colours and text.
 * Each widget is owned by the parent passed in, while the title row comes back as a layout without
 * a parent that the caller must add to its own. Nothing is kept between calls: icons and button
 * colours are taken from the theme current at the time of the call.
 */
#include "features/cash_register/ui/cash_dialog_parts.h"

#include "core/formatters/currency_input_formatter.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/destroyed_awaiter.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/input_formatter_validator.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <memory>

namespace pellacorda {

// When `close` is given, the button is only created and styled here; the caller connects it to
// whatever ends its dialog.
QBoxLayout *dialogTitleRow(QWidget *parent,
                           const QString &iconName,
                           const QColor &accent,
                           const QString &title,
                           QToolButton **close)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *icon = new QLabel(parent);
    icon->setPixmap(appIcon(iconName, accent).pixmap(26, 26));
    row->addWidget(icon);
    auto *heading = new QLabel(title, parent);
    heading->setObjectName(QStringLiteral("dialog_title"));
    heading->setWordWrap(true);
    setTextRole(heading, TextRole::titleLarge);
    // The stretch of 1 gives the title all spare width, which pushes the close button to the right
    // edge.
    row->addWidget(heading, 1);
    if (close) {
        *close = new QToolButton(parent);
        (*close)->setObjectName(QStringLiteral("dialog_close_button"));
        (*close)->setIcon(appIcon(QStringLiteral("close"), ApplicationTheme::current().textMain));
        (*close)->setToolTip(QStringLiteral("Fechar"));
        (*close)->setAutoRaise(true);
        row->addWidget(*close, 0, Qt::AlignTop);
    }
    return row;
}

QLabel *errorLine(QWidget *parent, const QString &objectName)
{
    auto *line = new QLabel(parent);
    line->setObjectName(objectName);
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextRole(line, TextRole::bodyMedium);
    setThemeRole(line, ThemeRole::errorText);
    // A hidden widget takes no room in its layout, so the fields around it move only once there is
    // something to say.
    line->hide();
    return line;
}

// Visibility follows whether there is a value, not its length: an optional holding an empty string
// would show a blank line.
void showErrorLine(QLabel *line, const std::optional<QString> &text)
{
    line->setText(text.value_or(QString()));
    line->setVisible(text.has_value());
}

QScrollArea *plainScrollArea(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    // The content follows the width of the area, so long labels wrap; with the horizontal bar off,
    // anything wider would be cut.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The child selectors reach the viewport and the content widget directly inside it, and stop
    // there, so the fields deeper down keep their own backgrounds.
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(content);
    return scroll;
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    setThemeRole(label, ThemeRole::fieldLabel);
    return label;
}

void paintButton(QPushButton *button, const QColor &accent, bool filled)
{
    const ThemeData &theme = ApplicationTheme::current();
    QColor muted = theme.textMuted;
    muted.setAlpha(110);
    QColor hover = accent;
    // Alpha runs from 0 to 255: a filled button stays nearly opaque under the pointer at 225, an
    // outlined one gets a faint tint at 28.
    hover.setAlpha(filled ? 225 : 28);
    // A button's own sheet outranks every rule of the theme, its disabled look too.
    const QString sheet =
        filled ? QStringLiteral("QPushButton { background: %1; color: white; border: none; }"
                                "QPushButton:hover { background: %2; }"
                                "QPushButton:disabled { background: %3; color: %4; }")
                     .arg(accent.name(), hover.name(QColor::HexArgb), muted.name(QColor::HexArgb),
                          theme.pageBackground.name())
               : QStringLiteral("QPushButton { background: transparent; color: %1; "
                                "border: 1px solid %1; }"
                                "QPushButton:hover { background: %2; }"
                                "QPushButton:disabled { color: %3; border-color: %3; }")
                     .arg(accent.name(), hover.name(QColor::HexArgb), muted.name(QColor::HexArgb));
    button->setStyleSheet(sheet);
    button->setAutoDefault(false);
}

} // namespace pellacorda

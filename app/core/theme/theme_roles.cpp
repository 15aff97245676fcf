/*
 * Marks widgets with dynamic properties that style-sheet rules can select on, and has the style
 * look at them again. The public setters all end in `restyle`; for type roles and the app bar
 * title, the font of the theme current at the call is put on the widget first.
 */
#include "core/theme/theme_roles.h"

#include "core/theme/application_theme.h"

#include <QAbstractButton>
#include <QStyle>
#include <QWidget>

namespace pellacorda {
namespace {

void restyle(QWidget *widget, const char *property, const QVariant &value)
{
    widget->setProperty(property, value);
    // A changed property alone does not make Qt match the style-sheet rules again; unpolishing and
    // polishing does.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

void setButtonKind(QAbstractButton *button, ButtonKind kind)
{
    // Indexed by the enum's value, so the order must stay that of `ButtonKind`.
    static const char *const names[] = {"filled", "raised", "outlined", "segmented", "chip"};
    if (kind == ButtonKind::segmented || kind == ButtonKind::chip)
        button->setCheckable(true);
    restyle(button, "buttonKind", QString::fromLatin1(names[int(kind)]));
}

void setThemeRole(QWidget *widget, ThemeRole role)
{
    static const char *const names[] = {"card", "appBar", "appBarTitle", "fieldLabel", "errorText"};
    // A plain widget draws a style-sheet background only when asked to.
    widget->setAttribute(Qt::WA_StyledBackground);
    if (role == ThemeRole::appBarTitle)
        widget->setFont(ApplicationTheme::current().appBar.title.font);
    restyle(widget, "themeRole", QString::fromLatin1(names[int(role)]));
}

void setTextRole(QWidget *label, TextRole role)
{
    // The style sheet sets family, size, weight and colour; the letter spacing comes from here.
    label->setFont(ApplicationTheme::current().text(role).font);
    restyle(label, "textRole", textRoleName(role));
}

void setFieldError(QWidget *field, bool error)
{
    restyle(field, "fieldError", error);
}

QFont scaledFont(QFont font, qreal factor)
{
    // A font sized in one unit reports -1 for the other, so the unit in use is the one scaled: 14
    // pixels by 1.5 gives 21.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    return font;
}

} // namespace pellacorda

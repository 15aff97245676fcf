/*
 * Lets Fusion draw each primitive, then adds an outline to check box and radio button indicators
 * on a dark palette. The palette tested is the one in the style option, so the choice follows the
 * widget being drawn.
 */
#include "core/theme/theme_style.h"

#include "core/theme/application_theme.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace pellacorda {

ThemeStyle::ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ThemeStyle::drawPrimitive(PrimitiveElement element,
                               const QStyleOption *option,
                               QPainter *painter,
                               const QWidget *widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool indicator = element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton;
    if (!indicator || !ApplicationTheme::isDark(option->palette))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(option->palette.color(QPalette::PlaceholderText), 1.2));
    // Moving each edge in by half a pixel centres the line on the border pixels: a 16 pixel box
    // gets a 15 pixel outline.
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (element == PE_IndicatorRadioButton)
        painter->drawEllipse(box);
    else
        painter->drawRoundedRect(box, 2, 2);
    painter->restore();
}

} // namespace pellacorda

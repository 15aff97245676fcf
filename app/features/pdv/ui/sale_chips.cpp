/*
 * Builds and draws the rounded status chips of the sales screens in two ways: as a QLabel styled
 * by a sheet, and straight onto a QPainter. Both take their font, tint and side padding from the
 * same helpers and constants, so a change to these reaches both. Their heights differ: the painted
 * chip has a fixed 24 px, while the label follows its font.
 */
#include "features/pdv/ui/sale_chips.h"

#include "core/theme/application_theme.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace pellacorda {
namespace {

constexpr int chipHeight = 24;
constexpr int chipPadding = 10;
constexpr int chipGap = 6;
constexpr int chipBorder = 1;
// Above and below the text of a chip label, inside its border.
constexpr int chipLabelVerticalPadding = 3;

QFont chipFont()
{
    QFont font;
    font.setPointSize(11);
    font.setBold(true);
    return font;
}

QColor tintOf(const QColor &color)
{
    QColor tint = color;
    tint.setAlpha(36);
    return tint;
}

int chipWidth(const SaleChip &chip, const QFontMetrics &metrics)
{
    // A 60 px text makes an 80 px chip, with 10 px on either side.
    return metrics.horizontalAdvance(chip.text) + 2 * chipPadding;
}

} // namespace

QColor markedColor()
{
    const ThemeData &theme = ApplicationTheme::current();
    return theme.dark ? theme.colors.primary : SaleColors::marked;
}

QList<SaleChip> saleStateChips(const Sale &sale, const QString &pendingText)
{
    const bool cancelled = sale.saleStatus() == SaleState::cancelled;
    // Two chips in either case: a state other than cancelled reads as confirmed, and a status
    // other than synced shows pendingText.
    return {
        cancelled ? SaleChip{QStringLiteral("Cancelada"), SaleColors::cancelled}
                  : SaleChip{QStringLiteral("Confirmada"), SaleColors::confirmed},
        sale.status() == SaleStatus::synced
            ? SaleChip{QStringLiteral("Sincronizada"), SaleColors::synced}
            : SaleChip{pendingText, SaleColors::pending},
    };
}

void styleAsCancelling(QPushButton *button)
{
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: #DC3545; color: white; }"
                       "QPushButton:disabled { background: #E0E0E0; color: #9E9E9E; }"));
    // The theme's bold button font is wider than the size hint reckons with under this sheet.
    button->ensurePolished();
    // Measured from the text the button has now, so the text has to be set before this call.
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 40);
}

QLabel *makeChipLabel(const SaleChip &chip, QWidget *parent)
{
    auto *label = new QLabel(chip.text, parent);
    label->setFont(chipFont());
    // As tall as its text needs with room above and below, whatever the font's line height.
    const int height =
        QFontMetrics(label->font()).height() + 2 * (chipLabelVerticalPadding + chipBorder);
    label->setFixedHeight(height);
    const QColor tint = tintOf(chip.color);
    // The sheet's padding excludes the border, so 10 - 1 = 9 px plus the 1 px border leaves the
    // same 10 px beside the text as in a painted chip. Half the height as radius rounds the ends
    // fully: a height of 26 gives 13.
    label->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, %5); border: 1px solid "
                       "%1; border-radius: %6px; padding: 0 %7px; }")
            .arg(chip.color.name())
            .arg(tint.red())
            .arg(tint.green())
            .arg(tint.blue())
            .arg(tint.alpha())
            .arg(height / 2)
            .arg(chipPadding - chipBorder));
    return label;
}

void paintChips(QPainter *painter, const QRect &area, const QList<SaleChip> &chips)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QFont font = chipFont();
    painter->setFont(font);
    const QFontMetrics metrics(font);
    int x = area.left();
    const int top = area.center().y() - chipHeight / 2;
    for (const SaleChip &chip : chips) {
        // The half-pixel shift and the size less 1 keep the 1 px outline crisp and inside the
        // chip's box: at x = 0, an 80 px chip is outlined from 0.5 to 79.5.
        const QRectF pill(x + 0.5, top + 0.5, chipWidth(chip, metrics) - 1, chipHeight - 1);
        painter->setPen(QPen(chip.color, 1));
        painter->setBrush(tintOf(chip.color));
        painter->drawRoundedRect(pill, chipHeight / 2.0, chipHeight / 2.0);
        painter->drawText(pill, Qt::AlignCenter, chip.text);
        x += chipWidth(chip, metrics) + chipGap;
    }
    painter->restore();
}

} // namespace pellacorda

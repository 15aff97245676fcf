#pragma once

#include "features/pdv/domain/sale.h"

#include <QColor>
#include <QList>
#include <QString>

class QLabel;
class QPainter;
class QPushButton;
class QRect;
class QWidget;

namespace pellacorda {

// The colours the sales screens give meaning to.
namespace SaleColors {
inline const QColor confirmed = QColor::fromRgba(0xFF28A745);
inline const QColor cancelled = QColor::fromRgba(0xFFDC3545);
inline const QColor pending = QColor::fromRgba(0xFFFFC107);
inline const QColor synced = QColor::fromRgba(0xFF17A2B8);
inline const QColor marked = QColor::fromRgba(0xFF0A2B82); // payments and invoices
} // namespace SaleColors

// Navy, or the dark theme's primary colour, where navy would not read on the dark page.
QColor markedColor();

// A bold text in its colour on a light tint of it, outlined, with round ends.
struct SaleChip
{
    QString text;
    QColor color;

    friend bool operator==(const SaleChip &, const SaleChip &) = default;
};

// "Confirmada" or "Cancelada", then "Sincronizada" or `pendingText`.
QList<SaleChip> saleStateChips(const Sale &sale, const QString &pendingText);

// A button that cancels something: white on red, grey while disabled.
void styleAsCancelling(QPushButton *button);

// The chip as a label, for the dialogs.
QLabel *makeChipLabel(const SaleChip &chip, QWidget *parent = nullptr);
// Draws the chips side by side from the left of `area`, centred on its height.
void paintChips(QPainter *painter, const QRect &area, const QList<SaleChip> &chips);

} // namespace pellacorda

/*
 * Turns a caller's label into a coloured status mark: the text is set, and the label's whole style
 * sheet is replaced by one built from a single colour.
 */
#include "core/widgets/status_pill.h"

#include <QColor>
#include <QLabel>

namespace pellacorda {

void showStatusPill(QLabel *label, const QString &text, const QColor &colour)
{
    QColor wash = colour;
    wash.setAlphaF(0.14f);
    label->setText(text);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %1;"
                                        " border-radius: 10px; padding: 2px 10px;"
                                        " font-weight: 600; }")
                             .arg(colour.name(), wash.name(QColor::HexArgb)));
}

} // namespace pellacorda

/*
 * Fills each line with items at their size hints until the next one does not fit. The same routine
 * measures for heightForWidth and positions for setGeometry, so both break the lines alike at a
 * given width.
 */
#include "core/widgets/flow_layout.h"

#include <QWidget>

namespace pellacorda {

FlowLayout::FlowLayout(QWidget *parent, Qt::Alignment lineAlignment)
    : QLayout(parent), m_lineAlignment(lineAlignment)
{
    // place() uses the whole rectangle and ignores margins, so they are set to zero.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    // The null past the end is what stops the destructor's loop.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int FlowLayout::place(const QRect &rect, bool apply) const
{
    int y = rect.y();
    qsizetype first = 0;
    while (first < m_items.size()) {
        // The items of this line: at least one, then as many as fit.
        qsizetype end = first;
        int width = 0;
        int lineHeight = 0;
        while (end < m_items.size()) {
            const QSize hint = m_items[end]->sizeHint();
            const int needed = width + (end > first ? gap : 0) + hint.width();
            if (end > first && needed > rect.width())
                break;
            width = needed;
            lineHeight = std::max(lineHeight, hint.height());
            ++end;
        }
        if (apply) {
            // QRect::right() is the last column inside, hence the + 1: in a rectangle from 0, 300
            // wide, a line of 180 starts at 120.
            int x = m_lineAlignment & Qt::AlignRight ? rect.right() + 1 - width : rect.x();
            for (qsizetype i = first; i < end; ++i) {
                const QSize hint = m_items[i]->sizeHint();
                m_items[i]->setGeometry(QRect(QPoint(x, y), hint));
                x += hint.width() + gap;
            }
        }
        y += lineHeight + gap;
        first = end;
    }
    // Takes back the gap after the last line: two lines of 20 leave y at 56, so the height is 48.
    return m_items.isEmpty() ? 0 : y - gap - rect.y();
}

} // namespace pellacorda

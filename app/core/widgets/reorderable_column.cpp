/*
 * Lets entries be reordered by dragging their handles, whose mouse events arrive through an event
 * filter. A press records the dragged index, moves show the target gap, and the release reorders
 * the lists and the layout before emitting moved(). The entry list, handle list and layout must
 * keep the same order, since one index serves all three.
 */
#include "core/widgets/reorderable_column.h"

#include "core/theme/application_theme.h"

#include <QFrame>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace pellacorda {

// The indicator is a child but not in the layout, so it floats over the entries and does not shift
// their layout indexes.
ReorderableColumn::ReorderableColumn(QWidget *parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)), m_indicator(new QFrame(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    m_indicator->setObjectName(QStringLiteral("drop_indicator"));
    m_indicator->setFixedHeight(3);
    m_indicator->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;")
                                   .arg(ApplicationTheme::current().colors.primary.name()));
    m_indicator->hide();
}

void ReorderableColumn::addEntry(QWidget *entry, QWidget *handle)
{
    m_layout->addWidget(entry);
    m_entries.append(entry);
    m_handles.append(handle);
    handle->setCursor(Qt::OpenHandCursor);
    handle->installEventFilter(this);
}

bool ReorderableColumn::eventFilter(QObject *watched, QEvent *event)
{
    const int handle = m_handles.indexOf(static_cast<QWidget *>(watched));
    if (handle < 0)
        return QWidget::eventFilter(watched, event);
    auto *source = m_handles[handle];
    // Mouse positions are relative to the handle, while gaps are measured in the column's
    // coordinates.
    const auto yOf = [this, source](QEvent *event) {
        return source->mapTo(this, static_cast<QMouseEvent *>(event)->position().toPoint()).y();
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton || !source->isEnabled())
            break;
        m_dragged = handle;
        source->setCursor(Qt::ClosedHandCursor);
        showIndicatorAt(gapAt(yOf(event)));
        return true;
    case QEvent::MouseMove:
        if (m_dragged != handle)
            break;
        showIndicatorAt(gapAt(yOf(event)));
        return true;
    case QEvent::MouseButtonRelease: {
        if (m_dragged != handle)
            break;
        m_dragged = -1;
        source->setCursor(Qt::OpenHandCursor);
        m_indicator->hide();
        const int gap = gapAt(yOf(event));
        // Taking the entry out shifts the later ones up by one. Dragging entry 0 to gap 2
        // therefore gives index 1, while gaps 0 and 1 both give 0 and change nothing.
        const int to = gap > handle ? gap - 1 : gap;
        if (to == handle)
            return true;
        QWidget *entry = m_entries.takeAt(handle);
        m_handles.move(handle, to);
        m_entries.insert(to, entry);
        m_layout->removeWidget(entry);
        m_layout->insertWidget(to, entry);
        emit moved(handle, to);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Counts the entries whose middle lies above `y`, so 0 means before the first and the entry count
// means after the last.
int ReorderableColumn::gapAt(int y) const
{
    int gap = 0;
    for (const QWidget *entry : m_entries) {
        if (entry->geometry().center().y() < y)
            ++gap;
    }
    return gap;
}

void ReorderableColumn::showIndicatorAt(int gap)
{
    int y = 0;
    if (gap >= m_entries.size() && !m_entries.isEmpty())
        y = m_entries.last()->geometry().bottom() + 1;
    else if (gap < m_entries.size())
        y = m_entries[gap]->geometry().top() - m_layout->spacing() / 2 - 2;
    // With spacing 6 and an entry top at 40, the line starts at 40 - 3 - 2 = 35, inside the space
    // between entries. Before a first entry at 0 the result would be -5, hence the clamp.
    m_indicator->setGeometry(0, std::max(0, y), width(), m_indicator->height());
    m_indicator->raise();
    m_indicator->show();
}

} // namespace pellacorda

/*
 * Shows a long text by painting only the lines and columns in view. setText resets the state, then
 * indexSlice looks for line breaks, one slice per timer tick, storing a checkpoint at regular line
 * intervals and widening the scroll bar ranges as it goes. The vertical bar counts lines, the
 * horizontal one pixels. Painting and hit testing both find their line through lineStart, which
 * walks on from the nearest checkpoint. The selection is two offsets into the text, anchor and
 * cursor, in either order, and columns are taken to be as wide as an M.
 */
#include "core/widgets/large_text_view.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace pellacorda {
namespace {

// One line start kept in this many: finding any line is a short walk from the nearest one.
constexpr qsizetype checkpointStride = 64;
// Characters searched for line breaks per turn of the event loop: about a millisecond.
constexpr qsizetype indexSliceSize = qsizetype(1) << 20;

} // namespace

LargeTextView::LargeTextView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // A zero interval fires once the event loop has handled its pending events, so input and
    // painting get their turn between slices.
    m_indexer.setInterval(0);
    connect(&m_indexer, &QTimer::timeout, this, &LargeTextView::indexSlice);
    setText(QString());
}

void LargeTextView::setText(const QString &text)
{
    m_text = text;
    m_checkpoints.assign(1, 0);
    m_completeLines = 0;
    m_lastLineStart = 0;
    m_scanned = 0;
    m_longestLine = 0;
    m_anchor = m_cursor = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    // The first slice at once, so a short text is whole when this returns.
    m_indexer.start();
    indexSlice();
}

void LargeTextView::indexSlice()
{
    const QStringView text(m_text);
    const qsizetype sliceEnd = std::min(text.size(), m_scanned + indexSliceSize);
    while (m_scanned < sliceEnd) {
        const qsizetype found = text.sliced(m_scanned, sliceEnd - m_scanned).indexOf(u'\n');
        if (found < 0) {
            m_scanned = sliceEnd;
            break;
        }
        const qsizetype lineBreak = m_scanned + found;
        // The look back reads the whole text, so a \r that ended the previous slice is still seen;
        // the comparison keeps it from reaching before this line.
        const bool crlf = lineBreak > m_lastLineStart && text.at(lineBreak - 1) == u'\r';
        m_longestLine = std::max(m_longestLine, lineBreak - m_lastLineStart - (crlf ? 1 : 0));
        m_lastLineStart = m_scanned = lineBreak + 1;
        // After 64 breaks the line that starts here is number 64, and its start becomes checkpoint
        // 1.
        if (++m_completeLines % checkpointStride == 0)
            m_checkpoints.push_back(m_lastLineStart);
    }
    // The last line has no break to count it. Stopping the timer makes lineCount() include it, so
    // this must come before the scroll bars are updated.
    if (m_scanned == text.size()) {
        m_longestLine = std::max(m_longestLine, text.size() - m_lastLineStart);
        m_indexer.stop();
    }
    updateScrollBars();
    viewport()->update();
}

int LargeTextView::advance() const
{
    // Kept at 1 or more because other methods divide by it.
    return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('M')));
}

int LargeTextView::lineHeight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

int LargeTextView::fullyVisibleLines() const
{
    return std::max(1, (viewport()->height() - 2 * textMargin) / lineHeight());
}

void LargeTextView::updateScrollBars()
{
    QScrollBar *vertical = verticalScrollBar();
    const int visible = fullyVisibleLines();
    // With 100 lines and 30 visible the maximum is 70, which puts the last line at the bottom.
    vertical->setRange(0, int(std::max<qsizetype>(0, lineCount() - visible)));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);
    QScrollBar *horizontal = horizontalScrollBar();
    const qsizetype width = m_longestLine * advance() + 2 * textMargin;
    // Clamped while still a qsizetype, so a very long line cannot overflow the int range.
    horizontal->setRange(0, int(std::clamp<qsizetype>(width - viewport()->width(), 0, INT_MAX)));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(advance());
}

qsizetype LargeTextView::lineStart(qsizetype line) const
{
    qsizetype start = m_checkpoints[std::size_t(line / checkpointStride)];
    for (qsizetype skipped = line % checkpointStride; skipped > 0; --skipped)
        start = m_text.indexOf(u'\n', start) + 1;
    return start;
}

qsizetype LargeTextView::lineEnd(qsizetype start) const
{
    qsizetype end = m_text.indexOf(u'\n', start);
    if (end < 0)
        end = m_text.size();
    // The first test keeps an empty line from looking at the character before its start.
    if (end > start && m_text.at(end - 1) == u'\r')
        --end;
    return end;
}

void LargeTextView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const int step = advance();
    const int height = lineHeight();
    const int ascent = fontMetrics().ascent();
    // The x of column 0, negative once scrolled: at scroll value 204 it is -200, so with 8 pixel
    // columns the first one drawn is 25.
    const int left = textMargin - horizontalScrollBar()->value();
    // Only the columns in view are drawn: a line may be far wider than the screen.
    const qsizetype firstColumn = std::max(0, -left / step);
    // The extra two cover the columns cut by the left and right edges.
    const qsizetype lastColumn = firstColumn + viewport()->width() / step + 2;
    const qsizetype selectionStart = std::min(m_anchor, m_cursor);
    const qsizetype selectionEnd = std::max(m_anchor, m_cursor);
    const QPalette &colors = palette();
    const QStringView text(m_text);
    const auto drawColumns = [&](QStringView line, qsizetype from, qsizetype to, int top) {
        from = std::max(from, firstColumn);
        to = std::min({to, lastColumn, line.size()});
        if (from < to)
            painter.drawText(QPoint(left + int(from) * step, top + ascent),
                             line.sliced(from, to - from).toString());
    };

    qsizetype start = lineStart(verticalScrollBar()->value());
    for (qsizetype index = verticalScrollBar()->value(), top = textMargin;
         index < lineCount() && top < viewport()->height(); ++index, top += height) {
        const qsizetype end = lineEnd(start);
        const QStringView line = text.sliced(start, end - start);
        // Searched from the line's end, which may lie before a \r, so the next start falls after
        // the whole break.
        const qsizetype lineBreak = text.indexOf(u'\n', end);
        const qsizetype nextStart = lineBreak < 0 ? text.size() : lineBreak + 1;
        // With nothing selected both stay at the line's end, so the first drawColumns below draws
        // the whole line and the other two nothing.
        qsizetype selectedFrom = line.size();
        qsizetype selectedTo = line.size();
        if (selectionStart < selectionEnd && selectionStart < nextStart && selectionEnd > start) {
            selectedFrom = std::clamp(selectionStart - start, qsizetype(0), line.size());
            selectedTo = std::clamp(selectionEnd - start, qsizetype(0), line.size());
            // A selected line break shows as a sliver past the line's end.
            const int breakWidth = lineBreak >= 0 && selectionEnd > lineBreak ? step / 2 : 0;
            const qsizetype shownFrom = std::max(selectedFrom, firstColumn);
            const qsizetype shownTo = std::min(selectedTo, lastColumn);
            // Equal bounds pass too, so an empty line inside a selection still gets its sliver.
            if (shownFrom <= shownTo)
                painter.fillRect(left + int(shownFrom) * step, int(top),
                                 int(shownTo - shownFrom) * step + breakWidth, height,
                                 colors.brush(QPalette::Highlight));
        }
        painter.setPen(colors.color(QPalette::Text));
        drawColumns(line, 0, selectedFrom, int(top));
        drawColumns(line, selectedTo, line.size(), int(top));
        painter.setPen(colors.color(QPalette::HighlightedText));
        drawColumns(line, selectedFrom, selectedTo, int(top));
        // Carries the start over to the next line, so only the first visible line needs the walk
        // from a checkpoint.
        start = nextStart;
    }
}

void LargeTextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void LargeTextView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateScrollBars();
}

void LargeTextView::scrollContentsBy(int, int)
{
    // The vertical distance is in lines, not pixels, so the viewport is repainted rather than
    // shifted.
    viewport()->update();
}

qsizetype LargeTextView::offsetAt(QPoint point) const
{
    // While indexing has found no break yet there is no line to hit, and the clamp below would
    // have an upper bound of -1.
    if (lineCount() == 0)
        return 0;
    // Floor rather than integer division, so a point just above the text gives row -1, the line
    // before the first visible one, and not row 0.
    const qsizetype row = qsizetype(std::floor(double(point.y() - textMargin) / lineHeight()));
    const qsizetype line =
        std::clamp(verticalScrollBar()->value() + row, qsizetype(0), lineCount() - 1);
    const qsizetype start = lineStart(line);
    const qsizetype length = lineEnd(start) - start;
    const double x = point.x() - textMargin + horizontalScrollBar()->value();
    // Rounds to the nearest boundary between characters: with 8 pixel columns, x = 19 gives column
    // 2 and x = 21 column 3.
    qsizetype column = std::clamp(qsizetype(std::lround(x / advance())), qsizetype(0), length);
    // Never between the two halves of a character outside the basic plane.
    if (column < length && m_text.at(start + column).isLowSurrogate())
        ++column;
    return start + column;
}

void LargeTextView::dragSelectionEnd(QPoint point)
{
    // Taken before the scrolling below, so a newly shown line joins the selection on a later mouse
    // move.
    m_cursor = offsetAt(point);
    // Dragging past an edge scrolls that way.
    QScrollBar *vertical = verticalScrollBar();
    if (point.y() < textMargin)
        vertical->setValue(vertical->value() - 1);
    else if (point.y() > viewport()->height() - textMargin)
        vertical->setValue(vertical->value() + 1);
    QScrollBar *horizontal = horizontalScrollBar();
    if (point.x() < textMargin)
        horizontal->setValue(horizontal->value() - advance());
    else if (point.x() > viewport()->width() - textMargin)
        horizontal->setValue(horizontal->value() + advance());
    viewport()->update();
}

void LargeTextView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    m_cursor = offsetAt(event->position().toPoint());
    // With Shift the old anchor stays, so the click extends the selection from it.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_cursor;
    viewport()->update();
}

void LargeTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        dragSelectionEnd(event->position().toPoint());
}

QString LargeTextView::selectedText() const
{
    const qsizetype start = std::min(m_anchor, m_cursor);
    return m_text.sliced(start, std::max(m_anchor, m_cursor) - start);
}

void LargeTextView::selectAll()
{
    m_anchor = 0;
    m_cursor = m_text.size();
    viewport()->update();
}

void LargeTextView::copy() const
{
    // An empty selection leaves the clipboard as it was.
    if (m_anchor != m_cursor)
        QGuiApplication::clipboard()->setText(selectedText());
}

void LargeTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::MoveToStartOfDocument))
        verticalScrollBar()->setValue(0);
    else if (event->matches(QKeySequence::MoveToEndOfDocument))
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void LargeTextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copying = menu.addAction(QStringLiteral("Copiar"), this, &LargeTextView::copy);
    copying->setShortcut(QKeySequence::Copy);
    // exec() returns only when the menu closes, so the selection tested here is the one the menu
    // opened on.
    copying->setEnabled(m_anchor != m_cursor);
    menu.addAction(QStringLiteral("Selecionar tudo"), this, &LargeTextView::selectAll)
        ->setShortcut(QKeySequence::SelectAll);
    menu.exec(event->globalPos());
}

} // namespace pellacorda

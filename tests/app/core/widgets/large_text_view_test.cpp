/*
 * Tests a read-only text view from outside, by sending mouse events to its viewport and reading
 * back what Ctrl+C puts on the clipboard. Helpers turn a line and column into a pixel, play a
 * press, move and release there, and fetch the copied text. The same path checks selection,
 * scrolling in a text long enough to be indexed in the background, and the empty text.
 */
#include "core/widgets/large_text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// Zero-based place in the visible grid. The column may lie outside the text: the gestures use 60
// for past a line's end and -3 for left of its start.
struct Cell
{
    int line;
    int column;
};

// A point inside the character at `cell` (the view scrolled to its top left), on the side
// nearer its left edge.
QPoint pointAt(const LargeTextView &view, Cell cell)
{
    const QFontMetrics metrics = view.fontMetrics();
    // One width serves every column, which holds for a fixed-pitch font.
    const int advance = metrics.horizontalAdvance(QLatin1Char('M'));
    // A quarter of the way in selects the boundary before the character. With an advance of 8,
    // column 3 gives margin + 26, nearer to its left edge at 24 than to the next at 32.
    return {LargeTextView::textMargin + cell.column * advance + advance / 4,
            LargeTextView::textMargin + cell.line * metrics.lineSpacing() +
                metrics.lineSpacing() / 2};
}

void sendMouse(LargeTextView &view,
               QEvent::Type type,
               QPoint at,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Qt reports no causing button for a move, and the held buttons are those after the event:
    // still the left one during a move, none after the release.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(view.viewport(), &event);
}

// With equal points this is a plain click.
void drag(LargeTextView &view, QPoint from, QPoint to)
{
    sendMouse(view, QEvent::MouseButtonPress, from);
    sendMouse(view, QEvent::MouseMove, to);
    sendMouse(view, QEvent::MouseButtonRelease, to);
}

// The marker text replaces what an earlier copy left, so a Ctrl+C that copies nothing can be told
// from one that copies the same text again.
QString copied(LargeTextView &view)
{
    QApplication::clipboard()->setText(QStringLiteral("<nothing copied>"));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    return QApplication::clipboard()->text();
}

struct Gesture
{
    const char *name;
    Cell press;
    Cell release;
    bool shiftClick; // a click, then a shift-click where the drag would end
    QString expected;
};

TEST(LargeTextView, DragsAndShiftClicksSelectWhatCtrlCCopies)
{
    // The two kinds of line break are mixed on purpose: a copy must return each as it was in the
    // source.
    const QString text = QStringLiteral("Pão de queijo\nCafé com leite\r\nAçaí");
    const std::vector<Gesture> gestures = {
        {"within a line", {0, 0}, {0, 3}, false, QStringLiteral("Pão")},
        {"across a line break", {0, 7}, {1, 4}, false, QStringLiteral("queijo\nCafé")},
        {"upwards", {2, 2}, {1, 9}, false, QStringLiteral("leite\r\nAç")},
        {"past a line's end, to its end", {0, 4}, {0, 60}, false, QStringLiteral("de queijo")},
        {"left of the text, from the line's start",
         {1, 4},
         {2, -3},
         false,
         QStringLiteral(" com leite\r\n")},
        {"shift-click from the press",
         {0, 4},
         {2, 4},
         true,
         QStringLiteral("de queijo\nCafé com leite\r\nAçaí")},
        {"a click alone", {1, 3}, {1, 3}, false, QStringLiteral("<nothing copied>")},
    };
    // One view serves all the gestures, so each press must also drop the selection before it. The
    // click alone comes right after a long selection and would otherwise copy that.
    LargeTextView view;
    view.resize(400, 120);
    view.show();
    view.setText(text);
    for (const Gesture &gesture : gestures) {
        SCOPED_TRACE(gesture.name);
        const QPoint from = pointAt(view, gesture.press);
        const QPoint to = pointAt(view, gesture.release);
        if (gesture.shiftClick) {
            // The click sets the anchor from which the shift-click extends.
            drag(view, from, from);
            sendMouse(view, QEvent::MouseButtonPress, to, Qt::ShiftModifier);
            sendMouse(view, QEvent::MouseButtonRelease, to, Qt::ShiftModifier);
        } else {
            drag(view, from, to);
        }
        EXPECT_EQ(copied(view), gesture.expected);
    }

    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(copied(view), text);
    view.grab(); // the selection painted over every line
}

TEST(LargeTextView, TheEndOfALongTextScrollsIntoViewOnceItsLinesAreFound)
{
    QStringList lines;
    for (int i = 0; i < 200000; ++i)
        lines.append(QStringLiteral("linha %1").arg(i));
    LargeTextView view;
    view.resize(300, 120);
    view.show();
    view.setText(lines.join(u'\n'));
    EXPECT_TRUE(view.isIndexing()) << "so long a text is indexed between events";
    // Waiting runs the event loop, without which the indexing could not go on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isIndexing(); }));
    EXPECT_EQ(view.lineCount(), lines.size());

    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    // The rows wholly inside the view show the last lines, the very last at the bottom.
    const int rows = (view.viewport()->height() - 2 * LargeTextView::textMargin) /
                     view.fontMetrics().lineSpacing();
    for (int back = 0; back < 2; ++back) {
        const int row = rows - 1 - back;
        drag(view, pointAt(view, {row, 0}), pointAt(view, {row, 40}));
        EXPECT_EQ(copied(view), lines.at(lines.size() - 1 - back));
    }
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    drag(view, pointAt(view, {0, 0}), pointAt(view, {1, 40}));
    EXPECT_EQ(copied(view), QStringLiteral("linha 0\nlinha 1"));
}

TEST(LargeTextView, AnEmptyTextHasNothingToCopyOrScroll)
{
    LargeTextView view;
    view.resize(300, 120);
    view.show();
    // A text goes in first, so that the empty one has lines and scroll ranges to reset.
    view.setText(QStringLiteral("a\nb"));
    view.setText(QString());
    EXPECT_FALSE(view.isIndexing());
    // An empty text still counts as one line.
    EXPECT_EQ(view.lineCount(), 1);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    // The drag ends on a row that does not exist and must select nothing.
    drag(view, pointAt(view, {0, 0}), pointAt(view, {3, 10}));
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(copied(view), QStringLiteral("<nothing copied>"));
    view.grab();
}

} // namespace
} // namespace pellacorda

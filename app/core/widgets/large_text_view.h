#pragma once

#include <QAbstractScrollArea>
#include <QTimer>

#include <vector>

namespace pellacorda {

// A read-only view of a text too large for a text document (millions of lines): it keeps the
// text and a sparse index of where its lines start, and paints only the lines in view, in its
// font taken as monospaced, without wrapping. The mouse selects (press and drag, shift-click),
// as Ctrl+A does; Ctrl+C and the context menu copy the selection.
class LargeTextView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // Room between the frame and the text, as a text editor leaves.
    static constexpr int textMargin = 4;

    explicit LargeTextView(QWidget *parent = nullptr);

    // Shows `text` from its top, nothing selected. Its lines are found a slice at a time
    // between turns of the event loop, so a long text never holds the window; the view
    // scrolls over the lines found so far.
    void setText(const QString &text);
    const QString &text() const { return m_text; }
    bool isIndexing() const { return m_indexer.isActive(); }
    qsizetype lineCount() const { return m_completeLines + (isIndexing() ? 0 : 1); }

    QString selectedText() const;
    void selectAll();
    void copy() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void indexSlice();
    void updateScrollBars();
    int advance() const;
    int lineHeight() const;
    int fullyVisibleLines() const;
    qsizetype lineStart(qsizetype line) const;
    // Where the line starting at `start` ends, its line break excluded.
    qsizetype lineEnd(qsizetype start) const;
    qsizetype offsetAt(QPoint point) const;
    void dragSelectionEnd(QPoint point);

    QString m_text;
    // The start of every `checkpointStride`-th line: a few bytes per screenful.
    std::vector<qsizetype> m_checkpoints;
    qsizetype m_completeLines = 0; // lines whose line break was found
    qsizetype m_lastLineStart = 0;
    qsizetype m_scanned = 0; // where the search for line breaks goes on
    qsizetype m_longestLine = 0;
    QTimer m_indexer;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
};

} // namespace pellacorda

/*
 * Turns blocks into PDF bytes in two passes. Layout measures the blocks on the PDF writer and
 * breaks them into pieces, the units a page break may fall between; then paintRoll or paintFlow
 * puts the pieces on pages. Positions are kept in points and converted to device units for
 * measuring and drawing. The paint functions stored in pieces point back to their Layout, so it
 * must live, unmoved, until painting ends. One PageSequence serves all contents of a document, so
 * the painter begins once and later pages join the same file.
 */
#include "features/printer/infrastructure/pdf_document.h"

#include "core/domain/errors.h"
#include "features/printer/domain/thermal_print_config.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <cmath>
#include <functional>

namespace pellacorda {
namespace {

constexpr double pointsPerInch = 72.0;
constexpr double columnGap = 4;
constexpr double rowPadding = 1.5;
constexpr double cellPaddingX = 1;
constexpr double cellPaddingY = 3;

// A piece of the flow that is never split: a line of text, a row, a rule, a gap.
struct Piece
{
    // Points the piece takes from the flow, including padding and space below, so adding heights
    // up gives the next piece's top.
    double height = 0;
    // Called with the piece's top left corner in points. It stays empty for a kept-together block,
    // which is how paintPiece knows to paint the inner pieces instead.
    std::function<void(QPainter &, QPointF)> paint;
    int table = -1;              // the table whose row this is, or -1
    bool header = false;         // the table's header row
    std::vector<Piece> together; // the pieces of a block kept on one page
};

Piece drawn(double height, std::function<void(QPainter &, QPointF)> paint)
{
    Piece piece;
    piece.height = height;
    piece.paint = std::move(paint);
    return piece;
}

// Lays blocks out on one paint device, in points; painting converts to the device's units.
class Layout
{
public:
    // The scale is device dots for each point: at 1200 dpi it is 1200 / 72, about 16.67, so a 3 pt
    // gap becomes 50 units.
    Layout(QPaintDevice &device, double width)
        : m_device(device), m_scale(device.logicalDpiX() / pointsPerInch), m_width(width)
    {
    }

    // Also called for the blocks inside a kept-together group, so nested tables number themselves
    // in the same m_headers list.
    std::vector<Piece> pieces(const PdfBlocks &blocks)
    {
        std::vector<Piece> result;
        for (const PdfBlock &block : blocks)
            append(result, block);
        return result;
    }

    // Empty for a table without a header row. The index is a Piece's `table`, so pieces() must
    // have run on this same Layout.
    const std::vector<Piece> &tableHeader(int table) const { return m_headers.at(table); }

private:
    struct Line
    {
        QString text;
        double width; // points
    };

    double toPoints(double units) const { return units / m_scale; }
    double toUnits(double points) const { return points * m_scale; }

    // Measured against the output device, so that the widths used for wrapping and aligning match
    // what is drawn.
    QFontMetricsF metrics(const QFont &font) const { return QFontMetricsF(font, &m_device); }
    double lineHeight(const QFont &font) const { return toPoints(metrics(font).height()); }

    // Breaks text into lines no wider than `width` points, splitting inside a word only when the
    // word alone is too long.
    std::vector<Line> wrap(const QString &text, const QFont &font, double width) const
    {
        QTextLayout layout(text, font, &m_device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        std::vector<Line> lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before the line's start and length are read, since setting
            // it is what fills the line with text.
            line.setLineWidth(toUnits(width));
            // The space left at a break is trimmed before measuring; otherwise it would push
            // right-aligned and centred lines off to the left.
            const QString piece = text.mid(line.textStart(), line.textLength()).trimmed();
            lines.push_back({piece, toPoints(metrics(font).horizontalAdvance(piece))});
        }
        layout.endLayout();
        // At least one line comes back, so an empty text still takes up a line's height and
        // callers can count on a last line.
        if (lines.empty())
            lines.push_back({QString(), 0});
        return lines;
    }

    // Draws one line of text with its top at `top`, aligned inside [left, left + width].
    void drawLine(QPainter &painter,
                  const QFont &font,
                  const Line &line,
                  Qt::Alignment alignment,
                  double left,
                  double top,
                  double width) const
    {
        double x = left;
        if (alignment & Qt::AlignHCenter)
            x += (width - line.width) / 2;
        else if (alignment & Qt::AlignRight)
            x += width - line.width;
        painter.setFont(font);
        // drawText takes the baseline, not the top, so the font's ascent is added; it is already
        // in device units.
        painter.drawText(QPointF(toUnits(x), toUnits(top) + metrics(font).ascent()), line.text);
    }

    // The lines of a text wrapped at `width`, drawn one under the other.
    double textHeight(const std::vector<Line> &lines, const QFont &font) const
    {
        return double(lines.size()) * lineHeight(font);
    }
    void drawLines(QPainter &painter,
                   const QFont &font,
                   const std::vector<Line> &lines,
                   Qt::Alignment alignment,
                   double left,
                   double top,
                   double width) const
    {
        for (const Line &line : lines) {
            drawLine(painter, font, line, alignment, left, top, width);
            top += lineHeight(font);
        }
    }

    void append(std::vector<Piece> &out, const PdfBlock &block)
    {
        // The block's variant type picks the appendBlock overload, so a new kind of block needs an
        // overload of its own to compile.
        std::visit([&](const auto &value) { appendBlock(out, value); }, block);
    }

    void appendBlock(std::vector<Piece> &out, const PdfText &text)
    {
        const std::vector<Line> lines = wrap(text.text, text.font, m_width);
        const double height = lineHeight(text.font);
        // Each wrapped line is a piece of its own, so a long paragraph can continue on the next
        // page. Only the last one carries spaceBelow, which keeps the lines themselves evenly
        // spaced.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool last = i + 1 == lines.size();
            out.push_back(drawn(height + (last ? text.spaceBelow : 0),
                                [this, text, line = lines[i]](QPainter &painter, QPointF at) {
                                    drawLine(painter, text.font, line, text.alignment, at.x(),
                                             at.y(), m_width);
                                }));
        }
    }

    void appendBlock(std::vector<Piece> &out, const PdfGap &gap)
    {
        out.push_back(drawn(gap.height, [](QPainter &, QPointF) {}));
    }

    void appendBlock(std::vector<Piece> &out, const PdfRule &rule)
    {
        out.push_back(drawn(rule.band, [this, rule](QPainter &painter, QPointF at) {
            // Flat caps end the line exactly at the content edges and keep the gaps of a dashed
            // rule at full length. The default 3 pt dash with a 0.5 pt pen gives a pattern of 6
            // pen widths on and 6 off.
            QPen pen(Qt::black, toUnits(rule.thickness));
            pen.setCapStyle(Qt::FlatCap);
            if (rule.dashed) {
                // Dash lengths are in units of the pen's width.
                pen.setDashPattern({rule.dash / rule.thickness, rule.dash / rule.thickness});
            }
            painter.setPen(pen);
            // The line runs through the middle of its band: with the default 10 pt band it lies 5
            // pt below the piece's top.
            const double y = toUnits(at.y() + rule.band / 2);
            painter.drawLine(QPointF(toUnits(at.x()), y), QPointF(toUnits(at.x() + m_width), y));
            // Text is drawn with the painter's pen too, so the plain one is put back for the
            // pieces that follow.
            painter.setPen(Qt::black);
        }));
    }

    void appendBlock(std::vector<Piece> &out, const PdfTwoColumnRow &row)
    {
        // The gap comes off before the shares are taken: a 204 pt width leaves 200, so 116 pt go
        // to the label and 84 pt to the value.
        const double cells = m_width - columnGap;
        const double leftWidth = cells * 58 / 100;
        const double rightWidth = cells * 42 / 100;
        const std::vector<Line> left = wrap(row.left, row.font, leftWidth);
        const std::vector<Line> right = wrap(row.right, row.font, rightWidth);
        // The side with more lines sets the row's height, and the shorter one stays at the top.
        const double height =
            std::max(textHeight(left, row.font), textHeight(right, row.font)) + 2 * rowPadding;
        out.push_back(drawn(height, [=, this](QPainter &painter, QPointF at) {
            const double top = at.y() + rowPadding;
            drawLines(painter, row.font, left, Qt::AlignLeft, at.x(), top, leftWidth);
            drawLines(painter, row.font, right, Qt::AlignRight, at.x() + leftWidth + columnGap, top,
                      rightWidth);
        }));
    }

    // Measures the cells of one row and collects a painter for each; the tallest cell decides the
    // row's height. Body rows and the header row share this, so their columns line up.
    Piece tableRow(const QList<double> &weights, const QList<PdfTableCell> &cells)
    {
        std::vector<std::function<void(QPainter &, QPointF)>> painters;
        double height = 0;
        double x = 0;
        // Stops at the shorter of the two lists, so a cell without a weight is not drawn and a
        // missing cell leaves its column blank.
        for (qsizetype column = 0; column < cells.size() && column < weights.size(); ++column) {
            const PdfTableCell &cell = cells.at(column);
            const double width = m_width * weights.at(column) / 100;
            const double inner = width - 2 * cellPaddingX;
            if (cell.fittedNumber) {
                QFont font = cell.font;
                const double natural = toPoints(metrics(font).horizontalAdvance(cell.text));
                // The font shrinks in proportion to the excess: a 10 pt number 50 pt wide in a 40
                // pt box is set at 8 pt. The second test prevents a division by zero for empty
                // text in a column narrower than its padding.
                if (natural > inner && natural > 0)
                    font.setPointSizeF(font.pointSizeF() * inner / natural);
                // Measured again with the final font, because this width is what places the number
                // against the right edge.
                const Line line{cell.text, toPoints(metrics(font).horizontalAdvance(cell.text))};
                const double numberBoxHeight = cell.numberBoxHeight;
                height = std::max(height, numberBoxHeight + 2 * cellPaddingY);
                // Captures by value fix this column's x and width; the loop moves x on before the
                // painter runs, and the locals are gone by then.
                painters.push_back([=, this](QPainter &painter, QPointF at) {
                    const double boxLeft = at.x() + x + cellPaddingX;
                    const double bottom = at.y() + cellPaddingY + numberBoxHeight;
                    painter.setFont(font);
                    // The baseline sits one descent above the box's bottom, so shrunk and
                    // full-size numbers rest on the same lower edge.
                    painter.drawText(QPointF(toUnits(boxLeft + inner - line.width),
                                             toUnits(bottom) - metrics(font).descent()),
                                     line.text);
                });
            } else {
                const std::vector<Line> lines = wrap(cell.text, cell.font, inner);
                height = std::max(height, textHeight(lines, cell.font) + 2 * cellPaddingY);
                painters.push_back([=, this](QPainter &painter, QPointF at) {
                    drawLines(painter, cell.font, lines, cell.alignment, at.x() + x + cellPaddingX,
                              at.y() + cellPaddingY, inner);
                });
            }
            x += width;
        }
        return drawn(height, [painters](QPainter &painter, QPointF at) {
            for (const auto &paint : painters)
                paint(painter, at);
        });
    }

    // A solid line across the content width at the bottom of `row`, inside its height.
    Piece underlined(Piece row, double thickness)
    {
        // The old height is kept because the line starts where the row's own content ends. The
        // piece then grows by the thickness, so the next row begins below the line.
        const double height = row.height;
        // The row's painter is copied out first, since row.paint is about to be replaced by a
        // function that calls it.
        auto paintRow = row.paint;
        row.height += thickness;
        row.paint = [this, paintRow, height, thickness](QPainter &painter, QPointF at) {
            paintRow(painter, at);
            QPen pen(Qt::black, toUnits(thickness));
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            const double y = toUnits(at.y() + height + thickness / 2);
            painter.drawLine(QPointF(toUnits(at.x()), y), QPointF(toUnits(at.x() + m_width), y));
            painter.setPen(Qt::black);
        };
        return row;
    }

    void appendBlock(std::vector<Piece> &out, const PdfTable &table)
    {
        // The index is taken before the list grows, so it names the entry added next. Tables
        // without a header get an empty entry too, which keeps the later indexes right.
        const int index = int(m_headers.size());
        m_headers.emplace_back();
        if (!table.header.isEmpty()) {
            Piece header = tableRow(table.columnWeights, table.header);
            if (table.headerRule > 0)
                header = underlined(std::move(header), table.headerRule);
            header.table = index;
            header.header = true;
            // One copy is stored for repeating on later pages and another goes into the flow as
            // the table's first row.
            m_headers.back().push_back(header);
            out.push_back(header);
        }
        for (const QList<PdfTableCell> &cells : table.rows) {
            Piece row = tableRow(table.columnWeights, cells);
            row.table = index;
            out.push_back(row);
        }
    }

    void appendBlock(std::vector<Piece> &out, const PdfKeepTogether &group)
    {
        // The inner pieces are laid out in full and their heights added up, so paintFlow can test
        // the whole group as if it were one piece.
        Piece together;
        together.together = pieces(group.blocks);
        for (const Piece &piece : together.together)
            together.height += piece.height;
        out.push_back(std::move(together));
    }

    QPaintDevice &m_device;
    double m_scale; // device units per point
    double m_width;
    // Header pieces by table index, filled while pieces() runs and read while paintFlow repeats
    // headers.
    std::vector<std::vector<Piece>> m_headers;
};

// The position is a copy, so stepping through a group's inner pieces leaves the caller's own
// position alone.
void paintPiece(QPainter &painter, const Piece &piece, QPointF at)
{
    if (piece.paint) {
        piece.paint(painter, at);
        return;
    }
    for (const Piece &inner : piece.together) {
        paintPiece(painter, inner, at);
        at.ry() += inner.height;
    }
}

// Starts the next page of the writer at `size` (the painter's first page is begun by the caller).
class PageSequence
{
public:
    PageSequence(QPdfWriter &writer, QPainter &painter) : m_writer(writer), m_painter(painter) {}

    void start(const QPageSize &size)
    {
        // Size and margins are set before the page starts because they apply to the page that
        // begins next. Margins are zero so that drawing coordinates count from the paper's corner;
        // the paint functions add the configured margins themselves.
        m_writer.setPageSize(size);
        m_writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        // Beginning the painter opens the first page by itself, so newPage is asked for only from
        // the second call on.
        if (!m_started) {
            if (!m_painter.begin(&m_writer))
                throw StateError(QStringLiteral("Não foi possível gerar o PDF."));
            m_painter.setRenderHint(QPainter::Antialiasing);
            m_started = true;
        } else if (!m_writer.newPage()) {
            throw StateError(QStringLiteral("Não foi possível gerar o PDF."));
        }
    }

private:
    QPdfWriter &m_writer;
    QPainter &m_painter;
    bool m_started = false;
};

// Puts all the pieces on a single page, so nothing is split or repeated here.
void paintRoll(PageSequence &pages,
               QPainter &painter,
               const std::vector<Piece> &pieces,
               const ThermalPrintConfig &config)
{
    const QMarginsF margins = config.margins();
    // The final feed stands in place of the bottom margin. The sum is rounded up to a whole point
    // below, so 300.2 pt becomes a page of 301 and the last piece is not cut.
    double height = margins.top() + config.finalFeed();
    for (const Piece &piece : pieces)
        height += piece.height;
    // An exact match keeps Qt from swapping the custom size for a standard one close to it.
    pages.start(QPageSize(QSizeF(config.pageFormat().width, std::ceil(height)), QPageSize::Point,
                          QString(), QPageSize::ExactMatch));
    QPointF at(margins.left(), margins.top());
    for (const Piece &piece : pieces) {
        paintPiece(painter, piece, at);
        at.ry() += piece.height;
    }
}

// Fills A4 pages from top to bottom, starting a new page when the next piece would cross the
// bottom margin. The page format must have a height, which is read without a check, so toBytes
// comes here only for A4.
void paintFlow(PageSequence &pages,
               QPainter &painter,
               const Layout &layout,
               const std::vector<Piece> &pieces,
               const ThermalPrintConfig &config)
{
    const QMarginsF margins = config.margins();
    const double bottom = *config.pageFormat().height - margins.bottom();
    const double bodyHeight = bottom - margins.top();
    double y = 0;
    const auto newPage = [&] {
        pages.start(QPageSize(QPageSize::A4));
        y = margins.top();
    };
    const auto place = [&](const Piece &piece) {
        paintPiece(painter, piece, QPointF(margins.left(), y));
        y += piece.height;
    };
    std::function<void(const Piece &)> flow = [&](const Piece &piece) {
        // The inner pieces go through the same function, so a nested group that does fit on a page
        // still stays whole.
        if (!piece.together.empty() && piece.height > bodyHeight) {
            // Taller than a whole page: it cannot stay together, so it flows.
            for (const Piece &inner : piece.together)
                flow(inner);
            return;
        }
        // With the bottom at 800, a 20 pt piece at y 790 would end at 810 and so moves on. At the
        // top of a page a piece is placed whatever its height, since another page would give it no
        // more room and only leave a blank one.
        if (y + piece.height > bottom && y > margins.top()) {
            newPage();
            // Only a row that continues a table needs the header again; a header piece that moved
            // to the new page is itself about to be placed.
            if (piece.table >= 0 && !piece.header) {
                for (const Piece &header : layout.tableHeader(piece.table))
                    place(header);
            }
        }
        place(piece);
    };
    // The first page starts before any piece is looked at, so an empty list of blocks still gives
    // one blank page.
    newPage();
    for (const Piece &piece : pieces)
        flow(piece);
}

} // namespace

void PdfDocument::addContent(const ThermalPrintConfig &config, PdfBlocks blocks)
{
    // Only the paper width is kept of the configuration; toBytes builds an equal one from it.
    m_contents.push_back({config.paperWidthMm(), std::move(blocks)});
}

QByteArray PdfDocument::toBytes() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer is declared outside the inner block, so it outlives the writer. The painter,
    // declared after the writer, is destroyed before it, also when an exception leaves the block.
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Pellacorda Desktop"));
        QPainter painter;
        PageSequence pages(writer, painter);
        for (const Content &content : m_contents) {
            const ThermalPrintConfig config(content.paperWidthMm);
            // One Layout for each content, alive until that content is painted, because its pieces
            // call back into it. Each content starts on a page of its own, so roll and A4 contents
            // can share a document.
            Layout layout(writer, config.contentWidth());
            const std::vector<Piece> pieces = layout.pieces(content.blocks);
            if (config.isA4())
                paintFlow(pages, painter, layout, pieces, config);
            else
                paintRoll(pages, painter, pieces, config);
        }
        // Ending the painter completes the PDF, so it has to happen before the bytes are judged.
        // With no contents the painter was never begun, the bytes stay empty and the check below
        // raises.
        if (painter.isActive() && !painter.end())
            throw StateError(QStringLiteral("Não foi possível gerar o PDF."));
    }
    if (bytes.isEmpty())
        throw StateError(QStringLiteral("Não foi possível gerar o PDF."));
    return bytes;
}

} // namespace pellacorda

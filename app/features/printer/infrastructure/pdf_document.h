#pragma once

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QString>

#include <variant>
#include <vector>

namespace pellacorda {

class ThermalPrintConfig;
struct PdfBlock;
using PdfBlocks = std::vector<PdfBlock>;

// The blocks a PDF page is laid out from, top to bottom, each as wide as the page's content.
// Sizes are in points. Every text names its font, so a document embeds only the faces it was
// given.

// Text wrapped at word boundaries inside the content width.
struct PdfText
{
    QString text;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft; // left, centre or right
    double spaceBelow = 0;
};

struct PdfGap
{
    double height = 0;
};

// A horizontal line across the content width, centred in a band of its own height.
struct PdfRule
{
    bool dashed = false;
    double thickness = 0.5;
    double band = 10;
    double dash = 3; // dash and gap lengths of a dashed rule
};

// A label and its value on one row: the label in the left 58 % (less a 4 pt gap), the value
// right-aligned in the right 42 %, both wrapping at the top of the row, 1.5 pt above and below.
struct PdfTwoColumnRow
{
    QString left;
    QString right;
    QFont font;
};

struct PdfTableCell
{
    QString text;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    // A number in a box one line high: shrunk to fit the box when wider, at its bottom right.
    bool fittedNumber = false;
    double numberBoxHeight = 12.3;
};

// A borderless table over the content width, its columns shares of 100. The header row, when
// there is one, is repeated at the top of every page the table continues on, with a solid line
// of `headerRule` points under it when that is above 0; rows are never split.
struct PdfTable
{
    QList<double> columnWeights;
    QList<PdfTableCell> header;
    QList<QList<PdfTableCell>> rows;
    double headerRule = 0;
};

// Blocks that move whole to the next page when they do not fit in what is left of this one.
struct PdfKeepTogether
{
    PdfBlocks blocks;
};

struct PdfBlock : std::variant<PdfText, PdfGap, PdfRule, PdfTwoColumnRow, PdfTable, PdfKeepTogether>
{
    using variant::variant;
};

// A PDF built page by page and written out as bytes at the end; measuring and painting both
// happen then, on the writer itself.
class PdfDocument
{
public:
    // The document's bytes. Raises StateError when the PDF cannot be written.
    QByteArray toBytes() const;

    // Appends the blocks as `config`'s pages: on a roll, one page exactly as tall as the blocks
    // plus the blank band before the cut; on A4, as many pages as the flow needs.
    void addContent(const ThermalPrintConfig &config, PdfBlocks blocks);

private:
    struct Content
    {
        int paperWidthMm;
        PdfBlocks blocks;
    };
    std::vector<Content> m_contents;
};

} // namespace pellacorda

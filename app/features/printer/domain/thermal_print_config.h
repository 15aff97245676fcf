#pragma once

#include <QMarginsF>

#include <array>
#include <optional>
#include <utility>

namespace pellacorda {

// Where a thermal printer puts the text, in printer dots; it travels with every print request.
struct NativeCalibration
{
    int marginDots = 0;    // left margin
    int areaDots = 0;      // printable width
    int topFeedDots = 0;   // paper fed before the body
    int finalFeedDots = 0; // paper fed before the cut

    // The four values under the names the host reads, always in this order.
    std::array<std::pair<const char *, int>, 4> entries() const
    {
        return {{{"marginDots", marginDots},
                 {"areaDots", areaDots},
                 {"topFeedDots", topFeedDots},
                 {"finalFeedDots", finalFeedDots}}};
    }
};

// The page of the PDF that replaces a print, in points (72 per inch). A roll has no height: the
// page is as tall as its content.
struct ThermalPageFormat
{
    double width = 0;
    std::optional<double> height;
};

// The paper geometry of one paper width, the single place where it is decided: 58 and 80 mm
// thermal rolls, and 210 (A4) for PDF documents only.
class ThermalPrintConfig
{
public:
    static constexpr int dotsPerInch = 203;

    // Any width but 58, 80 or 210 raises an ArgumentError naming `paperWidthMm`.
    explicit ThermalPrintConfig(int paperWidthMm);

    int paperWidthMm() const { return m_paperWidthMm; }
    bool isA4() const { return m_paperWidthMm == 210; }

    // Millimetres in printer dots, to the nearest dot (halves away from zero).
    static int dots(double millimetres);

    NativeCalibration nativeCalibration() const;

    ThermalPageFormat pageFormat() const;
    double sideMargin() const;
    // Left, top, right, bottom.
    QMarginsF margins() const;
    // Height of the blank band after a roll's content, so the cut leaves the text whole.
    double finalFeed() const;
    double contentWidth() const { return pageFormat().width - 2 * sideMargin(); }

private:
    double marginMillimetres() const { return m_paperWidthMm == 58 ? 3.0 : 4.0; }

    int m_paperWidthMm;
};

} // namespace pellacorda

/*
 * Draws the small mark of a delivery app with QPainter calls, so it is made of shapes and text
 * rather than loaded from an image. checkoutAppMark wraps an engine that holds just the app id.
 * When the icon is painted, paint fits the 26 by 20 box into the given rectangle and drawMark
 * picks one drawing function by id. The drawings use box coordinates and share one painter, so a
 * pen, brush or font set by one step stays for the next until it is replaced.
 */
#include "features/pdv/ui/checkout_app_mark.h"

#include "core/widgets/painted_icon_engine.h"

#include <QPainter>
#include <QPainterPath>

namespace pellacorda {
namespace {

const QColor dark(0x17, 0x17, 0x17);

// The pixel size is in box units, because the painter is already scaled: size 11 comes out 22
// pixels high at scale 2. The font and pen stay changed afterwards, so a stroke that follows must
// set its own pen.
void letters(
    QPainter &painter, const QRectF &box, const QString &text, const QColor &color, int pixelSize)
{
    QFont font = painter.font();
    font.setPixelSize(pixelSize);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, text);
}

// Turns the outline off, so shapes keep their exact size. That holds until the next setPen, which
// letters also calls.
void fill(QPainter &painter, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
}

// Each drawing works in the 26 by 20 box.
void drawIfood(QPainter &painter)
{
    const QColor red(0xEA, 0x1D, 0x2C);
    fill(painter, red);
    painter.drawRoundedRect(QRectF(0, 1, 26, 18), 5, 5);
    // The text box is 15 high instead of 20, which centres the letters at y 7.5 and leaves room
    // for the arc below.
    letters(painter, QRectF(0, 0, 26, 15), QStringLiteral("iF"), Qt::white, 11);
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. From
    // 200 the arc sweeps 140 degrees to 340, through the bottom at 270, which makes a smile.
    painter.drawArc(QRectF(8, 9, 10, 6), 200 * 16, 140 * 16);
}

void draw99Food(QPainter &painter)
{
    fill(painter, QColor(0xFF, 0xCC, 0x00));
    painter.drawRoundedRect(QRectF(3, 0, 20, 20), 5, 5);
    letters(painter, QRectF(3, 0, 20, 20), QStringLiteral("99"), Qt::black, 11);
}

void drawRappi(QPainter &painter)
{
    // Two curls meeting in the middle.
    QPainterPath moustache;
    // The outline starts and ends at (13, 9) and mirrors around x = 13: the left tip (2, 11)
    // answers the right tip (24, 11). Change a point together with its partner at 26 - x.
    moustache.moveTo(13, 9);
    moustache.cubicTo(10, 5, 4, 6, 2, 11);
    moustache.cubicTo(1, 13, 3, 15, 5, 13);
    moustache.cubicTo(7, 16, 11, 15, 13, 12);
    moustache.cubicTo(15, 15, 19, 16, 21, 13);
    moustache.cubicTo(23, 15, 25, 13, 24, 11);
    moustache.cubicTo(22, 6, 16, 5, 13, 9);
    fill(painter, QColor(0xF0, 0x4E, 0x37));
    painter.drawPath(moustache);
    letters(painter, QRectF(0, -1, 26, 9), QStringLiteral("R"), QColor(0xF0, 0x4E, 0x37), 8);
}

void drawZeDelivery(QPainter &painter)
{
    fill(painter, QColor(0xFF, 0xC8, 0x00));
    painter.drawEllipse(QRectF(3, 0, 20, 20));
    painter.setPen(QPen(dark, 1.2));
    painter.setBrush(Qt::NoBrush);
    // Shares the centre (13, 10) with the disc, leaving a yellow rim 2.5 wide outside the ring.
    painter.drawEllipse(QRectF(5.5, 2.5, 15, 15));
    letters(painter, QRectF(3, 0, 20, 20), QStringLiteral("Z"), dark, 10);
}

void drawKeeta(QPainter &painter)
{
    letters(painter, QRectF(0, -1, 26, 22), QStringLiteral("K"), QColor(0x7C, 0x3A, 0xED), 20);
}

void drawAiqfome(QPainter &painter)
{
    QPainterPath cloud;
    cloud.addEllipse(QRectF(2, 7, 10, 10));
    cloud.addEllipse(QRectF(7, 2, 12, 12));
    cloud.addEllipse(QRectF(14, 6, 10, 10));
    cloud.addRoundedRect(QRectF(5, 10, 16, 8), 4, 4);
    // Set before simplified(), which follows the fill rule. The default odd-even rule would leave
    // holes where two shapes overlap.
    cloud.setFillRule(Qt::WindingFill);
    fill(painter, QColor(0x7E, 0x22, 0xCE));
    painter.drawPath(cloud.simplified());
    // Just the brush changes; the missing outline set by fill still applies to the eyes.
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(9, 8, 3, 3.5));
    painter.drawEllipse(QRectF(14, 8, 3, 3.5));
}

void drawDeliveryMuch(QPainter &painter)
{
    const QColor red(0xEF, 0x44, 0x44);
    QPainterPath hat;
    hat.addEllipse(QRectF(4, 1, 8, 8));
    hat.addEllipse(QRectF(9, 0, 8, 8));
    hat.addEllipse(QRectF(14, 1, 8, 8));
    hat.addRect(QRectF(7, 5, 12, 9));
    hat.setFillRule(Qt::WindingFill);
    painter.setPen(QPen(red, 1.5));
    painter.setBrush(Qt::NoBrush);
    // This shape is stroked, so simplified() matters: without it the arcs inside the overlaps
    // would show as lines across the hat.
    painter.drawPath(hat.simplified());
    painter.drawRoundedRect(QRectF(7, 15, 12, 4), 1, 1);
    letters(painter, QRectF(7, 5, 12, 10), QStringLiteral("D"), red, 8);
}

void drawScooter(QPainter &painter)
{
    const QColor grey(0x6B, 0x72, 0x80);
    painter.setPen(QPen(grey, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(3, 13, 5, 5));
    painter.drawEllipse(QRectF(18, 13, 5, 5));
    QPainterPath body;
    // The floor runs at y 15.5, the height of both wheel centres, from the left wheel's edge at x
    // 8 almost to the right wheel at x 18.
    body.moveTo(8, 15.5);
    body.lineTo(17, 15.5);
    body.lineTo(19, 6);
    body.lineTo(22, 6);
    painter.drawPath(body);
    fill(painter, grey);
    painter.drawRoundedRect(QRectF(4, 7, 8, 6), 1.5, 1.5);
}

class CheckoutAppMarkEngine : public PaintedIconEngine
{
public:
    explicit CheckoutAppMarkEngine(QString appId) : m_appId(std::move(appId)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // The painter belongs to the caller, and the steps below change its transform, opacity,
        // pen, brush and font.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        // Centred in the rectangle at the box's proportions.
        const qreal scale = std::min(rect.width() / qreal(checkoutAppMarkBox.width()),
                                     rect.height() / qreal(checkoutAppMarkBox.height()));
        // Transforms apply to the drawing in reverse order: the box's middle moves to the origin,
        // is scaled, then moves to the rectangle's middle. In a 52 by 52 rectangle the scale is
        // min(2, 2.6) = 2, so the mark covers 52 by 40.
        painter->translate(rect.center() + QPointF(0.5, 0.5));
        painter->scale(scale, scale);
        painter->translate(-checkoutAppMarkBox.width() / 2.0, -checkoutAppMarkBox.height() / 2.0);
        drawMark(*painter);
        painter->restore();
    }

    QIconEngine *clone() const override { return new CheckoutAppMarkEngine(m_appId); }

private:
    // Ids match exactly, case included; an id without an entry, even an empty one, falls through
    // to the scooter.
    void drawMark(QPainter &painter) const
    {
        using Drawing = void (*)(QPainter &);
        static const std::pair<const char *, Drawing> drawings[] = {
            {"ifood", drawIfood},
            {"99food", draw99Food},
            {"rappi", drawRappi},
            {"ze-delivery", drawZeDelivery},
            {"keeta", drawKeeta},
            {"aiqfome", drawAiqfome},
            {"delivery-much", drawDeliveryMuch},
        };
        for (const auto &[id, draw] : drawings)
            if (m_appId == QLatin1String(id)) {
                draw(painter);
                return;
            }
        drawScooter(painter);
    }

    QString m_appId;
};

} // namespace

QIcon checkoutAppMark(const QString &appId)
{
    // QIcon takes ownership of the engine.
    return QIcon(new CheckoutAppMarkEngine(appId));
}

} // namespace pellacorda

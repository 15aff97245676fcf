/*
 * Draws cart lines by hand and finds out which control the mouse is on. Painting, clicks and
 * tooltips take the control positions from `controlRect()`, so a control answers where it is
 * drawn. That layout runs from the right edge inwards with fixed widths, and the name and price
 * get what remains. The line itself comes straight from CartLineModel, while a click leaves as a
 * signal with the row, and nothing here changes the cart.
 */
#include "features/pdv/ui/cart_line_delegate.h"

#include "core/formatters/money_formatter.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

namespace pellacorda {
namespace {

// Pixel sizes of the fixed parts of a row. Extra row width goes to the name and price column
// alone.
constexpr int padding = 8;
constexpr int photoSide = 48;
constexpr int stepSide = 30;
constexpr int quantityWidth = 64;
constexpr int totalWidth = 96;
constexpr int removeSide = 32;

const QColor badgeColor(0x0A, 0x2B, 0x82);
const QColor removeColor(0xDC, 0x35, 0x45);

QRect totalRect(const QRect &row)
{
    // The gap of 4 and `totalWidth` are counted again in `controlRect()` to place the stepper, so
    // both places must change together or the total runs into the buttons.
    const QRect remove = CartLineDelegate::controlRect(CartControl::remove, row);
    return QRect(remove.left() - 4 - totalWidth, row.top(), totalWidth, row.height());
}

constexpr int priceLineHeight = 20;

// The name is a little smaller than the list's text and the price smaller still, so two name
// lines and the price fit the normal row.
QFont nameFontOf(const QFont &base)
{
    QFont font = scaledFont(base, 0.87);
    font.setBold(true);
    return font;
}

QFont priceFontOf(const QFont &base)
{
    return scaledFont(base, 0.8);
}

// Where the name's two lines go: above the price line.
QRect nameArea(const QRect &row)
{
    // In a row 72 high starting at 0 the price line begins at 46, which leaves the name 41 pixels
    // from 5 on.
    const QRect price = CartLineDelegate::controlRect(CartControl::unitPrice, row);
    return QRect(price.left(), row.top() + 5, price.width(), price.top() - row.top() - 5);
}

QString unitPriceText(const CartItem &item)
{
    return QStringLiteral("R$ ") + toBrazilianMoney(item.unitPrice()) + QStringLiteral(" un.  ✎");
}

// The name wrapped at words into at most two lines, the second cut with an ellipsis.
QString twoLines(const QString &name, const QFont &font, int width)
{
    // Just one line is laid out, to learn where the text breaks at this width. The second line
    // needs no layout, as `elidedText()` cuts it.
    QTextLayout layout(name, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid())
        return name;
    first.setLineWidth(width);
    // Index of the first character that did not fit; at the end of the name there is no second
    // line and the name goes back unchanged.
    const int rest = first.textStart() + first.textLength();
    layout.endLayout();
    if (rest >= name.size())
        return name;
    const QFontMetrics metrics(font);
    // Trimming drops the blank at the break: "Arroz Branco Tipo 1" broken after "Branco " becomes
    // "Arroz Branco" over "Tipo 1".
    return name.left(rest).trimmed() + QLatin1Char('\n') +
           metrics.elidedText(name.mid(rest).trimmed(), Qt::ElideRight, width);
}

void paintRoundButton(QPainter *painter, const QRect &area, const QString &sign, const QColor &ink)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ink, 1.5));
    painter->setBrush(Qt::NoBrush);
    // The circle is inset by 3, so a 30 pixel square shows one of 24 while the whole square takes
    // the click. The sign uses the font the caller left on the painter.
    painter->drawEllipse(QRectF(area).adjusted(3, 3, -3, -3));
    painter->drawText(area, Qt::AlignCenter, sign);
    painter->restore();
}

} // namespace

CartLineDelegate::CartLineDelegate(CartPhotoLookup photos, QObject *parent)
    : QStyledItemDelegate(parent), m_photos(std::move(photos))
{
}

QRect CartLineDelegate::controlRect(CartControl control, const QRect &row)
{
    const int middle = row.top() + row.height() / 2;
    // The 1 is added because `QRect::right()` is the last pixel inside, not the one after it. In a
    // row 400 wide starting at 0, `right()` is 399 and the button starts at 399 - 8 - 32 + 1 =
    // 360, leaving 8 pixels free after it.
    const QRect remove(row.right() - padding - removeSide + 1, middle - removeSide / 2, removeSide,
                       removeSide);
    // Leaves the total's column with 4 pixels on both sides. In the 400 wide row this is 256, so
    // increase starts at 226, quantity at 162 and decrease at 132.
    const int stepperRight = remove.left() - 4 - totalWidth - 4;
    const QRect increase(stepperRight - stepSide, middle - stepSide / 2, stepSide, stepSide);
    const QRect quantity(increase.left() - quantityWidth, middle - stepSide / 2, quantityWidth,
                         stepSide);
    const QRect decrease(quantity.left() - stepSide, middle - stepSide / 2, stepSide, stepSide);
    switch (control) {
    case CartControl::remove:
        return remove;
    case CartControl::increase:
        return increase;
    case CartControl::quantity:
        return quantity;
    case CartControl::decrease:
        return decrease;
    case CartControl::unitPrice: {
        const int left = row.left() + padding + photoSide + 10;
        // The price takes the room between the photo and the stepper: 132 - 8 - 66 = 58 in the 400
        // wide row. At 342 or less nothing is left, and the floor of zero keeps the width from
        // turning negative; an empty rectangle contains no point, so it cannot be clicked.
        return QRect(left, row.bottom() - 5 - priceLineHeight, qMax(0, decrease.left() - 8 - left),
                     priceLineHeight);
    }
    }
    return {};
}

int CartLineDelegate::rowHeight(const QFont &font)
{
    // Two name lines, the price line and the margins.
    const QFontMetrics name(nameFontOf(font));
    const QFontMetrics price(priceFontOf(font));
    // The 10 is a margin of 5 above and below. Names 18 high need 36 + 20 + 10 = 66 and stay at
    // 72, while names 24 high need 78.
    return qMax(normalRowHeight, 2 * name.height() + qMax(price.height(), priceLineHeight) + 10);
}

QSize CartLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The height depends on the font and not on the line, which the cart's list relies on when it
    // treats its rows as equally high.
    return QSize(option.rect.width(), rowHeight(option.font));
}

void CartLineDelegate::paint(QPainter *painter,
                             const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    // The model must be the CartLineModel itself; under a proxy the cast gives null and the row
    // stays blank.
    const auto *model = qobject_cast<const CartLineModel *>(index.model());
    if (!model)
        return;
    const CartItem &item = model->itemAt(index.row());
    const ThemeData &theme = ApplicationTheme::current();
    const QRect row = option.rect;
    const QColor ink = theme.textMain;
    const QColor muted = theme.textMuted;
    const QColor controlInk = m_enabled ? theme.colors.primary : muted;
    // Only the dark theme fills the row; in the light one the view's own background shows through.
    if (theme.dark)
        painter->fillRect(row, theme.colors.surface);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect photo(row.left() + padding, row.top() + (row.height() - photoSide) / 2, photoSide,
                      photoSide);
    // Calling an empty lookup would throw, so having none is treated like a product without a
    // picture.
    const QPixmap picture = m_photos ? m_photos(item.product().id(), photo.size()) : QPixmap();
    QPainterPath clip;
    clip.addRoundedRect(photo, 6, 6);
    // Without a picture a filled square with a small outlined box stands in, its line a third of
    // the way down.
    if (picture.isNull()) {
        painter->fillPath(clip, theme.dark ? theme.pageBackground : QColor(0xF1, 0xF3, 0xF6));
        painter->setPen(QPen(muted, 1.5));
        painter->setBrush(Qt::NoBrush);
        const QRect box = photo.adjusted(14, 16, -14, -14);
        painter->drawRect(box);
        painter->drawLine(box.left(), box.top() + box.height() / 3, box.right(),
                          box.top() + box.height() / 3);
    } else {
        // The clip rounds the picture's corners. It is centred by its own size, so a narrow one
        // keeps equal space on both sides.
        painter->setClipPath(clip);
        painter->drawPixmap(photo.center() - QPoint(picture.width() / 2, picture.height() / 2),
                            picture);
        // Left on, the clip would swallow the texts and buttons drawn next, as they lie outside
        // the photo.
        painter->setClipping(false);
    }

    const QRect name = nameArea(row);
    const QFont nameFont = nameFontOf(option.font);
    painter->setFont(nameFont);
    painter->setPen(ink);
    painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                      twoLines(item.product().name(), nameFont, name.width()));

    const QFont priceFont = priceFontOf(option.font);
    painter->setFont(priceFont);
    const QRect price = controlRect(CartControl::unitPrice, row);
    painter->setPen(m_enabled ? theme.colors.primary : muted);
    const QString priceText = unitPriceText(item);
    painter->drawText(price, Qt::AlignLeft | Qt::AlignVCenter, priceText);
    if (item.isWholesaleApplied()) {
        // The badge has no fixed place: it starts 8 pixels after the measured end of the price, so
        // the text must be measured in the font it was drawn with. Its own width adds 6 pixels on
        // each side of the word.
        const int left = price.left() + QFontMetrics(priceFont).horizontalAdvance(priceText) + 8;
        QFont badgeFont = scaledFont(option.font, 0.7);
        badgeFont.setBold(true);
        const QRect badge(left, price.top() + 2,
                          QFontMetrics(badgeFont).horizontalAdvance(QStringLiteral("Atacado")) + 12,
                          price.height() - 4);
        painter->setPen(Qt::NoPen);
        painter->setBrush(badgeColor);
        painter->drawRoundedRect(badge, 4, 4);
        painter->setPen(Qt::white);
        painter->setFont(badgeFont);
        painter->drawText(badge, Qt::AlignCenter, QStringLiteral("Atacado"));
    }
    // Back to the row's font, in which the two stepper signs are drawn. The same is done again
    // before the remove button, after the bold quantity.
    painter->setFont(option.font);

    paintRoundButton(painter, controlRect(CartControl::decrease, row), QStringLiteral("−"),
                     controlInk);
    paintRoundButton(painter, controlRect(CartControl::increase, row), QStringLiteral("+"),
                     controlInk);
    QFont quantityFont = option.font;
    quantityFont.setBold(true);
    painter->setFont(quantityFont);
    painter->setPen(m_enabled ? ink : muted);
    painter->drawText(controlRect(CartControl::quantity, row), Qt::AlignCenter,
                      cartQuantityText(item));
    painter->setPen(ink);
    painter->drawText(totalRect(row), Qt::AlignRight | Qt::AlignVCenter,
                      QStringLiteral("R$ ") + toBrazilianMoney(item.totalPrice()));
    painter->setFont(option.font);
    paintRoundButton(painter, controlRect(CartControl::remove, row), QStringLiteral("✕"),
                     m_enabled ? removeColor : muted);

    painter->setPen(theme.divider.color);
    // Drawn on the row's last pixel line, which still belongs to this row, so the next one does
    // not paint over it.
    painter->drawLine(row.left() + padding, row.bottom(), row.right() - padding, row.bottom());
    painter->restore();
}

std::optional<CartControl> CartLineDelegate::controlAt(const QPoint &point, const QRect &row)
{
    for (CartControl control : {CartControl::decrease, CartControl::quantity, CartControl::increase,
                                CartControl::remove}) {
        if (controlRect(control, row).contains(point))
            return control;
    }
    // The price line answers only where its text is.
    if (controlRect(CartControl::unitPrice, row).contains(point))
        return CartControl::unitPrice;
    // The photo, the name and the line total are not controls.
    return std::nullopt;
}

bool CartLineDelegate::editorEvent(QEvent *event,
                                   QAbstractItemModel *,
                                   const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    // Acts on the release of the left button. Returning false for other events leaves them to the
    // view.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *click = static_cast<QMouseEvent *>(event);
    if (click->button() != Qt::LeftButton)
        return false;
    const std::optional<CartControl> control = controlAt(click->position().toPoint(), option.rect);
    // While disabled a click counts as not handled and no signal goes out, though tooltips still
    // appear.
    if (!control || !m_enabled)
        return false;
    Q_EMIT controlActivated(*control, index.row());
    return true;
}

bool CartLineDelegate::helpEvent(QHelpEvent *event,
                                 QAbstractItemView *view,
                                 const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    // An empty result compares unequal to each control, so the checks below need no test for it.
    const std::optional<CartControl> control = controlAt(event->pos(), option.rect);
    QString tip;
    if (control == CartControl::decrease)
        tip = QStringLiteral("Diminuir quantidade");
    else if (control == CartControl::increase)
        tip = QStringLiteral("Aumentar quantidade");
    else if (control == CartControl::remove)
        tip = QStringLiteral("Remover item");
    // The quantity and the price have no tip of their own and go to the base class, like the
    // points outside the controls.
    if (tip.isEmpty())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

} // namespace pellacorda

/*
 * Paints a catalog product as a card or a line and turns a left click on it into a signal.
 * Painting, clicks and tooltips all take the card and its star from the same two functions,
 * cardRect and starRect, so what is drawn is what reacts. Every index must belong to a
 * CatalogProductModel, from whose row the product is fetched anew at each paint. The favourites
 * provider decides how the star looks and whether it reacts; the delegate itself only emits
 * favoriteToggled and leaves the change to whoever listens.
 */
#include "features/catalog/ui/product_card_delegate.h"

#include "core/theme/theme_roles.h"
#include "features/catalog/application/product_favorites_provider.h"
#include "features/catalog/ui/catalog_product_model.h"
#include "features/catalog/ui/catalog_styles.h"
#include "features/catalog/ui/product_photo_cache.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace pellacorda {
namespace {

constexpr int photoHeight = 110;
constexpr int padding = 10;

// The cast is unchecked: an index of a proxy model placed in between would be read as the wrong
// type. Null when the row has no product any more.
const Product *productOf(const QModelIndex &index)
{
    return static_cast<const CatalogProductModel *>(index.model())->productAt(index.row());
}

// A box outline, the picture of a product without photo.
void paintFallbackBox(QPainter *painter, const QRect &area, const QColor &color)
{
    // The box is 3/4 as high as it is wide, and moving it down by an eighth of its width keeps it
    // centred. A photo area of 218 by 110 gives a width of 55 and a height of 41.
    const int side = qMin(area.width(), area.height()) / 2;
    const QRect box(area.center().x() - side / 2, area.center().y() - side / 2 + side / 8, side,
                    side * 3 / 4);
    painter->save();
    painter->setPen(QPen(color, 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(box);
    painter->drawLine(box.left(), box.top() + box.height() / 3, box.right(),
                      box.top() + box.height() / 3);
    painter->drawLine(box.center().x(), box.top(), box.center().x(), box.top() + box.height() / 3);
    painter->restore();
}

} // namespace

ProductCardDelegate::ProductCardDelegate(ProductFavoritesProvider &favorites,
                                         ProductPhotoCache &photos,
                                         QObject *parent)
    : QStyledItemDelegate(parent), m_favorites(favorites), m_photos(photos)
{
}

QRect ProductCardDelegate::cardRect(const QRect &cell)
{
    // Half the gap on each side adds up to one whole gap between neighbours: a cell of 232 by 222
    // holds a card of 220 by 210.
    return cell.adjusted(cardGap / 2, cardGap / 2, -cardGap / 2, -cardGap / 2);
}

QRect ProductCardDelegate::starRect(const QRect &cell)
{
    const QRect card = cardRect(cell);
    // A 32 pixel square in the top right corner, over the photo; it is also the click and tooltip
    // target, hence larger than the 22 pixel glyph.
    return QRect(card.right() - 36, card.top() + 4, 32, 32);
}

QSize ProductCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Line rows take the width the view offers and the height of two text lines, which is what
    // paintLine fills with the name and the barcode.
    if (m_shape == Shape::line)
        return QSize(option.rect.width(), option.fontMetrics.height() * 2 + 2 * padding);
    return QSize(maximumCardWidth + cardGap, cardHeight + cardGap);
}

void ProductCardDelegate::paint(QPainter *painter,
                                const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const Product *product = productOf(index);
    if (!product)
        return; // deleted since the list was read: the next reload drops it
    // Saved and restored around both shapes, since they change pen and font and the view goes on
    // with the same painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_shape == Shape::card)
        paintCard(painter, option, *product);
    else
        paintLine(painter, option, *product);
    painter->restore();
}

void ProductCardDelegate::paintCard(QPainter *painter,
                                    const QStyleOptionViewItem &option,
                                    const Product &product) const
{
    const QPalette &palette = option.palette;
    const QRect card = cardRect(option.rect);
    const bool hovered = option.state & QStyle::State_MouseOver;
    QPainterPath outline;
    // The half pixel inset puts the middle of the 1 pixel pen on pixel centres, so the border
    // stays sharp under antialiasing.
    outline.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter->fillPath(outline, palette.base());
    painter->setPen(QPen(hovered ? palette.highlight().color() : palette.mid().color(), 1));
    painter->drawPath(outline);

    const QRect photoArea(card.left() + 1, card.top() + 1, card.width() - 2, photoHeight);
    painter->save();
    // Without the clip the photo's background would cover the rounded corners. The inner save and
    // restore end the clip before the star and the texts are drawn.
    painter->setClipPath(outline);
    painter->fillRect(photoArea, palette.alternateBase());
    const QPixmap photo = m_photos.photoFor(product.id(), photoArea.size() - QSize(12, 12));
    if (photo.isNull()) {
        paintFallbackBox(painter, photoArea, palette.mid().color());
    } else {
        painter->drawPixmap(photoArea.center().x() - photo.width() / 2,
                            photoArea.center().y() - photo.height() / 2, photo);
    }
    painter->restore();

    const bool favorite = m_favorites.isFavorite(product.id());
    const bool enabled = m_favorites.canToggle();
    QFont starFont = option.font;
    starFont.setPixelSize(22);
    painter->setFont(starFont);
    QColor starColor = favorite ? BrandColors::accentYellow : palette.text().color();
    // A faded star shows that a click on it will do nothing, as editorEvent asks canToggle too.
    if (!enabled)
        starColor.setAlpha(90);
    painter->setPen(starColor);
    painter->drawText(starRect(option.rect), Qt::AlignCenter,
                      favorite ? QStringLiteral("★") : QStringLiteral("☆"));

    const QRect text(card.left() + padding, photoArea.bottom() + 6, card.width() - 2 * padding,
                     card.bottom() - photoArea.bottom() - 10);
    QFont nameFont = option.font;
    nameFont.setBold(true);
    const QFontMetrics nameMetrics(nameFont);
    painter->setFont(nameFont);
    painter->setPen(palette.text().color());
    // At most two lines: the second one ends in an ellipsis when the name is longer.
    const QString name = product.name();
    QString first = name;
    QString second;
    if (nameMetrics.horizontalAdvance(name) > text.width()) {
        // Shortens the name to the longest start that fits, then goes back to the last space in
        // it. If "ARROZ BRANCO TI" fits out of "ARROZ BRANCO TIPO 1", the lines become "ARROZ
        // BRANCO" and "TIPO 1". Without a space the word itself is cut.
        int cut = name.size();
        while (cut > 0 && nameMetrics.horizontalAdvance(name.left(cut)) > text.width())
            --cut;
        const int space = name.left(cut).lastIndexOf(u' ');
        if (space > 0)
            cut = space;
        first = name.left(cut);
        second = nameMetrics.elidedText(name.mid(cut).trimmed(), Qt::ElideRight, text.width());
    }
    const int lineHeight = nameMetrics.height();
    painter->drawText(QRect(text.left(), text.top(), text.width(), lineHeight),
                      Qt::AlignLeft | Qt::AlignVCenter, first);
    if (!second.isEmpty())
        painter->drawText(QRect(text.left(), text.top() + lineHeight, text.width(), lineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, second);

    QFont priceFont = scaledFont(option.font, 1.1);
    priceFont.setBold(true);
    painter->setFont(priceFont);
    painter->setPen(palette.highlight().color());
    // Two name lines are reserved even if one is used, so the prices of neighbouring cards stand
    // at the same height.
    const int priceTop = text.top() + 2 * lineHeight + 2;
    painter->drawText(QRect(text.left(), priceTop, text.width(), QFontMetrics(priceFont).height()),
                      Qt::AlignLeft | Qt::AlignVCenter, catalogPriceText(product.price()));

    QFont small = scaledFont(option.font, 0.8);
    painter->setFont(small);
    painter->setPen(palette.placeholderText().color());
    painter->drawText(QRect(text.left(), text.bottom() - QFontMetrics(small).height(), text.width(),
                            QFontMetrics(small).height()),
                      Qt::AlignLeft | Qt::AlignVCenter, product.barcode());
}

void ProductCardDelegate::paintLine(QPainter *painter,
                                    const QStyleOptionViewItem &option,
                                    const Product &product) const
{
    const QPalette &palette = option.palette;
    const QRect row = option.rect;
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(row, palette.alternateBase());
    painter->setPen(palette.mid().color());
    painter->drawLine(row.bottomLeft(), row.bottomRight());

    QFont priceFont = option.font;
    priceFont.setBold(true);
    const QString price = catalogPriceText(product.price());
    // Measured in the bold font it is drawn with; the name is then elided before it can run into
    // the price.
    const int priceWidth = QFontMetrics(priceFont).horizontalAdvance(price) + padding;
    const QRect text = row.adjusted(padding, padding, -padding - priceWidth, -padding);
    const int lineHeight = option.fontMetrics.height();
    QFont nameFont = option.font;
    nameFont.setBold(true);
    painter->setFont(nameFont);
    painter->setPen(palette.text().color());
    painter->drawText(
        QRect(text.left(), text.top(), text.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(nameFont).elidedText(product.name(), Qt::ElideRight, text.width()));
    painter->setFont(option.font);
    painter->setPen(palette.placeholderText().color());
    painter->drawText(QRect(text.left(), text.top() + lineHeight, text.width(), lineHeight),
                      Qt::AlignLeft | Qt::AlignVCenter, product.barcode());
    painter->setFont(priceFont);
    painter->setPen(palette.highlight().color());
    painter->drawText(row.adjusted(padding, 0, -padding, 0), Qt::AlignRight | Qt::AlignVCenter,
                      price);
}

bool ProductCardDelegate::editorEvent(QEvent *event,
                                      QAbstractItemModel *,
                                      const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // The star lies inside the card, so it has to be tested first or its click would pick the
    // product. While toggling is not possible the click is still consumed, for the same reason.
    if (m_shape == Shape::card && starRect(option.rect).contains(mouse->position().toPoint())) {
        if (m_favorites.canToggle())
            Q_EMIT favoriteToggled(index);
        return true;
    }
    if (m_shape == Shape::card && !cardRect(option.rect).contains(mouse->position().toPoint()))
        return true; // the gap between cards
    Q_EMIT picked(index);
    return true;
}

bool ProductCardDelegate::helpEvent(QHelpEvent *event,
                                    QAbstractItemView *view,
                                    const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    // Anything but a tooltip over a card's star goes to the base class. The index has to be valid
    // before its model is used below.
    if (event->type() != QEvent::ToolTip || m_shape != Shape::card || !index.isValid() ||
        !starRect(option.rect).contains(event->pos()))
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(
        event->globalPos(),
        m_favorites.isFavorite(
            static_cast<const CatalogProductModel *>(index.model())->idAt(index.row()))
            ? QStringLiteral("Remover dos favoritos")
            : QStringLiteral("Marcar favorito"),
        view);
    return true;
}

} // namespace pellacorda

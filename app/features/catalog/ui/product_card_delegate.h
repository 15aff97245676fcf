#pragma once

#include "features/catalog/domain/product.h"

#include <QStyledItemDelegate>

namespace pellacorda {

class ProductFavoritesProvider;
class ProductPhotoCache;

// Draws a product of the touch catalog as a card (photo, favourite star, name, price, barcode)
// or as a compact line (name, barcode, price), and turns a click into a pick or, on the star, a
// favourite toggle.
class ProductCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Shape { card, line };
    static constexpr int cardHeight = 210;
    static constexpr int maximumCardWidth = 220;
    static constexpr int cardGap = 12;

    ProductCardDelegate(ProductFavoritesProvider &favorites,
                        ProductPhotoCache &photos,
                        QObject *parent = nullptr);

    void setShape(Shape shape) { m_shape = shape; }
    Shape shape() const { return m_shape; }
    // The card's own rectangle inside its grid cell, and its star's.
    static QRect cardRect(const QRect &cell);
    static QRect starRect(const QRect &cell);

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event,
                     QAbstractItemModel *model,
                     const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // Over a card's star: what pressing it does.
    bool helpEvent(QHelpEvent *event,
                   QAbstractItemView *view,
                   const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

Q_SIGNALS:
    void picked(const QModelIndex &index);
    void favoriteToggled(const QModelIndex &index);

private:
    void
    paintCard(QPainter *painter, const QStyleOptionViewItem &option, const Product &product) const;
    void
    paintLine(QPainter *painter, const QStyleOptionViewItem &option, const Product &product) const;

    ProductFavoritesProvider &m_favorites;
    ProductPhotoCache &m_photos;
    Shape m_shape = Shape::card;
};

} // namespace pellacorda

#pragma once

#include "features/pdv/ui/cart_line_model.h"

#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace pellacorda {

// A product's picture scaled to fit a size, or a null pixmap without one.
using CartPhotoLookup = std::function<QPixmap(const QString &productId, const QSize &size)>;

// Paints a cart line (photo, name, unit price with its pencil, the wholesale badge, the quantity
// stepper, the line total and the remove button) in rows of one height, and turns a click on one
// of its controls into `controlActivated`. While disabled the controls are greyed and ignore
// clicks.
class CartLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int normalRowHeight = 72;

    explicit CartLineDelegate(CartPhotoLookup photos, QObject *parent = nullptr);

    void setControlsEnabled(bool enabled) { m_enabled = enabled; }
    bool controlsEnabled() const { return m_enabled; }

    // Where a control sits in a row drawn in `row`.
    static QRect controlRect(CartControl control, const QRect &row);
    // The row height for the text size: 72 at the normal size, more for larger text.
    static int rowHeight(const QFont &font);

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event,
                     QAbstractItemModel *model,
                     const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event,
                   QAbstractItemView *view,
                   const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

Q_SIGNALS:
    void controlActivated(CartControl control, int row);

private:
    static std::optional<CartControl> controlAt(const QPoint &point, const QRect &row);

    CartPhotoLookup m_photos;
    bool m_enabled = true;
};

} // namespace pellacorda

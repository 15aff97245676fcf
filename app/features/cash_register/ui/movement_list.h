#pragma once

#include "core/domain/payment_method.h"
#include "features/cash_register/domain/cash_session.h"
#include "features/cash_register/ui/cash_register_display.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <optional>

namespace pellacorda {

// The rows of a session's movement list, newest first. A payment filter keeps only the sales
// and sale reversals paid that way; a sale keeps its number within the session whatever the
// filter.
class MovementListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { detailRole = Qt::UserRole + 1, amountRole, timeRole, incomingRole, iconRole };

    using QAbstractListModel::QAbstractListModel;

    void show(const QList<CashMovement> &movements, std::optional<PaymentMethod> filter);
    const MovementTileContent &tile(int row) const { return m_tiles[row]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<MovementTileContent> m_tiles;
};

// Paints one movement: its icon on a tinted disc, title over detail, and the signed amount over
// the time at the right, in green for money coming in and red for money going out.
class MovementTileDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // Drawn once per icon and colour: scrolling a busy day's list repaints many rows.
    mutable QHash<QString, QPixmap> m_icons;
};

} // namespace pellacorda

#pragma once

#include "features/pdv/domain/sales_history_list.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStyledItemDelegate>

namespace pellacorda {

class SalesHistoryProvider;

// What a row's action buttons do.
enum class SaleRowAction { reprintProductionOrder, reprintSale, viewSale };

// The sales of the history table, one row each, a sale built only when its row is first painted,
// with the state of their actions read from the history at each paint. Every row's key ("sale_row_"
// + id) and its actions' keys
// ("reprint_production_order_", "reprint_sale_", "view_sale_" + id) are model data.
class SalesHistoryTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        saleColumn,
        dateColumn,
        operatorColumn,
        paymentColumn,
        totalColumn,
        statusColumn,
        actionsColumn
    };
    enum Role {
        keyRole = Qt::UserRole + 1, // the row's key
        saleIdRole,
        cancelledRole,     // bool
        chipsRole,         // QVariantList of [text, colour] pairs (status column)
        actionKeysRole,    // QStringList, in the order the buttons show
        actionEnabledRole, // QVariantList of bool, beside the keys
        actionKindsRole,   // QVariantList of `SaleRowAction` numbers, beside the keys
    };

    explicit SalesHistoryTableModel(const SalesHistoryProvider &history, QObject *parent = nullptr);

    // Resets the rows, or repaints them when they are the same list.
    void setSales(SalesHistoryList sales);
    // None when its page could not be read.
    const Sale *saleAt(int row) const { return m_sales.at(row); }
    // The actions of the row in the order they show.
    QList<SaleRowAction> actionsAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool isEnabled(const Sale &sale, SaleRowAction action) const;

    const SalesHistoryProvider &m_history;
    SalesHistoryList m_sales;
};

// Draws the number, the total, the status chips and the action buttons of the history's rows,
// and tells when an enabled button is clicked.
class SaleRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the action number `position` of a row sits in its actions cell.
    static QRect actionRect(const QRect &cell, int position);

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event,
                     QAbstractItemModel *model,
                     const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event,
                   QAbstractItemView *view,
                   const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

Q_SIGNALS:
    void actionClicked(int row, int position);

private:
    static int actionAt(const QRect &cell, const QPoint &point, int count);
};

// The key of an action of the sale `saleId`.
QString saleRowActionKey(SaleRowAction action, const QString &saleId);
// "05/03/2024 14:07" in local time.
QString saleDateTimeText(TimePoint instant);

} // namespace pellacorda

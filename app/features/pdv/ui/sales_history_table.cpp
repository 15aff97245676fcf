/*
 * Feeds the sales history table and draws its cells. The model holds the list of sales but asks
 * the history for tickets, fiscal records and the reprint flags whenever the view wants data, so a
 * repaint is enough to show a changed state. For the status and actions columns it has no text and
 * offers chips and parallel action lists under its own roles. The delegate paints those and finds
 * the button under the pointer with the same rectangles it paints, so drawing, clicks and tooltips
 * agree. A click leaves as a row and a position, not as an action.
 */
#include "features/pdv/ui/sales_history_table.h"

#include "core/formatters/money_formatter.h"
#include "core/theme/application_theme.h"
#include "core/widgets/app_icon.h"
#include "features/pdv/application/sales_history_provider.h"
#include "features/pdv/ui/sale_chips.h"
#include "features/pdv/ui/sale_history_actions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace pellacorda {
namespace {

// Two neighbouring buttons start 32 + 4 = 36 pixels apart. The sum of these sizes has to fit the
// width the screen gives the actions column.
constexpr int actionSize = 32;
constexpr int actionGap = 4;
constexpr int cellPadding = 12;

QString iconOf(SaleRowAction action)
{
    switch (action) {
    case SaleRowAction::reprintProductionOrder:
        return QStringLiteral("restaurant");
    case SaleRowAction::reprintSale:
        return QStringLiteral("print");
    case SaleRowAction::viewSale:
        // Leaves the switch for the return below, which also answers for a value outside the
        // enumeration.
        break;
    }
    return QStringLiteral("receipt");
}

QString tooltipOf(SaleRowAction action)
{
    switch (action) {
    case SaleRowAction::reprintProductionOrder:
        return QStringLiteral("Reimprimir Comanda");
    case SaleRowAction::reprintSale:
        return QStringLiteral("Reimprimir comprovante");
    case SaleRowAction::viewSale:
        break;
    }
    return QStringLiteral("Ver detalhes");
}

// Packs each chip as a pair of text and colour, so that the list can travel through a QVariant;
// chipsOf reads the same order back.
QVariantList chipsData(const QList<SaleChip> &chips)
{
    QVariantList data;
    // The explicit QVariant keeps each pair together. Appending the bare list would add its
    // elements one by one, and two chips would become four loose entries.
    for (const SaleChip &chip : chips)
        data.append(QVariant(QVariantList{chip.text, chip.color}));
    return data;
}

QList<SaleChip> chipsOf(const QVariant &data)
{
    QList<SaleChip> chips;
    for (const QVariant &pair : data.toList()) {
        // A part that is missing yields an empty text or an invalid colour instead of an access
        // out of range.
        const QVariantList parts = pair.toList();
        chips.append({parts.value(0).toString(), parts.value(1).value<QColor>()});
    }
    return chips;
}

} // namespace

// The sale's id makes the key unique across rows: for an id of 42 the receipt's button gets
// "reprint_sale_42".
QString saleRowActionKey(SaleRowAction action, const QString &saleId)
{
    switch (action) {
    case SaleRowAction::reprintProductionOrder:
        return QStringLiteral("reprint_production_order_") + saleId;
    case SaleRowAction::reprintSale:
        return QStringLiteral("reprint_sale_") + saleId;
    case SaleRowAction::viewSale:
        break;
    }
    return QStringLiteral("view_sale_") + saleId;
}

QString saleDateTimeText(TimePoint instant)
{
    // MM is the month and mm the minutes. Seconds are left out, so sales within one minute read
    // alike.
    return toLocalDateTime(instant).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// The history is kept by reference and must outlive the model, which reads it on each request for
// data.
SalesHistoryTableModel::SalesHistoryTableModel(const SalesHistoryProvider &history, QObject *parent)
    : QAbstractTableModel(parent), m_history(history)
{
}

// Takes the list by value and always stores it, even when the rows are the same; only the way the
// view is told differs.
void SalesHistoryTableModel::setSales(SalesHistoryList sales)
{
    // The same rows again (a flag or a state changed) repaint in place, so the view keeps its
    // scroll position.
    const bool sameRows = sales.isSameList(m_sales);
    // The view must hear of the reset before the list changes and again afterwards; in between,
    // its old indexes no longer count. The comparison is made earlier, while the old list is still
    // there.
    if (!sameRows)
        beginResetModel();
    m_sales = std::move(sales);
    if (!sameRows)
        endResetModel();
    else if (!m_sales.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_sales.size()) - 1, actionsColumn));
}

// The order here defines what a position means to the delegate and to the screen, so both change
// with it. A sale with a ticket has three actions, one without has two.
QList<SaleRowAction> SalesHistoryTableModel::actionsAt(int row) const
{
    QList<SaleRowAction> actions;
    const Sale *sale = m_sales.at(row);
    if (!sale)
        return actions;
    // Without a ticket the button is absent; with a ticket that may not be reprinted now it is
    // present but disabled, see isEnabled.
    if (m_history.productionOrderFor(sale->id()))
        actions.append(SaleRowAction::reprintProductionOrder);
    actions.append(SaleRowAction::reprintSale);
    actions.append(SaleRowAction::viewSale);
    return actions;
}

// A ticket's reprint depends on its own sale, while a running receipt reprint disables that button
// in all rows at once. Viewing a sale is always possible.
bool SalesHistoryTableModel::isEnabled(const Sale &sale, SaleRowAction action) const
{
    switch (action) {
    case SaleRowAction::reprintProductionOrder: {
        const std::optional<ProductionOrder> ticket = m_history.productionOrderFor(sale.id());
        return ticket && !productionReprintBlocked(m_history, sale, *ticket);
    }
    case SaleRowAction::reprintSale:
        return !m_history.isReprinting();
    case SaleRowAction::viewSale:
        break;
    }
    return true;
}

int SalesHistoryTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent, which would be one of its cells, has no rows below it.
    return parent.isValid() ? 0 : int(m_sales.size());
}

int SalesHistoryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : actionsColumn + 1;
}

QVariant SalesHistoryTableModel::data(const QModelIndex &index, int role) const
{
    // The view may ask for a row the list no longer has, and gets an empty value.
    if (!index.isValid() || index.row() >= m_sales.size())
        return {};
    const Sale *built = m_sales.at(index.row());
    if (!built)
        return {};
    const Sale &sale = *built;
    switch (role) {
    case keyRole:
        return QStringLiteral("sale_row_") + sale.id();
    case saleIdRole:
        return sale.id();
    case cancelledRole:
        return sale.saleStatus() == SaleState::cancelled;
    // The sale's own state comes first, followed by at most one chip for the fiscal record. Record
    // 57 reads "NFC-e #57", or "NFC-e Cancelada" without the number once cancelled.
    case chipsRole: {
        QList<SaleChip> chips = saleStateChips(sale, QStringLiteral("Pendente"));
        if (const std::optional<NfceRecord> nfce = m_history.nfceFor(sale.id())) {
            chips.append(nfce->status() == NfceStatus::cancelled
                             ? SaleChip{QStringLiteral("NFC-e Cancelada"), SaleColors::cancelled}
                             : SaleChip{QStringLiteral("NFC-e #") + QString::number(nfce->number()),
                                        markedColor()});
        }
        return chipsData(chips);
    }
    // One loop fills all three lists, so the same position means the same action in each. The
    // column is not looked at, and any cell of the row gives the same answer.
    case actionKeysRole:
    case actionEnabledRole:
    case actionKindsRole: {
        QStringList keys;
        QVariantList enabled;
        QVariantList kinds;
        for (SaleRowAction action : actionsAt(index.row())) {
            keys.append(saleRowActionKey(action, sale.id()));
            enabled.append(isEnabled(sale, action));
            kinds.append(int(action));
        }
        if (role == actionKeysRole)
            return keys;
        return role == actionKindsRole ? QVariant(kinds) : QVariant(enabled);
    }
    case Qt::DisplayRole:
        switch (Column(index.column())) {
        case saleColumn:
            return formatarNumeroVenda(sale.receiptNumber(), sale.id());
        case dateColumn:
            return saleDateTimeText(sale.createdAt());
        case operatorColumn:
            return sale.operatorName();
        case paymentColumn:
            return paymentMethodLabel(sale.paymentMethod());
        case totalColumn:
            return QStringLiteral("R$ ") + toBrazilianMoney(sale.netTotal());
        case statusColumn:
        // These two columns have no text, as the delegate draws them from the chip and action
        // roles.
        case actionsColumn:
            break;
        }
        return {};
    default:
        return {};
    }
}

QVariant
SalesHistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The titles stand in the order of the columns, the last being the actions column; the section
    // check below keeps the index inside this array.
    static const char *const titles[] = {"Venda", "Data / Hora", "Operador", "Pagamento",
                                         "Total", "Status",      "Ações"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section > actionsColumn)
        return {};
    // The titles contain accented letters, so they are decoded as UTF-8.
    return QString::fromUtf8(titles[section]);
}

// The one place for the buttons' geometry. In a cell whose left edge is 0 they start at x 12, 48
// and 84, each centred on the cell's height.
QRect SaleRowDelegate::actionRect(const QRect &cell, int position)
{
    return QRect(cell.left() + cellPadding + position * (actionSize + actionGap),
                 cell.center().y() - actionSize / 2, actionSize, actionSize);
}

// Returns -1 for a point on no button. With the cell's left edge at 0, the first button covers x
// 12 to 43 and the second starts at 48, so x 45 hits neither.
int SaleRowDelegate::actionAt(const QRect &cell, const QPoint &point, int count)
{
    for (int position = 0; position < count; ++position) {
        if (actionRect(cell, position).contains(point))
            return position;
    }
    return -1;
}

void SaleRowDelegate::paint(QPainter *painter,
                            const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // The style draws only the background, selection and focus. With the text left in, it would
    // show a second time beneath what is drawn below.
    base.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &base, painter);

    const ThemeData &theme = ApplicationTheme::current();
    const QRect area = option.rect.adjusted(cellPadding, 0, -cellPadding, 0);
    const bool cancelled = index.data(SalesHistoryTableModel::cancelledRole).toBool();
    // The painter is shared with the other cells, so the clip, font, pen and brush set here are
    // undone at the end.
    painter->save();
    switch (index.column()) {
    case SalesHistoryTableModel::statusColumn:
        // Chips wider than the column are cut at its edge instead of running into the next cell.
        painter->setClipRect(option.rect);
        paintChips(painter, area, chipsOf(index.data(SalesHistoryTableModel::chipsRole)));
        break;
    case SalesHistoryTableModel::actionsColumn: {
        const QVariantList kinds = index.data(SalesHistoryTableModel::actionKindsRole).toList();
        const QVariantList enabled = index.data(SalesHistoryTableModel::actionEnabledRole).toList();
        painter->setRenderHint(QPainter::Antialiasing);
        for (int position = 0; position < kinds.size(); ++position) {
            const auto action = SaleRowAction(kinds[position].toInt());
            // An entry that is missing from the list counts as disabled.
            const bool on = enabled.value(position).toBool();
            const QColor color = on ? theme.colors.primary : theme.textMuted;
            const QRect button = actionRect(option.rect, position);
            QColor fill = color;
            fill.setAlpha(on ? 24 : 12);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(button, 6, 6);
            // The inset of 7 on each side leaves the icon 32 - 14 = 18 pixels.
            appIcon(iconOf(action), color).paint(painter, button.adjusted(7, 7, -7, -7));
        }
        break;
    }
    default: {
        QFont font = option.font;
        QColor color = theme.textMain;
        if (index.column() == SalesHistoryTableModel::saleColumn)
            font.setBold(true);
        if (index.column() == SalesHistoryTableModel::totalColumn) {
            // A cancelled sale keeps its amount readable, but struck out, muted and not bold.
            font.setBold(!cancelled);
            font.setStrikeOut(cancelled);
            color = cancelled ? theme.textMuted : markedColor();
        }
        painter->setFont(font);
        painter->setPen(color);
        // Measured with the font just chosen, since bold text is wider and would otherwise overrun
        // the cell.
        const QString text =
            QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, area.width());
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
        break;
    }
    }
    painter->restore();
}

bool SaleRowDelegate::editorEvent(QEvent *event,
                                  QAbstractItemModel *model,
                                  const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    // Acts on the release of the button; other events and other columns keep the standard
    // behaviour.
    if (index.column() != SalesHistoryTableModel::actionsColumn ||
        event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // This list serves twice: its length is the number of buttons to test, and its entries tell
    // which of them may be clicked.
    const QVariantList enabled = index.data(SalesHistoryTableModel::actionEnabledRole).toList();
    const int position = actionAt(option.rect, mouse->position().toPoint(), int(enabled.size()));
    // A click between the buttons or on a disabled one is reported as not handled and sends no
    // signal.
    if (position < 0 || !enabled.value(position).toBool())
        return false;
    // The receiver must look the action up with the model's actionsAt, whose order gave this
    // position.
    Q_EMIT actionClicked(index.row(), position);
    return true;
}

bool SaleRowDelegate::helpEvent(QHelpEvent *event,
                                QAbstractItemView *view,
                                const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    if (index.column() != SalesHistoryTableModel::actionsColumn)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The kinds are enough here, so a disabled button explains itself as well.
    const QVariantList kinds = index.data(SalesHistoryTableModel::actionKindsRole).toList();
    const int position = actionAt(option.rect, event->pos(), int(kinds.size()));
    // Moving off a button into a gap takes its tooltip away, and the event counts as handled.
    if (position < 0) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), tooltipOf(SaleRowAction(kinds[position].toInt())), view);
    return true;
}

} // namespace pellacorda

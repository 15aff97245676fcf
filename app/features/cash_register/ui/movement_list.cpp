/*
 * Turns a session's movements into ready tiles and paints them as the rows of a list. The model
 * does its filtering and formatting once, in show(), and keeps the result; data() then only hands
 * out stored values by role. The delegate reads everything through those roles, so a value it is
 * to draw needs a role here as well as a field in the tile. Colour is not stored: the delegate
 * picks the accent from the incoming flag.
 */
#include "features/cash_register/ui/movement_list.h"

#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/app_icon.h"

#include <QPainter>

#include <algorithm>

namespace pellacorda {
namespace {

constexpr int rowHeight = 64;
constexpr int disc = 36;

// The type is tested along with the payment method, so under a filter a movement that is neither a
// sale nor its cancellation stays hidden even if its method equals the filter.
bool shownUnder(const CashMovement &movement, std::optional<PaymentMethod> filter)
{
    if (!filter)
        return true;
    return (movement.type() == CashMovementType::sale ||
            movement.type() == CashMovementType::saleCancellation) &&
           movement.paymentMethod() == *filter;
}

} // namespace

void MovementListModel::show(const QList<CashMovement> &movements,
                             std::optional<PaymentMethod> filter)
{
    // Taken from the whole list before filtering: numbering only the rows that pass would give the
    // same sale another number under each filter.
    const QHash<QString, int> numbers = saleNumbersByMovement(movements);
    QList<MovementTileContent> tiles;
    // Nothing is sorted here. Walking backwards gives newest first only because the movements
    // arrive oldest first.
    for (auto movement = movements.crbegin(); movement != movements.crend(); ++movement) {
        if (!shownUnder(*movement, filter))
            continue;
        // A movement without an entry in the map gets a tile without a number.
        const auto number = numbers.constFind(movement->id());
        tiles.append(movementTile(
            *movement, number == numbers.cend() ? std::nullopt : std::optional<int>(*number)));
    }
    // The tiles are complete before the reset starts, so views keep the old rows until the swap. A
    // reset also makes a view drop its selection and current row.
    beginResetModel();
    m_tiles = std::move(tiles);
    endResetModel();
}

int MovementListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is one of the rows, and in a flat list a row has no children.
    return parent.isValid() ? 0 : int(m_tiles.size());
}

QVariant MovementListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_tiles.size())
        return {};
    const MovementTileContent &tile = m_tiles[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return tile.title;
    case Qt::ToolTipRole:
    case detailRole:
        return tile.detail;
    case amountRole:
        return tile.amount;
    case timeRole:
        return tile.time;
    case incomingRole:
        return tile.incoming;
    case iconRole:
        return tile.icon;
    default:
        return {};
    }
}

void MovementTileDelegate::paint(QPainter *painter,
                                 const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const ThemeData &theme = ApplicationTheme::current();
    const QColor accent = index.data(MovementListModel::incomingRole).toBool()
                              ? CashColors::incoming
                              : CashColors::outgoing;
    const QRect area = option.rect.adjusted(16, 0, -16, 0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver) {
        QColor hover = theme.textMain;
        hover.setAlpha(10);
        painter->fillRect(option.rect, hover);
    }

    // Centred on the row's height. The icon is inset 8 pixels on each side, so the 36 pixel disc
    // holds a pixmap of 36 - 16 = 20.
    const QRect circle(area.left(), area.center().y() - disc / 2, disc, disc);
    QColor tint = accent;
    tint.setAlpha(30);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint);
    painter->drawEllipse(circle);
    const QString icon = index.data(MovementListModel::iconRole).toString();
    // The colour is part of the key because the same icon can be needed in both accents.
    const QString key = icon + accent.name();
    auto cached = m_icons.find(key);
    if (cached == m_icons.end())
        cached = m_icons.insert(key, appIcon(icon, accent).pixmap(disc - 16, disc - 16));
    painter->drawPixmap(circle.adjusted(8, 8, -8, -8), *cached);

    QFont bold = option.font;
    bold.setWeight(QFont::DemiBold);
    const QFont small = scaledFont(option.font, 0.9);
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics smallMetrics(small);
    const QString amount = index.data(MovementListModel::amountRole).toString();
    const QString time = index.data(MovementListModel::timeRole).toString();
    // The right column takes the wider of its two texts, so amount and time are drawn whole and
    // only title and detail get shortened.
    const int rightWidth =
        std::max(boldMetrics.horizontalAdvance(amount), smallMetrics.horizontalAdvance(time));
    const QRect right(area.right() - rightWidth, area.top(), rightWidth, area.height());
    // Leaves 14 pixels on both sides of the text. With the disc ending at 51 and the right column
    // starting at 300, the text starts at 65 and is 300 - 51 - 28 = 221 wide.
    const QRect text(circle.right() + 14, area.top(), right.left() - circle.right() - 28,
                     area.height());
    // Both lines are placed outward from this middle, so they keep their gap whatever the font's
    // height.
    const int middle = area.center().y();

    painter->setFont(bold);
    painter->setPen(theme.textMain);
    painter->drawText(
        QRect(text.left(), middle - boldMetrics.height() - 1, text.width(), boldMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        boldMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    painter->setPen(accent);
    painter->drawText(
        QRect(right.left(), middle - boldMetrics.height() - 1, right.width(), boldMetrics.height()),
        Qt::AlignRight | Qt::AlignVCenter, amount);
    painter->setFont(small);
    painter->setPen(theme.textMuted);
    painter->drawText(QRect(text.left(), middle + 2, text.width(), smallMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      smallMetrics.elidedText(index.data(MovementListModel::detailRole).toString(),
                                              Qt::ElideRight, text.width()));
    painter->drawText(QRect(right.left(), middle + 2, right.width(), smallMetrics.height()),
                      Qt::AlignRight | Qt::AlignVCenter, time);

    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setPen(QPen(theme.divider.color, theme.divider.thickness));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    }
    painter->restore();
}

// A line height of 20 gives the minimum of 64, one of 24 gives 72, so enlarged fonts still fit
// both lines.
QSize MovementTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // As wide as the list: the list never scrolls sideways.
    return QSize(0, std::max(rowHeight, option.fontMetrics.height() * 3));
}

} // namespace pellacorda

/*
 * Shows the customers in a table with a search field and an active/inactive switch, and opens the
 * form to register or edit one. What is on screen is derived in rebuild() from the provider, the
 * search text and m_showActive; typing, switching and the provider's change signal all lead there.
 * The filtered rows go to the table model, and the delegate paints them from the model's roles. A
 * click in the actions column takes the row's id back to openCustomerForm(), whose dialog works on
 * the same provider.
 */
#include "features/customer/ui/customer_management_screen.h"

#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "features/customer/application/customer_provider.h"
#include "features/customer/ui/customer_form_dialog.h"
#include "features/customer/ui/customer_table_model.h"
#include "features/customer/ui/notice_bar.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

namespace pellacorda {
namespace {

// Compared with the width of the toolbar card, not of the screen: with the layout's margins of 24
// px on both sides, the toolbar becomes a single row at a screen width of 828.
constexpr int wideToolbar = 780;
// The values double as page indexes of m_body, so their order has to match the order in which the
// constructor inserts the pages.
enum BodyPage { loadingPage, tablePage, emptyPage };

// Draws the two-line cells (the second line smaller and muted), the badges beside a name and
// the edit button.
class CustomerCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws the cell's background first, then the content is painted over it by hand:
    // the edit button in the actions column, elsewhere the first line, its badges and the second
    // line.
    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // initStyleOption() has copied the display text into the option; left there, the style
        // would draw it underneath the text painted below.
        base.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &base, painter);

        painter->save();
        const QRect area = option.rect.adjusted(12, 6, -12, -6);
        const ThemeData &theme = ApplicationTheme::current();
        const QColor primary = theme.colors.primary;
        if (index.column() == CustomerTableModel::actionsColumn) {
            const QRect button = editButtonRect(option.rect);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(primary, 1));
            painter->drawRoundedRect(button, 6, 6);
            painter->drawText(button, Qt::AlignCenter, QStringLiteral("Editar"));
            // This early exit needs its own restore() to balance the save() above, or the pen and
            // render hint would carry over into the next cell.
            painter->restore();
            return;
        }
        const QString first = index.data(Qt::DisplayRole).toString();
        const QString second = index.data(CustomerTableModel::secondLineRole).toString();
        QFont font = index.data(Qt::FontRole).isValid()
                         ? qvariant_cast<QFont>(index.data(Qt::FontRole))
                         : option.font;
        const QStringList badges = index.data(CustomerTableModel::badgesRole).toStringList();
        // The model gives badges for the client column alone, so a non-empty list also marks the
        // cell as a name: it is set in demi-bold and may wrap, while other columns are cut to one
        // line.
        if (!badges.isEmpty())
            font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(theme.textMain);
        QRect firstRect = area;
        // In a 60 px row the area is 48 px high: the first line gets 48 / 2 + 2 = 26 px and the
        // second starts right below it. With one of the lines empty, the other keeps the full
        // height and is centred in it.
        if (!second.isEmpty() && !first.isEmpty())
            firstRect.setHeight(area.height() / 2 + 2);
        // Room is held back before the name is laid out, 64 px a badge, so a type badge plus
        // "Inativo" narrow the name by 128 px.
        const int badgeSpace = badges.size() * 64;
        QRect nameRect = firstRect.adjusted(0, 0, -badgeSpace, 0);
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
        const QString shown =
            badges.isEmpty()
                ? option.fontMetrics.elidedText(first, Qt::ElideRight, nameRect.width())
                : elidedTwoLines(first, font, nameRect.width());
        QRect used;
        painter->drawText(nameRect, flags, shown, &used);
        // `used` is the rectangle the text really took, so the badges follow a short name closely
        // instead of standing at the right edge of the cell.
        int x = used.right() + 8;
        for (const QString &badge : badges) {
            QFont small = scaledFont(option.font, 0.8);
            small.setWeight(QFont::DemiBold);
            painter->setFont(small);
            const int width = QFontMetrics(small).horizontalAdvance(badge) + 14;
            const QRect pill(x, firstRect.center().y() - 10, width, 20);
            // Matches the literal that CustomerTableModel puts under badgesRole; if the wording
            // changes there and not here, the badge loses its muted colour.
            const bool inactive = badge == QLatin1String("Inativo");
            QColor fill = inactive ? theme.textMuted : primary;
            // 28 of 255 is about 11 % opacity: a pale tint of the same colour the text of an
            // ordinary badge is then drawn in at full strength.
            fill.setAlpha(28);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(pill, 10, 10);
            painter->setPen(inactive ? theme.textMain : primary);
            painter->drawText(pill, Qt::AlignCenter, badge);
            x += width + 6;
        }
        if (!second.isEmpty()) {
            QFont small = scaledFont(option.font, 0.88);
            painter->setFont(small);
            painter->setPen(theme.textMuted);
            // Without a first line the second takes its place.
            const QRect secondRect =
                first.isEmpty() ? area : area.adjusted(0, area.height() / 2 + 2, 0, 0);
            painter->drawText(secondRect, Qt::AlignLeft | Qt::AlignVCenter, second);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), 56));
        size.setWidth(size.width() + 24);
        return size;
    }

    static QRect editButtonRect(const QRect &cell)
    {
        // Anchored to the right edge: in a cell spanning x 0 to 109 the button starts at 109 - 12
        // - 64 = 33 and ends at 96. The column's fixed width of 110 px has to leave room for this.
        return QRect(cell.right() - 12 - 64, cell.center().y() - 15, 64, 30);
    }

private:
    // At most two lines, the rest cut with an ellipsis.
    static QString elidedTwoLines(const QString &text, const QFont &font, int width)
    {
        const QFontMetrics metrics(font);
        // The text is measured as a single line against twice the width: at 200 px, a name of up
        // to 400 px passes whole, and a longer one is elided to 400 px less one average character,
        // which allows for some space lost where the line breaks.
        if (metrics.horizontalAdvance(text) <= width * 2)
            return text;
        return metrics.elidedText(text, Qt::ElideRight, width * 2 - metrics.averageCharWidth());
    }
};

QString countText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 cliente encontrado")
                      : QStringLiteral("%1 clientes encontrados").arg(count);
}

} // namespace

// Keeps references to both services, so they must outlive the screen. The widgets are all built
// before the first rebuild(), which writes to nearly every one of them.
CustomerManagementScreen::CustomerManagementScreen(CustomerProvider &customers,
                                                   CustomerLookupService &lookup,
                                                   QWidget *parent)
    : QWidget(parent), m_customers(customers), m_lookup(lookup)
{
    setObjectName(QStringLiteral("customer_management_screen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Gestão de Clientes"));
    setTextRole(title, TextRole::headlineSmall);
    auto *subtitle = new QLabel(QStringLiteral("Gerencie o cadastro de clientes e contatos."));
    setTextRole(subtitle, TextRole::bodyMedium);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    auto *newButton = new QPushButton(QStringLiteral("Novo Cliente"));
    newButton->setObjectName(QStringLiteral("customer_new_button"));
    connect(newButton, &QPushButton::clicked, this, [this] { openCustomerForm(); });
    header->addLayout(titles, 1);
    header->addWidget(newButton, 0, Qt::AlignTop);
    layout->addLayout(header);

    m_toolbarCard = new QWidget;
    setThemeRole(m_toolbarCard, ThemeRole::card);
    m_toolbarCard->setAttribute(Qt::WA_StyledBackground);
    m_toolbar = new QBoxLayout(QBoxLayout::LeftToRight, m_toolbarCard);
    m_toolbar->setContentsMargins(16, 12, 16, 12);
    m_toolbar->setSpacing(12);
    m_searchField = new QLineEdit;
    m_searchField->setObjectName(QStringLiteral("customer_search"));
    m_searchField->setPlaceholderText(
        QStringLiteral("Buscar por nome, CPF/CNPJ, CEP, cidade ou bairro..."));
    auto *clear = m_searchField->addAction(
        m_searchField->style()->standardIcon(QStyle::SP_LineEditClearButton),
        QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("customer_search_clear"));
    clear->setToolTip(QStringLiteral("Limpar busca"));
    clear->setVisible(false);
    // Clearing the field emits textChanged, so the handler below hides this action again and
    // brings back the unfiltered list.
    connect(clear, &QAction::triggered, m_searchField, &QLineEdit::clear);
    connect(m_searchField, &QLineEdit::textChanged, this, [this, clear](const QString &text) {
        clear->setVisible(!text.isEmpty());
        rebuild();
    });
    m_activeButton = new QPushButton;
    m_activeButton->setObjectName(QStringLiteral("customer_status_active"));
    m_inactiveButton = new QPushButton;
    m_inactiveButton->setObjectName(QStringLiteral("customer_status_inactive"));
    for (QPushButton *button : {m_activeButton, m_inactiveButton}) {
        setButtonKind(button, ButtonKind::segmented);
        connect(button, &QPushButton::clicked, this,
                [this, button] { showActive(button == m_activeButton); });
    }
    auto *statusSwitch = new QHBoxLayout;
    statusSwitch->setSpacing(0);
    statusSwitch->addWidget(m_activeButton);
    statusSwitch->addWidget(m_inactiveButton);
    m_countLabel = new QLabel;
    m_countLabel->setObjectName(QStringLiteral("customer_count"));
    m_toolbar->addWidget(m_searchField, 1);
    m_toolbar->addLayout(statusSwitch);
    m_toolbar->addWidget(m_countLabel);
    layout->addWidget(m_toolbarCard);

    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(QStringLiteral("customer_error"));
    m_errorLabel->setWordWrap(true);
    setThemeRole(m_errorLabel, ThemeRole::errorText);
    layout->addWidget(m_errorLabel);

    m_body = new QStackedWidget;
    auto *spinner = new QProgressBar;
    spinner->setObjectName(QStringLiteral("customer_loading"));
    // An equal minimum and maximum of 0 turn the progress bar into a busy indicator without a
    // percentage.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(240);
    auto *loading = new QWidget;
    (new QVBoxLayout(loading))->addWidget(spinner, 0, Qt::AlignCenter);
    m_model = new CustomerTableModel(this);
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("customer_table"));
    m_table->setModel(m_model);
    // A view does not take ownership of its delegate, so the table is made its parent; the model
    // likewise belongs to the screen.
    m_table->setItemDelegate(new CustomerCellDelegate(m_table));
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height and do not grow with their content; 60 px leaves room for the two
    // lines the delegate draws.
    m_table->verticalHeader()->setDefaultSectionSize(60);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The stretched columns share the width but stop shrinking at 120 px each; after that the
    // table scrolls sideways.
    m_table->horizontalHeader()->setMinimumSectionSize(120);
    // Has to follow both setModel(), because the section must exist, and the call that stretches
    // all sections, which would overwrite this exception.
    m_table->horizontalHeader()->setSectionResizeMode(CustomerTableModel::actionsColumn,
                                                      QHeaderView::Fixed);
    m_table->horizontalHeader()->resizeSection(CustomerTableModel::actionsColumn, 110);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // The whole cell reacts, not just the drawn button: the delegate paints the button but
        // handles no mouse events.
        if (index.column() == CustomerTableModel::actionsColumn)
            openCustomerForm(index.data(CustomerTableModel::idRole).toString());
    });
    auto *empty = new QLabel(QStringLiteral("Nenhum cliente encontrado."));
    empty->setObjectName(QStringLiteral("customer_empty"));
    empty->setAlignment(Qt::AlignCenter);
    m_body->insertWidget(loadingPage, loading);
    m_body->insertWidget(tablePage, m_table);
    m_body->insertWidget(emptyPage, empty);
    layout->addWidget(m_body, 1);

    m_notice = new NoticeBar(this);
    layout->addWidget(m_notice);

    connect(&m_customers, &ChangeNotifier::changed, this, &CustomerManagementScreen::rebuild);
    // Puts the labels, counts and page in a valid state at once, before the deferred load has
    // brought anything.
    rebuild();
    // Loaded afresh whenever the screen is made, once it is on screen; nobody waits for it.
    QTimer::singleShot(0, this, [this] { m_customers.loadCustomers(); });
}

void CustomerManagementScreen::showActive(bool active)
{
    m_showActive = active;
    rebuild();
}

// Reads everything anew and keeps no derived state, so it can run after any change. The figures on
// the switch count all loaded customers, whatever the search: with 10 loaded and 7 active they
// read 7 and 3, while the count label gives the rows left after search and switch.
void CustomerManagementScreen::rebuild()
{
    const QList<Customer> all = m_customers.customers();
    const qsizetype activeCount =
        std::count_if(all.cbegin(), all.cend(), [](const Customer &c) { return c.isActive(); });
    m_activeButton->setText(QStringLiteral("Ativos (%1)").arg(activeCount));
    m_inactiveButton->setText(QStringLiteral("Inativos (%1)").arg(all.size() - activeCount));
    // Set from m_showActive each time, so pressing the half that is already selected cannot leave
    // it unchecked.
    m_activeButton->setChecked(m_showActive);
    m_inactiveButton->setChecked(!m_showActive);
    // Gives assistive technology the selection in words, since the checked look alone is visual.
    m_activeButton->setAccessibleDescription(m_showActive ? QStringLiteral("selecionado")
                                                          : QString());
    m_inactiveButton->setAccessibleDescription(m_showActive ? QString()
                                                            : QStringLiteral("selecionado"));

    const QList<Customer> shown =
        m_customers.filterForManagement(m_searchField->text(), m_showActive);
    m_countLabel->setText(countText(shown.size()));
    // The error stands above the body and does not replace it, so rows already loaded stay visible
    // beneath a failure; without an error the label is hidden and takes no space.
    m_errorLabel->setText(m_customers.error().value_or(QString()));
    m_errorLabel->setVisible(m_customers.error().has_value());
    m_model->setCustomers(shown);
    // Loading comes first, so a reload hides rows that are already there. The empty page stands
    // both for no customers at all and for a search without a match.
    m_body->setCurrentIndex(m_customers.isLoading() ? loadingPage
                            : shown.isEmpty()       ? emptyPage
                                                    : tablePage);
}

void CustomerManagementScreen::openCustomerForm(const QString &customerId)
{
    std::optional<Customer> customer;
    // The id has to be among the loaded customers, as only a match fills `customer`; with none,
    // the form opens as a registration.
    if (!customerId.isEmpty()) {
        for (const Customer &loaded : m_customers.customers()) {
            if (loaded.id() == customerId)
                customer = loaded;
        }
    }
    // Created on the heap because open() returns at once, while the dialog is still in use;
    // WA_DeleteOnClose then frees it when it closes, and not just when its parent screen goes.
    auto *dialog = new CustomerFormDialog(m_customers, m_lookup, customer, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &CustomerFormDialog::saved, this,
            [this](const QString &message) { m_notice->show(message, NoticeBar::Kind::success); });
    dialog->open();
}

void CustomerManagementScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_toolbar->setDirection(m_toolbarCard->width() >= wideToolbar ? QBoxLayout::LeftToRight
                                                                  : QBoxLayout::TopToBottom);
}

} // namespace pellacorda

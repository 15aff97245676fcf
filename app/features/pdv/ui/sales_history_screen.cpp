/*
 * Builds the sales history tab and keeps it in step with the history provider, which holds the
 * search, the period, the sales and the loading and error state. Input goes one way: the search
 * field, the chips and the refresh button call the provider through detached tasks. The result
 * comes back through the provider's changed signal, on which the screen redraws itself from the
 * provider's current state. Clicks on a row's buttons arrive from the delegate as a row and a
 * position, are turned back into an action with the model's help and start the matching flow.
 */
#include "features/pdv/ui/sales_history_screen.h"

#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/app_icon.h"
#include "features/pdv/application/sales_history_provider.h"
#include "features/pdv/ui/sale_chips.h"
#include "features/pdv/ui/sale_details_dialog.h"
#include "features/pdv/ui/sales_history_table.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

// The values are the pages' indexes in the stacked widget. The pages must be inserted in this
// order, because an insert beyond the current end is simply appended and would get a lower index.
enum BodyPage { loadingPage, errorPage, emptyPage, tablePage };

// The columns' widths. The status column takes what is left over and gives way first, so at
// 1280 x 720 every column up to the actions is in sight beside the sale number (a third chip may
// then be cut short); narrower windows scroll the table sideways. At its full width it holds the
// widest three chips: "Confirmada", "Sincronizada", "NFC-e Cancelada".
constexpr std::array<int, 7> columnWidths = {96, 148, 120, 150, 112, 400, 120};

// Puts the content in the middle of a new page that has no parent yet; the stacked widget takes
// the page over when it is inserted.
QWidget *centred(QWidget *content)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(content, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

} // namespace

// Creates the widgets first, then connects to the history, shows its present state and finally
// asks for a load. The history is held by reference in the context and must outlive the screen.
SalesHistoryScreen::SalesHistoryScreen(SalesHistoryContext context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("sales_history_screen"));
    const ThemeData &theme = ApplicationTheme::current();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Histórico de Vendas"));
    setTextRole(title, TextRole::headlineSmall);
    auto *subtitle = new QLabel(
        QStringLiteral("Visualize e gerencie todas as transações realizadas no terminal."));
    setTextRole(subtitle, TextRole::bodyMedium);
    subtitle->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    auto *refresh = new QPushButton(appIcon(QStringLiteral("refresh"), theme.colors.onPrimary),
                                    QStringLiteral("Atualizar Histórico"));
    refresh->setObjectName(QStringLiteral("refresh_sales_history"));
    connect(refresh, &QPushButton::clicked, this, &SalesHistoryScreen::loadSales);
    header->addLayout(titles, 1);
    header->addWidget(refresh, 0, Qt::AlignTop);
    layout->addLayout(header);

    auto *filters = new QWidget;
    setThemeRole(filters, ThemeRole::card);
    filters->setAttribute(Qt::WA_StyledBackground);
    auto *filterRow = new QHBoxLayout(filters);
    filterRow->setContentsMargins(16, 12, 16, 12);
    filterRow->setSpacing(10);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("sales_search_input"));
    m_search->setPlaceholderText(
        QStringLiteral("Buscar por nº da venda, cliente, operador ou pagamento..."));
    m_search->addAction(appIcon(QStringLiteral("search"), theme.textMuted),
                        QLineEdit::LeadingPosition);
    auto *clear = m_search->addAction(appIcon(QStringLiteral("close"), theme.textMuted),
                                      QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("sales_search_clear"));
    clear->setToolTip(QStringLiteral("Limpar busca"));
    // What filters the table is always in sight: the field starts with the kept search.
    m_search->setText(m_context.history.searchQuery());
    // The kept text goes in before textChanged is connected, so restoring it does not start a
    // search; for the same reason the clear icon has to be set by hand once.
    clear->setVisible(!m_search->text().isEmpty());
    // Clearing the field is enough: textChanged then hides the icon and hands the empty query to
    // the history.
    connect(clear, &QAction::triggered, this, [this] { m_search->clear(); });
    // Fires for each edit, whether typed or made by the clear action, so the history's query
    // follows the field without a separate confirmation.
    connect(m_search, &QLineEdit::textChanged, this, [this, clear](const QString &text) {
        clear->setVisible(!text.isEmpty());
        runDetached(m_context.history.setSearchQuery(text));
    });
    filterRow->addWidget(m_search, 1);
    for (SalesPeriodFilter filter : allSalesPeriodFilters) {
        auto *chip = new QPushButton(salesPeriodFilterLabel(filter));
        chip->setObjectName(QStringLiteral("period_filter_") + salesPeriodFilterName(filter));
        setButtonKind(chip, ButtonKind::chip);
        // Choosing the selected chip again keeps it selected.
        connect(chip, &QPushButton::clicked, this, [this, filter] {
            // A click can change the button's own checked state, so all chips are set again from
            // the history's filter, even if no change is announced.
            runDetached(m_context.history.setPeriodFilter(filter));
            rebuild();
        });
        filterRow->addWidget(chip);
        // The chips are stored in the order of allSalesPeriodFilters, because rebuild pairs the
        // two by index.
        m_periodChips.append(chip);
    }
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("sales_count"));
    filterRow->addWidget(m_count);
    layout->addWidget(filters);

    m_body = new QStackedWidget;
    auto *spinner = new QProgressBar;
    spinner->setObjectName(QStringLiteral("sales_loading"));
    // A range from 0 to 0 makes the bar a busy indicator, which needs no known amount of work.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(240);
    m_body->insertWidget(loadingPage, centred(spinner));

    auto *errorBox = new QWidget;
    errorBox->setObjectName(QStringLiteral("sales_error"));
    errorBox->setAttribute(Qt::WA_StyledBackground);
    // The object name in the selector confines the background and border to the box. Without it
    // the rule would also reach the labels inside.
    errorBox->setStyleSheet(QStringLiteral("#sales_error { background: rgba(220, 53, 69, 20); "
                                           "border: 1px solid #DC3545; border-radius: 8px; }"));
    auto *errorRow = new QHBoxLayout(errorBox);
    errorRow->setContentsMargins(16, 12, 16, 12);
    auto *errorIcon = new QLabel;
    errorIcon->setPixmap(appIcon(QStringLiteral("error"), SaleColors::cancelled).pixmap(24, 24));
    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("sales_error_text"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #DC3545;"));
    errorRow->addWidget(errorIcon, 0, Qt::AlignTop);
    errorRow->addWidget(m_error, 1);
    auto *errorPageWidget = new QWidget;
    auto *errorLayout = new QVBoxLayout(errorPageWidget);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->addWidget(errorBox);
    // Takes up the remaining height, so the box stays at the top of the page with the height of
    // its message.
    errorLayout->addStretch();
    m_body->insertWidget(errorPage, errorPageWidget);

    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("empty"));
    auto *emptyColumn = new QVBoxLayout(empty);
    auto *emptyIcon = new QLabel;
    emptyIcon->setPixmap(appIcon(QStringLiteral("history"), theme.textMuted).pixmap(56, 56));
    auto *emptyText =
        new QLabel(QStringLiteral("Nenhuma venda encontrada para o filtro selecionado."));
    setTextRole(emptyText, TextRole::bodyLarge);
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    m_body->insertWidget(emptyPage, centred(empty));

    // Model and delegate are children of the screen, as a view does not take ownership of either.
    m_model = new SalesHistoryTableModel(m_context.history, this);
    m_delegate = new SaleRowDelegate(this);
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("table"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(m_delegate);
    // The arrows move through the sales and Enter opens the one marked, for a cashier at the
    // keyboard.
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::StrongFocus);
    m_table->setShowGrid(false);
    m_table->setMouseTracking(true);
    // Scrolling by pixel lets a wide column pass gradually instead of jumping a whole column at a
    // time.
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A row of 52 pixels leaves 20 around the delegate's action squares of 32. All rows share this
    // height, so none is measured from its contents.
    m_table->verticalHeader()->setDefaultSectionSize(52);
    QHeaderView *columns = m_table->horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setMinimumSectionSize(60);
    // The header has sections only once the model is set, so the widths must come after setModel.
    // The actions column needs its 120: three buttons end at 12 + 3 * 32 + 2 * 4 = 116.
    for (int column = 0; column < int(columnWidths.size()); ++column)
        columns->resizeSection(column, columnWidths[size_t(column)]);
    // At least as wide as the screen: the status column takes what is left over.
    columns->setSectionResizeMode(SalesHistoryTableModel::statusColumn, QHeaderView::Stretch);
    connect(m_delegate, &SaleRowDelegate::actionClicked, this, &SalesHistoryScreen::runAction);
    // The model may have no sale for the row, and then nothing opens.
    connect(m_table, &QTableView::activated, this, [this](const QModelIndex &index) {
        if (const Sale *sale = m_model->saleAt(index.row()))
            runDetached(SaleDetailsDialog::show(this, m_context, *sale));
    });
    m_body->insertWidget(tablePage, m_table);
    layout->addWidget(m_body, 1);

    connect(&m_context.history, &ChangeNotifier::changed, this, &SalesHistoryScreen::rebuild);
    // Shows what the history already holds, so the page, the chips and the count are right before
    // the first load reports anything.
    rebuild();
    // Waits for the event loop, so the load starts after the constructor has returned, and not at
    // all if the screen is gone by then.
    QTimer::singleShot(0, this, &SalesHistoryScreen::loadSales);
}

// Does not wait for the load. What the history announces meanwhile reaches the screen through
// rebuild.
void SalesHistoryScreen::loadSales()
{
    runDetached(m_context.history.loadSales());
}

// Sets everything that varies from the history's state alone, so it can run at any time and any
// number of times. It serves the constructor, the chips and the changed signal.
void SalesHistoryScreen::rebuild()
{
    const SalesHistoryProvider &history = m_context.history;
    for (qsizetype i = 0; i < m_periodChips.size(); ++i)
        m_periodChips[i]->setChecked(allSalesPeriodFilters[size_t(i)] == history.periodFilter());
    const SalesHistoryList &shown = history.filteredSales();
    m_count->setText(QString::number(shown.size()) + QStringLiteral(" venda(s)"));
    m_error->setText(history.error().value_or(QString()));
    m_model->setSales(shown);
    // The order decides when several states hold: loading hides an old error, and an error hides
    // the empty page. A failed load with no sales thus shows the error, not the text about no
    // sales found.
    m_body->setCurrentIndex(history.isLoading() ? loadingPage
                            : history.error()   ? errorPage
                            : shown.isEmpty()   ? emptyPage
                                                : tablePage);
}

// The position counts within the actions the row has now. For a sale with a ticket, 0 is the
// ticket's reprint; without one, 0 is the receipt's. The enabled state is not looked at here: the
// delegate filters the clicks, and both reprint flows check again for themselves.
void SalesHistoryScreen::runAction(int row, int position)
{
    const QList<SaleRowAction> actions = m_model->actionsAt(row);
    // The row's actions may have become fewer since it was painted, so the position is checked
    // against the fresh list.
    if (position < 0 || position >= actions.size())
        return;
    const Sale *listed = m_model->saleAt(row);
    if (!listed)
        return;
    // Copied because the model's pointer is tied to its current list, which a rebuild can replace
    // while a flow is starting.
    const Sale sale = *listed;
    switch (actions[position]) {
    case SaleRowAction::reprintProductionOrder:
        runDetached(reprintProductionOrder(this, m_context.history, sale));
        break;
    case SaleRowAction::reprintSale:
        runDetached(reprintSale(this, m_context, sale.id()));
        break;
    case SaleRowAction::viewSale:
        runDetached(SaleDetailsDialog::show(this, m_context, sale));
        break;
    }
}

} // namespace pellacorda

/*
 * Builds the catalog pane and keeps it in step with the catalog, the favourites and the category
 * controller. Their change signals end in rebuild(), which derives the visible page, texts and
 * product list from the current state instead of patching widgets one by one. Clicks on a card or
 * table row and codes entered in the search field meet in pick(), which hands the product to the
 * callback. Catalog work runs in detached coroutines, so code after an await first asks a QPointer
 * whether the view still exists.
 */
#include "features/catalog/ui/catalog_view.h"

#include "core/domain/errors.h"
#include "core/utils/detached_task.h"
#include "core/widgets/snack_bar.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/catalog/application/product_favorites_provider.h"
#include "features/catalog/ui/catalog_product_model.h"
#include "features/catalog/ui/catalog_styles.h"
#include "features/catalog/ui/product_card_delegate.h"
#include "features/catalog/ui/product_photo_cache.h"
#include "features/catalog/ui/touch_catalog_controller.h"
#include "features/catalog/ui/touch_category_bar.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellacorda {

// The widgets are all created before the signals are connected, and the signals before the closing
// rebuild(), which reads nearly every one of them. The category bar takes the view toggle in its
// constructor, so the toggle has to come first.
CatalogView::CatalogView(CatalogProvider &catalog,
                         ProductFavoritesStore &favorites,
                         ProductPhotoStore *photos,
                         ProductSelected onProductSelected,
                         QWidget *parent)
    : QWidget(parent)
    , m_catalog(catalog)
    , m_onProductSelected(std::move(onProductSelected))
    , m_controller(new TouchCatalogController(this))
    , m_favorites(new ProductFavoritesProvider(favorites, this))
    , m_photoCache(new ProductPhotoCache(photos, this))
    , m_model(new CatalogProductModel(this))
    , m_cardDelegate(new ProductCardDelegate(*m_favorites, *m_photoCache, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("catalog_search_field"));
    m_search->setPlaceholderText(
        QStringLiteral("Buscar produto por nome, código ou código de barras..."));
    m_search->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                        QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(48);
    m_search->installEventFilter(this);
    m_clear = new QToolButton(m_search);
    m_clear->setObjectName(QStringLiteral("clear_search_button"));
    m_clear->setText(QStringLiteral("✕"));
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::ArrowCursor);
    m_clear->hide();
    searchRow->addWidget(m_search, 1);
    auto *refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("catalog_refresh_button"));
    refresh->setToolTip(QStringLiteral("Atualizar"));
    refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    refresh->setMinimumSize(36, 36);
    searchRow->addWidget(refresh);
    layout->addLayout(searchRow);

    m_viewToggle = new QToolButton(this);
    m_viewToggle->setObjectName(QStringLiteral("catalog_view_toggle"));
    m_viewToggle->setAutoRaise(true);
    m_categoryBar = new TouchCategoryBar(*m_controller, m_catalog, m_viewToggle, this);
    layout->addWidget(m_categoryBar);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("catalog_error_text"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(errorTextStyle());
    layout->addWidget(m_error);

    m_body = new QStackedWidget(this);
    m_loading = new QWidget(m_body);
    auto *loadingLayout = new QVBoxLayout(m_loading);
    auto *spinner = new QProgressBar(m_loading);
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(220);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_empty = new QLabel(m_body);
    m_empty->setObjectName(QStringLiteral("empty_catalog_message"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("catalog_list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_cardDelegate);
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A pick leaves the keyboard on the grid, where a scanned code must not get lost.
    m_list->installEventFilter(this);
    // The columns follow the width the cards really get, scroll bar included.
    m_list->viewport()->installEventFilter(this);
    m_table = new QTableView(m_body);
    m_table->setObjectName(QStringLiteral("supermarket_product_table"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(32);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    QHeaderView *header = m_table->horizontalHeader();
    header->setMinimumSectionSize(40);
    // Widths in the order of the Column enum. The 0 belongs to the description, which stretches
    // over what the fixed columns leave and never reads its entry.
    const int widths[] = {120, 0, 50, 90, 100};
    for (int column = 0; column < 5; ++column) {
        if (column == CatalogProductModel::descriptionColumn) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
        } else {
            header->setSectionResizeMode(column, QHeaderView::Fixed);
            header->resizeSection(column, widths[column]);
        }
    }
    m_table->setMinimumWidth(0);
    for (QWidget *page : {m_loading, static_cast<QWidget *>(m_empty),
                          static_cast<QWidget *>(m_list), static_cast<QWidget *>(m_table)})
        m_body->addWidget(page);
    layout->addWidget(m_body, 1);

    // textEdited reports the user's edits and not changes made by code, so clearing the field from
    // this class starts no search of its own.
    connect(m_search, &QLineEdit::textEdited, this, &CatalogView::onSearchEdited);
    connect(m_search, &QLineEdit::returnPressed, this, &CatalogView::lookUp);
    connect(m_clear, &QToolButton::clicked, this, &CatalogView::clearSearch);
    connect(refresh, &QToolButton::clicked, this, [this] { runDetached(m_catalog.loadCatalog()); });
    connect(m_viewToggle, &QToolButton::clicked, this, [this] {
        m_isListView = !m_isListView;
        rebuild();
    });
    connect(m_cardDelegate, &ProductCardDelegate::picked, this, &CatalogView::pickRow);
    connect(m_cardDelegate, &ProductCardDelegate::favoriteToggled, this,
            [this](const QModelIndex &index) { m_favorites->toggle(m_model->idAt(index.row())); });
    connect(m_table, &QTableView::clicked, this, &CatalogView::pickRow);
    connect(m_controller, &ChangeNotifier::changed, this, &CatalogView::onControllerChanged);
    connect(m_favorites, &ChangeNotifier::changed, this, &CatalogView::rebuild);
    connect(&m_catalog, &ChangeNotifier::changed, this, &CatalogView::rebuild);
    // A photo that arrives changes no row, so a repaint of the viewport is enough; qOverload picks
    // the update() without arguments.
    connect(m_photoCache, &ProductPhotoCache::photosChanged, m_list->viewport(),
            qOverload<>(&QWidget::update));
    rebuild();
}

CatalogView::~CatalogView()
{
    m_favorites->dispose();
}

void CatalogView::setIdentity(const CatalogAccountIdentity &identity)
{
    // The photo cache learns the identity at once, the favourites through the timer below.
    m_photoCache->setIdentity(identity);
    // After the current frame, as the identity may change again while the shell settles.
    QPointer<CatalogView> self(this);
    QTimer::singleShot(0, this, [self, identity] {
        if (self)
            self->m_favorites->identify(identity);
    });
}

void CatalogView::setPresentation(CatalogPresentation presentation)
{
    // The optional starts empty and an empty optional equals neither mode, so the first call gets
    // past this test even for touch.
    if (m_presentation == presentation)
        return;
    m_presentation = presentation;
    rebuild();
    QPointer<CatalogView> self(this);
    QTimer::singleShot(0, this, [self, presentation] {
        // A mode replaced before the timer fires is dropped: touch followed at once by supermarket
        // loads the catalog for supermarket alone.
        if (!self || self->m_presentation != presentation)
            return;
        // View and mode are parameters, not captures: parameters are copied into the coroutine's
        // frame, while captures would end with the temporary lambda at the first suspension.
        runDetached([](QPointer<CatalogView> view, CatalogPresentation mode) -> QCoro::Task<> {
            co_await view->m_catalog.loadCatalog(true);
            // Both may have changed during the load. The keyboard moves to the search field for
            // the supermarket mode alone, as touch use does not start from typing.
            if (view && view->m_presentation == mode && mode == CatalogPresentation::supermarket) {
                view->m_controller->showProductsForSearch();
                view->m_search->setFocus();
            }
        }(self, presentation));
    });
}

bool CatalogView::showsFavoritesOnly() const
{
    // A search outranks the favourites panel: with "caf" as the query the full result is shown,
    // while a query of blanks counts as none.
    return m_controller->panel() == TouchCatalogPanel::favorites &&
           m_catalog.searchQuery().trimmed().isEmpty();
}

LazyProductList CatalogView::shownProducts() const
{
    if (!showsFavoritesOnly())
        return m_catalog.products();
    // The catalog's own list stays whole; the favourites are a filtered view of it, so leaving the
    // panel needs no reload.
    return m_catalog.products().filtered(
        [this](const QString &id) { return m_favorites->isFavorite(id); });
}

// Can be called at any time and as often as needed, since it works from the current state alone.
// The order of the early returns matters: loading hides everything else, then the supermarket
// table, then the empty message, and the cards or lines come last.
void CatalogView::rebuild()
{
    const bool supermarket = m_presentation == CatalogPresentation::supermarket;
    m_categoryBar->setVisible(!supermarket);
    m_categoryBar->refresh();
    // Tooltip and symbol name the view a click leads to, not the one on screen.
    m_viewToggle->setToolTip(m_isListView ? QStringLiteral("Visualizar em Grade Touch")
                                          : QStringLiteral("Visualizar em Lista Compacta"));
    m_viewToggle->setText(m_isListView ? QStringLiteral("▦") : QStringLiteral("☰"));
    m_clear->setVisible(!m_search->text().isEmpty());

    // One line serves both sources, and the catalog's error hides the favourites' error until it
    // is gone.
    const QString error =
        m_catalog.errorText().value_or(m_favorites->errorText().value_or(QString()));
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());

    // The model is left alone while loading, so it keeps its former products behind the progress
    // bar.
    if (m_catalog.isLoading()) {
        m_body->setCurrentWidget(m_loading);
        return;
    }
    m_model->setProducts(shownProducts());
    // The table is shown even without rows; the empty message belongs to the touch mode.
    if (supermarket) {
        m_body->setCurrentWidget(m_table);
        return;
    }
    if (m_model->rowCount() == 0) {
        m_empty->setText(showsFavoritesOnly() ? QStringLiteral("Nenhum produto favorito")
                                              : QStringLiteral("Nenhum produto encontrado"));
        m_body->setCurrentWidget(m_empty);
        return;
    }
    m_cardDelegate->setShape(m_isListView ? ProductCardDelegate::Shape::line
                                          : ProductCardDelegate::Shape::card);
    m_list->setViewMode(m_isListView ? QListView::ListMode : QListView::IconMode);
    m_list->setResizeMode(QListView::Adjust);
    // Icon mode by itself lets items be dragged about; static movement keeps the tiles in their
    // cells.
    m_list->setMovement(QListView::Static);
    m_list->setWrapping(!m_isListView);
    m_list->setFlow(m_isListView ? QListView::TopToBottom : QListView::LeftToRight);
    // Runs after the view mode is settled, since list and grid need different cell sizes.
    layOutGrid();
    m_body->setCurrentWidget(m_list);
}

void CatalogView::layOutGrid()
{
    if (m_isListView) {
        // An empty size switches the grid off, and each line takes the height its delegate asks
        // for.
        m_list->setGridSize(QSize());
        return;
    }
    // Tiles at most 220 wide and exactly 210 high, 12 apart, filling the width.
    const int gap = ProductCardDelegate::cardGap;
    // One pixel is held back so that a full row of cells stays narrower than the viewport and does
    // not wrap early. The lower bound of 1 covers a viewport without width.
    const int width = qMax(1, m_list->viewport()->width() - 1);
    // A division rounded up, with one gap added because the last tile needs none after it. A
    // viewport of 801 gives a width of 800; 812 / 232 is 3 with a remainder, so 4 columns, each
    // cell 200 wide. Rounding down would give 3 cells of 266, wider than a tile may be.
    const int columns =
        qMax(1, (width + gap) / (ProductCardDelegate::maximumCardWidth + gap) +
                    ((width + gap) % (ProductCardDelegate::maximumCardWidth + gap) ? 1 : 0));
    const int cell = width / columns;
    m_list->setGridSize(QSize(cell, ProductCardDelegate::cardHeight + gap));
}

void CatalogView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The clear button is a child of the field and in no layout, so it is placed by hand. In a
    // field of 400 by 48, a button of 20 by 22 lands at 374, 13.
    m_clear->move(m_search->width() - m_clear->sizeHint().width() - 6,
                  (m_search->height() - m_clear->sizeHint().height()) / 2);
}

void CatalogView::onControllerChanged()
{
    // The counter tells a new selection from the controller's other changes. Only a selection
    // empties the search field and asks the catalog for a category; the rest just redraw.
    if (m_controller->selectionCount() != m_lastSelectionCount) {
        m_lastSelectionCount = m_controller->selectionCount();
        m_search->clear();
        const bool products = m_controller->panel() == TouchCatalogPanel::products;
        // Panels other than the products load without a category, so the favourites are not cut
        // down to the one chosen last.
        runDetached(m_catalog.selectCategory(products ? m_controller->category() : std::nullopt));
    }
    rebuild();
}

void CatalogView::onSearchEdited(const QString &text)
{
    m_controller->showProductsForSearch();
    runDetached(m_catalog.search(text));
    // Does not wait for the search: the clear button must follow the text at once.
    rebuild();
}

void CatalogView::clearSearch()
{
    m_search->clear();
    // Emptying the field by code emits no textEdited, so the catalog has to be told separately.
    m_catalog.clearSearch();
    rebuild();
}

void CatalogView::pickRow(const QModelIndex &index)
{
    // Serves both the cards and the table; a row that no longer has a product is ignored.
    if (const Product *product = m_model->productAt(index.row()))
        pick(*product);
}

bool CatalogView::pick(const Product &product)
{
    // A refusal arrives as an exception from the callback. It is shown here and turned into false,
    // so lookUp() can tell whether the text may be cleared.
    try {
        m_onProductSelected(product);
    } catch (const std::exception &refusal) {
        showSnackBar(this, displayTextOf(refusal), {.kind = SnackBarKind::failure});
        return false;
    }
    // A click on the table took the keyboard there; it goes back so the next scan lands in the
    // field.
    if (m_presentation == CatalogPresentation::supermarket)
        m_search->setFocus();
    return true;
}

void CatalogView::lookUp()
{
    // Enter pressed during a running lookup is dropped, not queued.
    if (m_isLookingUp)
        return;
    m_controller->showProductsForSearch();
    if (m_presentation == CatalogPresentation::supermarket)
        m_search->setFocus();
    const QString text = m_search->text();
    if (text.trimmed().isEmpty())
        return;
    // Set after the check for blank text, whose early return would otherwise leave the flag on and
    // block later lookups.
    m_isLookingUp = true;
    // Three outcomes: a product the cart takes empties the field, a refused one leaves the text,
    // and no product, a failed lookup included, turns the text into an ordinary search. As above,
    // the view and text are parameters so that they live in the coroutine's frame.
    runDetached([](QPointer<CatalogView> view, QString text) -> QCoro::Task<> {
        std::optional<Product> found;
        try {
            found = co_await view->m_catalog.findForCheckout(text);
        } catch (const std::exception &) {
            if (view)
                showSnackBar(view,
                             QStringLiteral("Não foi possível consultar o produto. Tente "
                                            "novamente."),
                             {.kind = SnackBarKind::failure});
        }
        if (!view)
            co_return;
        // Released before the pick, so whatever the callback does, the next Enter is accepted.
        view->m_isLookingUp = false;
        if (found) {
            // Refused by the cart, the text stays for another try.
            if (view->pick(*found)) {
                view->m_search->clear();
                view->m_catalog.clearSearch();
            }
        } else {
            // Searches for the text as it was at Enter, even if the field has changed during the
            // lookup.
            runDetached(view->m_catalog.search(text));
        }
        view->m_search->setFocus();
        view->rebuild();
    }(this, text));
}

void CatalogView::focusSearch()
{
    m_search->setFocus();
}

bool CatalogView::forwardToSearch(QKeyEvent *event)
{
    // "7" or a shifted "A" qualifies; Enter, whose text is a control character, and combinations
    // with Ctrl, Alt or Meta do not and stay with the caller.
    const bool typed =
        !event->text().isEmpty() && event->text().at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!typed)
        return false;
    m_search->setFocus();
    // The same key press is delivered again to the field, so the first character of a scan is not
    // lost, and it counts as a user's edit there.
    QCoreApplication::sendEvent(m_search, event);
    return true;
}

bool CatalogView::eventFilter(QObject *watched, QEvent *event)
{
    // Focus moved by code counts as well, focusSearch() included. The event is not consumed, so
    // the field still handles it.
    if (watched == m_search &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress))
        m_controller->showProductsForSearch();
    // The one case that swallows an event: the character has already gone to the search field, and
    // the list must not act on it too.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        forwardToSearch(static_cast<QKeyEvent *>(event)))
        return true;
    if (event->type() == QEvent::Resize && watched == m_list->viewport())
        layOutGrid();
    return QWidget::eventFilter(watched, event);
}

} // namespace pellacorda

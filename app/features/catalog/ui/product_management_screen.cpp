/*
 * Shows the catalog as a filterable table and opens the dialogs that edit products and categories.
 * User input goes one way: a chip, text field or category choice starts a task on m_provider, and
 * no handler updates the widgets itself. The way back is the provider's changed signal, which runs
 * refresh() to copy the provider's filters, errors, loading flag and product list into the widgets
 * and m_model. Closing either dialog reloads the list through reloadList(), since the catalog may
 * have changed meanwhile.
 */
#include "features/catalog/ui/product_management_screen.h"

#include "core/localization/app_localizations.h"
#include "core/localization/error_translator.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/catalog/application/product_management_provider.h"
#include "features/catalog/ui/catalog_styles.h"
#include "features/catalog/ui/category_settings_dialog.h"
#include "features/catalog/ui/management_product_model.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>

namespace pellacorda {
namespace {

// Builds a filter field that takes digits only, up to maximumDigits. The limit goes into the
// pattern, so 4 gives "[0-9]{0,4}": a fifth digit or a letter typed by the user is refused. The
// lower bound of 0 keeps the empty field valid, so the filter can be cleared. The validator is a
// child of the field and is deleted with it.
QLineEdit *digitsField(QWidget *parent, const char *name, int maximumDigits, int maximumWidth)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maximumDigits)), field));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setMaximumWidth(maximumWidth);
    return field;
}

} // namespace

// Builds every widget first, then connects the signals, then calls refresh(). That order matters
// because refresh() uses the chips, labels, category list, model and stacked pages without null
// checks. The provider and the model are children of the screen and live as long as it does.
ProductManagementScreen::ProductManagementScreen(CatalogProvider &catalog,
                                                 ProductFormContext formContext,
                                                 const LocaleProvider *locale,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_catalog(catalog)
    , m_formContext(std::move(formContext))
    , m_locale(locale)
    , m_provider(new ProductManagementProvider(catalog, this))
    , m_model(new ManagementProductModel(AppLocalizations::of(locale), this))
{
    setObjectName(QStringLiteral("product_management_screen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    m_header = new QBoxLayout(QBoxLayout::LeftToRight);
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(text("products_title"), this);
    setTextRole(title, TextRole::headlineSmall);
    titles->addWidget(title);
    titles->addWidget(new QLabel(text("products_subtitle"), this));
    m_header->addLayout(titles, 1);
    auto *buttons = new QHBoxLayout;
    auto *categories = new QPushButton(QStringLiteral("Categorias"), this);
    categories->setObjectName(QStringLiteral("product_categories_button"));
    auto *create = new QPushButton(text("products_new"), this);
    create->setObjectName(QStringLiteral("new_product_button"));
    create->setDefault(true);
    buttons->addWidget(categories);
    buttons->addWidget(create);
    m_header->addLayout(buttons);
    layout->addLayout(m_header);

    auto *filters = new QVBoxLayout;
    auto *chips = new QHBoxLayout;
    m_activeChip = new QPushButton(QStringLiteral("Ativos"), this);
    m_activeChip->setObjectName(QStringLiteral("active_products_chip"));
    m_inactiveChip = new QPushButton(QStringLiteral("Inativos"), this);
    m_inactiveChip->setObjectName(QStringLiteral("inactive_products_chip"));
    // A button group is exclusive by default, so checking one chip unchecks the other.
    auto *chipGroup = new QButtonGroup(this);
    for (QPushButton *chip : {m_activeChip, m_inactiveChip}) {
        setButtonKind(chip, ButtonKind::chip);
        chipGroup->addButton(chip);
        chips->addWidget(chip);
    }
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("products_count"));
    chips->addSpacing(12);
    chips->addWidget(m_count);
    chips->addStretch(1);
    filters->addLayout(chips);

    auto *fields = new QHBoxLayout;
    // Puts a caption above a field. The returned column has no parent until addLayout() takes it
    // over, so each result must be added to a layout.
    const auto labelled = [this](const QString &label, QWidget *field) {
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(new QLabel(label, this));
        column->addWidget(field);
        return column;
    };
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("products_search_field"));
    m_search->setPlaceholderText(text("products_search_hint"));
    m_search->setMaximumWidth(320);
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("products_category_filter"));
    m_category->setMaximumWidth(220);
    m_category->setMinimumWidth(160);
    m_cfop = digitsField(this, "products_cfop_filter", 4, 150);
    m_ncm = digitsField(this, "products_ncm_filter", 8, 170);
    fields->addLayout(labelled(QStringLiteral("Buscar produto"), m_search), 2);
    fields->addLayout(labelled(QStringLiteral("Categoria"), m_category), 1);
    fields->addLayout(labelled(QStringLiteral("CFOP"), m_cfop), 1);
    fields->addLayout(labelled(QStringLiteral("NCM"), m_ncm), 1);
    fields->addStretch(1);
    filters->addLayout(fields);
    layout->addLayout(filters);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("products_error_text"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(errorTextStyle());
    m_integrity = new QLabel(this);
    m_integrity->setObjectName(QStringLiteral("products_integrity_warning"));
    m_integrity->setWordWrap(true);
    m_integrity->setStyleSheet(warningTextStyle());
    layout->addWidget(m_error);
    layout->addWidget(m_integrity);

    m_body = new QStackedWidget(this);
    auto *loading = new QWidget(m_body);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *spinner = new QProgressBar(loading);
    // An equal minimum and maximum of 0 turns the bar into a busy indicator with no percentage.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(220);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_table = new QTableView(m_body);
    m_table->setObjectName(QStringLiteral("products_table"));
    m_table->setModel(m_model);
    m_table->setMinimumWidth(860);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(34);
    // The name takes the width left over; the edit column is as wide as its button.
    QHeaderView *columns = m_table->horizontalHeader();
    columns->setStretchLastSection(false);
    columns->setSectionResizeMode(ManagementProductModel::nameColumn, QHeaderView::Stretch);
    columns->setSectionResizeMode(ManagementProductModel::actionsColumn,
                                  QHeaderView::ResizeToContents);
    // Every row shows the same edit button: measuring the rows on screen is enough, instead of
    // the first thousand after every keystroke.
    columns->setResizeContentsPrecision(0);
    m_empty = new QLabel(text("products_none_found"), m_body);
    m_empty->setObjectName(QStringLiteral("products_empty_message"));
    m_empty->setAlignment(Qt::AlignCenter);
    // The loading page must be added first: refresh() selects it by index 0, while it selects the
    // other two by pointer.
    m_body->addWidget(loading);
    m_body->addWidget(m_table);
    m_body->addWidget(m_empty);
    layout->addWidget(m_body, 1);

    connect(categories, &QPushButton::clicked, this, &ProductManagementScreen::openCategories);
    connect(create, &QPushButton::clicked, this, [this] { openProductForm(); });
    connect(m_activeChip, &QPushButton::clicked, this,
            [this] { runDetached(m_provider->setActive(true)); });
    connect(m_inactiveChip, &QPushButton::clicked, this,
            [this] { runDetached(m_provider->setActive(false)); });
    // Runs for each change of the text, not only on Enter, and passes the whole current text.
    // Clearing the field therefore searches for an empty string.
    connect(m_search, &QLineEdit::textChanged, this,
            [this](QString value) { runDetached(m_provider->search(std::move(value))); });
    connect(m_cfop, &QLineEdit::textChanged, this,
            [this](QString value) { runDetached(m_provider->setCfop(std::move(value))); });
    connect(m_ncm, &QLineEdit::textChanged, this,
            [this](QString value) { runDetached(m_provider->setNcm(std::move(value))); });
    // activated fires only when the user picks an entry, so the setCurrentIndex() call in
    // refresh() does not start another selection. Index 0 is "Todas" and becomes no category; with
    // "Todas", "A", "B" in the list, picking index 2 selects "B".
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        runDetached(m_provider->selectCategory(
            index <= 0 ? std::nullopt : std::optional<QString>(m_category->itemText(index))));
    });
    // The edit button is not a widget of its own: a click anywhere in the actions column counts as
    // pressing it. productAt() gives null for a product that was deleted or re-keyed after the
    // list was read, and the click then does nothing. The product is copied into the form, so a
    // later reload of the list cannot pull it away.
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() != ManagementProductModel::actionsColumn)
            return;
        if (const Product *product = m_model->productAt(index.row()))
            openProductForm(*product);
    });
    connect(m_provider, &ChangeNotifier::changed, this, &ProductManagementScreen::refresh);
    refresh();
    QPointer<ProductManagementScreen> self(this);
    // The first load waits for the event loop, so the constructor returns before it starts. Until
    // then the screen shows the provider's initial state, drawn by the refresh() call above.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->reloadList();
    });
}

// The provider is disposed of here, while the screen's members still exist. It is deleted later,
// with the other children, by the base class destructor.
ProductManagementScreen::~ProductManagementScreen()
{
    m_provider->dispose();
}

// Looks up the localizations on each call instead of keeping them. The product count is fetched
// again by every refresh(), while the titles and button labels keep the text they got in the
// constructor.
QString ProductManagementScreen::text(const char *key, const QHash<QString, QString> &values) const
{
    return AppLocalizations::textOrFallback(AppLocalizations::of(m_locale),
                                            QString::fromLatin1(key), values);
}

void ProductManagementScreen::reloadList()
{
    runDetached(m_provider->reload());
}

// Copies the provider's state into the widgets and can run any number of times. Everything above
// the loading check is updated even during a load, so the count, filters, errors and warnings stay
// current while the table is hidden.
void ProductManagementScreen::refresh()
{
    // In an exclusive group, unchecking the checked chip has no effect by itself. When the filter
    // turns to inactive, it is the second call, checking m_inactiveChip, that clears the first
    // chip.
    m_activeChip->setChecked(m_provider->activeFilter());
    m_inactiveChip->setChecked(!m_provider->activeFilter());
    m_count->setText(text("products_found", {{QStringLiteral("count"),
                                              QString::number(m_provider->products().size())}}));
    // Every keystroke in the search refreshes the screen: the choices are written again only
    // when they changed.
    if (m_category->count() == 0 || m_shownCategories != m_provider->categories()) {
        // The test for an empty list covers the first run: if the provider has no categories yet,
        // both lists are empty and equal, and "Todas" would otherwise never be added. Clearing
        // also drops the current choice, which is set again below.
        m_category->clear();
        m_category->addItem(QStringLiteral("Todas"));
        m_category->addItems(m_provider->categories());
        m_shownCategories = m_provider->categories();
    }
    const std::optional<QString> &selected = m_provider->selectedCategory();
    // findText() returns -1 for a category that is not in the list, and qMax turns that into 0, so
    // "Todas" is displayed.
    m_category->setCurrentIndex(selected ? qMax(0, m_category->findText(*selected)) : 0);

    const std::optional<QString> &error = m_provider->errorText();
    m_error->setText(error ? ErrorTranslator::translate(AppLocalizations::of(m_locale), *error)
                           : QString());
    m_error->setVisible(error.has_value());
    // This warning comes from the catalog rather than the provider, but it is read again only when
    // refresh() runs.
    const std::optional<QString> &warning = m_catalog.integrityWarning();
    m_integrity->setText(warning.value_or(QString()));
    m_integrity->setVisible(warning.has_value());

    if (m_provider->isLoading()) {
        m_body->setCurrentIndex(0);
        // Leaves before the model is touched, so it keeps the previous rows until the load ends.
        return;
    }
    // Resets the model, which makes the table drop its selection. Only the list is handed over;
    // rows are built when they are painted.
    m_model->setProducts(m_provider->products());
    m_body->setCurrentWidget(m_provider->products().isEmpty() ? static_cast<QWidget *>(m_empty)
                                                              : m_table);
}

void ProductManagementScreen::resizeEvent(QResizeEvent *event)
{
    // The direction is set again on every resize, so the buttons return beside the titles once the
    // width reaches 800.
    QWidget::resizeEvent(event);
    // The buttons go below the titles on narrow screens.
    m_header->setDirection(width() < 800 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// Opens the form for a new product when none is given, otherwise for editing that one. open()
// returns at once, without waiting for the user. The form deletes itself when closed, so callers
// must not keep the returned pointer beyond that.
ProductFormDialog *ProductManagementScreen::openProductForm(const std::optional<Product> &product)
{
    // Works on a copy, so m_formContext stays intact for the next form and only this copy gets the
    // screen's locale.
    ProductFormContext context = m_formContext;
    context.locale = m_locale;
    auto *form = new ProductFormDialog(m_catalog, product, std::move(context), this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ProductManagementScreen> self(this);
    // finished is emitted for both accepted and cancelled forms, so the list is read again either
    // way.
    connect(form, &QDialog::finished, this, [self] {
        if (self)
            self->reloadList();
    });
    form->open();
    return form;
}

// Follows the same pattern as openProductForm(): the dialog does not block, deletes itself on
// closing and triggers a reload. If that reload brings different categories, refresh() rebuilds
// the filter's choices.
void ProductManagementScreen::openCategories()
{
    auto *dialog = new CategorySettingsDialog(m_catalog, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ProductManagementScreen> self(this);
    connect(dialog, &QDialog::finished, this, [self] {
        if (self)
            self->reloadList();
    });
    dialog->open();
}

} // namespace pellacorda

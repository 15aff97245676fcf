/*
 * Edits one product, or creates one when none is given, in two tabs filled once from the product.
 * The basic tab must be built before the advanced one. A save checks the tab in view, turns the
 * field texts into values, hands the product to the catalog provider and closes the form only on
 * success; a failure ends up in the banner. The texts first shown are kept, so that untouched
 * prices and quantities go back with their stored value. Coroutines hold the form through a
 * QPointer, since it may be gone when they resume.
 */
#include "features/catalog/ui/product_form_dialog.h"

#include "core/domain/errors.h"
#include "core/formatters/currency_input_formatter.h"
#include "core/formatters/decimal_input_formatter.h"
#include "core/formatters/upper_case_text_input_formatter.h"
#include "core/localization/error_translator.h"
#include "core/localization/locale_provider.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/input_formatter_validator.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/domain/operator_failure.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/catalog/domain/product_value_rules.h"
#include "features/catalog/ui/catalog_styles.h"
#include "features/catalog/ui/product_photo.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <cmath>

namespace pellacorda {
namespace {

// Offered in every form, even when the categories cannot be loaded, and the choice a new product
// starts with.
const QString kGeneral = QStringLiteral("Geral");

// Product codes: letters, digits, "." and "-", upper-cased, at most 15.
class ProductCodeInputFormatter : public TextInputFormatter
{
public:
    // Rebuilds the text from the characters allowed and moves the caret back once for each dropped
    // character in front of it: "ab c" with the caret at 4 becomes "ABC" with the caret at 3.
    TextEditValue formatEditUpdate(const TextEditValue &,
                                   const TextEditValue &newValue) const override
    {
        QString kept;
        int caret = newValue.selectionExtent;
        for (int i = 0; i < newValue.text.size(); ++i) {
            const QChar c = newValue.text.at(i);
            // isLetterOrNumber also accepts accented letters and digits of other scripts; the
            // limit of 128 keeps ASCII only.
            if ((c.isLetterOrNumber() && c.unicode() < 128) || c == u'.' || c == u'-')
                kept.append(c.toUpper());
            else if (i < newValue.selectionExtent)
                --caret;
        }
        kept.truncate(15);
        caret = qBound(0, caret, int(kept.size()));
        return TextEditValue::withCaret(kept, caret);
    }
};

QString decimalText(double value)
{
    // Shows quantities with a decimal comma: "1.5" becomes "1,5".
    return formatProductQuantity(value).replace(u'.', u',');
}

// The object name does more than identify the field: showFieldError looks for a label of the same
// name plus "_error", so it must be unique in the form and match that label.
QLineEdit *lineEdit(QWidget *parent, const char *name, const QString &placeholder = {})
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setPlaceholderText(placeholder);
    return field;
}

void attachDecimal(QLineEdit *field, ProductUnit unit, bool allowNegative)
{
    // Runs again at each change of unit. QLineEdit does not own its validator, so the old ones
    // would pile up; deleteLater keeps this one alive until control is back in the event loop, as
    // the field still points to it here.
    if (QValidator *previous = const_cast<QValidator *>(field->validator()))
        previous->deleteLater();
    // Three decimals for units sold in fractions, none for the others.
    InputFormatterValidator::attach(
        field, std::make_unique<DecimalInputFormatter>(productUnitIsFractional(unit) ? 3 : 0,
                                                       allowNegative));
}

} // namespace

// Weights the digits 1, 3, 1, 3 from the left and returns what is missing to the next multiple of
// ten. For 789100000001 the sum is 7 + 24 + 9 + 3 + 3 = 46, so the digit is 4; the outer remainder
// turns a missing 10 into 0. The text must hold at least twelve digits, as at() may not go past
// its end.
QString ProductFormDialog::ean13CheckDigit(const QString &twelveDigits)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += twelveDigits.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    return QString::number((10 - sum % 10) % 10);
}

QString ProductFormDialog::generateInternalBarcode()
{
    // The fixed 11 and ten random digits make the twelve that ean13CheckDigit needs; its digit
    // completes the 13 of an EAN-13.
    QString digits = QStringLiteral("11");
    for (int i = 0; i < 10; ++i)
        digits.append(QChar(u'0' + QRandomGenerator::global()->bounded(10)));
    return digits + ean13CheckDigit(digits);
}

ProductFormDialog::ProductFormDialog(CatalogProvider &catalog,
                                     std::optional<Product> product,
                                     ProductFormContext context,
                                     QWidget *parent)
    : QDialog(parent)
    , m_catalog(catalog)
    , m_product(std::move(product))
    , m_context(std::move(context))
{
    setObjectName(QStringLiteral("product_form_dialog"));
    setWindowTitle(m_product ? QStringLiteral("Editar Produto")
                             : QStringLiteral("Criar Novo Produto"));
    setModal(true);
    setFixedWidth(740);
    auto *layout = new QVBoxLayout(this);

    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(24, 24));
    auto *title = new QLabel(windowTitle(), this);
    setTextRole(title, TextRole::titleLarge);
    m_close = new QPushButton(QStringLiteral("✕"), this);
    m_close->setObjectName(QStringLiteral("product_form_close"));
    m_close->setFlat(true);
    header->addWidget(icon);
    header->addWidget(title, 1);
    header->addWidget(m_close);
    layout->addLayout(header);

    auto *tabRow = new QHBoxLayout;
    m_basicTabButton = new QPushButton(QStringLiteral("Básico"), this);
    m_basicTabButton->setObjectName(QStringLiteral("product_form_basic_tab"));
    m_advancedTabButton = new QPushButton(QStringLiteral("Avançado"), this);
    m_advancedTabButton->setObjectName(QStringLiteral("product_form_advanced_tab"));
    for (QPushButton *button : {m_basicTabButton, m_advancedTabButton})
        setButtonKind(button, ButtonKind::segmented);
    m_tabHint = new QLabel(QStringLiteral("Cadastro rápido • dados fiscais na aba Avançado"), this);
    tabRow->addWidget(m_basicTabButton);
    tabRow->addWidget(m_advancedTabButton);
    tabRow->addWidget(m_tabHint);
    tabRow->addStretch(1);
    layout->addLayout(tabRow);

    m_errorBanner = new QLabel(this);
    m_errorBanner->setObjectName(QStringLiteral("product_form_error_banner"));
    m_errorBanner->setWordWrap(true);
    m_errorBanner->setStyleSheet(errorBannerStyle());
    m_errorBanner->hide();
    layout->addWidget(m_errorBanner);

    // The order matters: the basic tab reads m_unit from the product and creates the field for the
    // wholesale minimum, and the advanced tab passes both through setUnit.
    m_tabs = new QStackedWidget(this);
    m_tabs->addWidget(buildBasicTab());
    m_tabs->addWidget(buildAdvancedTab());
    for (QLineEdit *field :
         {m_code, m_name, m_price, m_wholesalePrice, m_wholesaleMinQuantity, m_stock})
        recheckWhileShown(field);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_tabs);
    layout->addWidget(scroll, 1);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancel->setObjectName(QStringLiteral("product_form_cancel"));
    m_primary = new QPushButton(this);
    m_primary->setObjectName(QStringLiteral("product_form_save"));
    footer->addWidget(m_cancel);
    footer->addWidget(m_primary);
    layout->addLayout(footer);
    // A form taller than this scrolls inside: under a window of 800 pixels it stops at 720, with
    // the header, banner and footer still in view.
    if (parent)
        setMaximumHeight(int(parent->window()->height() * 0.9));

    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_primary, &QPushButton::clicked, this, &ProductFormDialog::save);
    connect(m_basicTabButton, &QPushButton::clicked, this, [this] { showTab(0); });
    connect(m_advancedTabButton, &QPushButton::clicked, this, [this] { showTab(1); });
    // Both calls need the finished tabs: showTab switches the stack and refreshButtons reaches
    // into the tax section.
    showTab(0);
    refreshButtons();
    if (!m_product)
        m_name->setFocus();
    // A barcode scanner ends every code with Enter, so Enter in a field must press no button:
    // none is the default, and none becomes it (a dialog shown without a default would pick
    // the first auto-default one, the close button among them). A click, or Enter or the space
    // bar on the focused button, presses it.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        // findChildren lists only buttons that exist by now, those in the tabs included, so the
        // loop has to come after the whole form is built.
        button->setAutoDefault(false);
        button->installEventFilter(this);
    }

    QPointer<ProductFormDialog> self(this);
    // Waits for the event loop, so that loading starts only after the constructor has returned.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // The form is passed as an argument instead of being captured: arguments are copied into
        // the coroutine, while the captures would die with the lambda object at the first
        // suspension.
        runDetached([](QPointer<ProductFormDialog> form) -> QCoro::Task<> {
            // A failure to load categories is swallowed inside, so the issuer is loaded in either
            // case.
            co_await form->loadCategories();
            if (!form)
                co_return;
            co_await form->m_tax->loadIssuer(form->m_context.loadTaxIssuer);
            if (form)
                form->refreshButtons();
        }(self));
    });
}

QWidget *ProductFormDialog::buildBasicTab()
{
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    // Stacks label, field and a hidden error label whose name comes from the field, such as
    // product_code_field_error. The field must have its object name by then.
    const auto withError = [tab](QLineEdit *field, const QString &label) {
        auto *box = new QWidget(tab);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(new QLabel(label, box));
        column->addWidget(field);
        auto *error = new QLabel(box);
        error->setObjectName(field->objectName() + QStringLiteral("_error"));
        error->setStyleSheet(errorTextStyle());
        error->hide();
        column->addWidget(error);
        return box;
    };

    m_code = lineEdit(tab, "product_code_field", QStringLiteral("Automático se vazio"));
    InputFormatterValidator::attach(m_code, std::make_unique<ProductCodeInputFormatter>());
    m_name = lineEdit(tab, "product_name_field");
    InputFormatterValidator::attach(m_name, std::make_unique<UpperCaseTextInputFormatter>());
    auto *first = new QHBoxLayout;
    first->addWidget(withError(m_code, QStringLiteral("Código do Produto")), 1);
    first->addWidget(withError(m_name, QStringLiteral("Descrição / Nome do Produto *")), 2);
    layout->addLayout(first);

    m_barcode = lineEdit(tab, "product_barcode_field", QStringLiteral("Ex: 789100000001"));
    m_barcode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_barcode));
    auto *generate = new QAction(style()->standardIcon(QStyle::SP_BrowserReload),
                                 QStringLiteral("Gerar código de barras não validado"), m_barcode);
    generate->setObjectName(QStringLiteral("generate_barcode_action"));
    m_barcode->addAction(generate, QLineEdit::TrailingPosition);
    connect(generate, &QAction::triggered, this,
            [this] { m_barcode->setText(generateInternalBarcode()); });
    layout->addWidget(withError(m_barcode, QStringLiteral("Código de Barras (Opcional)")));

    m_costPrice = lineEdit(tab, "product_cost_price_field");
    m_price = lineEdit(tab, "product_price_field");
    for (QLineEdit *money : {m_costPrice, m_price})
        InputFormatterValidator::attach(money, std::make_unique<CurrencyInputFormatter>());
    auto *prices = new QHBoxLayout;
    prices->addWidget(withError(m_costPrice, QStringLiteral("Preço de Custo (R$)")));
    prices->addWidget(withError(m_price, QStringLiteral("Preço de Venda (R$) *")));
    layout->addLayout(prices);

    m_wholesaleToggle = new QPushButton(tab);
    m_wholesaleToggle->setObjectName(QStringLiteral("wholesale_toggle"));
    layout->addWidget(m_wholesaleToggle, 0, Qt::AlignLeft);
    auto *wholesale = new QGroupBox(QStringLiteral("Preço de Atacado"), tab);
    m_wholesaleBox = wholesale;
    auto *wholesaleLayout = new QVBoxLayout(wholesale);
    auto *note = new QLabel(
        QStringLiteral("Aplicado automaticamente no PDV quando a quantidade do item atingir o "
                       "mínimo."),
        wholesale);
    note->setWordWrap(true);
    wholesaleLayout->addWidget(note);
    m_wholesalePrice = lineEdit(wholesale, "wholesale_price_field");
    InputFormatterValidator::attach(m_wholesalePrice, std::make_unique<CurrencyInputFormatter>());
    m_wholesaleMinQuantity =
        lineEdit(wholesale, "wholesale_min_quantity_field", QStringLiteral("Ex: 10"));
    auto *wholesaleRow = new QHBoxLayout;
    wholesaleRow->addWidget(withError(m_wholesalePrice, QStringLiteral("Preço de Atacado (R$) *")));
    wholesaleRow->addWidget(
        withError(m_wholesaleMinQuantity, QStringLiteral("Quantidade Mínima Atacado *")));
    wholesaleLayout->addLayout(wholesaleRow);
    layout->addWidget(wholesale);
    layout->addStretch(1);
    connect(m_wholesaleToggle, &QPushButton::clicked, this,
            [this] { setWholesaleEnabled(!m_wholesaleEnabled); });

    if (m_product) {
        m_code->setText(m_product->code().trimmed().toUpper());
        m_barcode->setText(m_product->barcode());
        m_name->setText(m_product->name().toUpper());
        m_price->setText(CurrencyInputFormatter::format(m_product->price()));
        m_costPrice->setText(CurrencyInputFormatter::format(m_product->costPrice()));
        const auto &wholesalePrice = m_product->wholesalePrice();
        const auto &minimum = m_product->wholesaleMinQuantity();
        if (wholesalePrice)
            m_wholesalePrice->setText(CurrencyInputFormatter::format(*wholesalePrice));
        if (minimum)
            m_wholesaleMinQuantity->setText(decimalText(*minimum));
        // On only if both values are stored and positive; a price without a minimum starts with
        // the section off, and setWholesaleEnabled below then empties the fields just filled.
        m_wholesaleEnabled = wholesalePrice.value_or(0) > 0 && minimum.value_or(0) > 0;
        m_unit = productUnitFromString(m_product->unit());
    } else {
        // Only the cost starts at zero; the sale price stays empty and has to be typed, or
        // fieldProblem reports it.
        m_costPrice->setText(QStringLiteral("0,00"));
    }
    // preservedMoney compares against these texts later, so they are taken once the fields are
    // filled.
    m_initialPriceText = m_price->text();
    m_initialCostPriceText = m_costPrice->text();
    setWholesaleEnabled(m_wholesaleEnabled);
    // Taken after the section is set up: a section that starts off shows no stored value.
    m_initialWholesalePriceText = m_wholesalePrice->text();
    m_initialWholesaleMinimumText = m_wholesaleMinQuantity->text();
    return tab;
}

QWidget *ProductFormDialog::buildAdvancedTab()
{
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    // The photo widget needs the id of an existing product, so a new one gets a hint instead.
    // Editing without a photo store shows neither.
    if (m_product && m_context.photos) {
        auto *photoRow = new QHBoxLayout;
        auto *photo =
            new ProductPhoto(*m_context.photos, m_context.identity, m_product->id(), true, tab);
        photo->setFixedSize(140, 110);
        photoRow->addWidget(photo);
        auto *photoNote = new QLabel(
            QStringLiteral("Foto do produto. A imagem é salva ao selecionar e aparece no PDV."),
            tab);
        photoNote->setWordWrap(true);
        photoRow->addWidget(photoNote, 1);
        layout->addLayout(photoRow);
    } else if (!m_product) {
        layout->addWidget(new QLabel(QStringLiteral("Salve o cadastro e abra a edição do produto "
                                                    "para adicionar a foto."),
                                     tab));
    }

    m_active = new QCheckBox(QStringLiteral("Ativo"), tab);
    m_active->setObjectName(QStringLiteral("product_active_check"));
    m_active->setChecked(m_product ? m_product->isActive() : true);
    layout->addWidget(m_active);

    auto *stockRow = new QHBoxLayout;
    m_unitList = new QComboBox(tab);
    m_unitList->setObjectName(QStringLiteral("product_unit_list"));
    for (ProductUnit unit : allProductUnits)
        m_unitList->addItem(productUnitCode(unit), int(unit));
    m_stock = lineEdit(tab, "product_stock_field");
    m_stock->setText(m_product ? decimalText(m_product->stock()) : QStringLiteral("0"));
    m_initialStockText = m_stock->text();
    auto *stockError = new QLabel(tab);
    // Made by hand because the field sits in a form layout, but named as withError would, so
    // showFieldError finds it.
    stockError->setObjectName(QStringLiteral("product_stock_field_error"));
    stockError->setStyleSheet(errorTextStyle());
    stockError->hide();
    auto *unitForm = new QFormLayout;
    unitForm->addRow(QStringLiteral("Unidade"), m_unitList);
    auto *stockForm = new QFormLayout;
    stockForm->addRow(QStringLiteral("Estoque Atual"), m_stock);
    stockForm->addRow(QString(), stockError);
    stockRow->addLayout(unitForm);
    stockRow->addLayout(stockForm);
    layout->addLayout(stockRow);
    // activated fires only for a choice by the user, so the setCurrentIndex inside setUnit does
    // not call it again.
    connect(m_unitList, &QComboBox::activated, this,
            [this] { setUnit(ProductUnit(m_unitList->currentData().toInt())); });
    // Also gives the stock and wholesale minimum fields their first validators.
    setUnit(m_unit);

    auto *categoryRow = new QHBoxLayout;
    m_categoryList = new QComboBox(tab);
    m_categoryList->setObjectName(QStringLiteral("product_category_list"));
    m_newCategory = new QPushButton(QStringLiteral("Nova Categoria"), tab);
    m_newCategory->setObjectName(QStringLiteral("new_category_button"));
    auto *categoryForm = new QFormLayout;
    categoryForm->addRow(QStringLiteral("Categoria"), m_categoryList);
    categoryRow->addLayout(categoryForm, 1);
    categoryRow->addWidget(m_newCategory);
    layout->addLayout(categoryRow);
    m_categories = {kGeneral};
    const QString stored = m_product ? m_product->category() : QString();
    // An unlisted category goes first and stays selected: a product stored under "Bebidas" starts
    // with "Bebidas" and "Geral", a new one with "Geral" alone.
    m_selectedCategory = stored.isEmpty() ? m_categories.first() : stored;
    if (!m_categories.contains(m_selectedCategory))
        m_categories.prepend(m_selectedCategory);
    m_categoryList->addItems(m_categories);
    m_categoryList->setCurrentText(m_selectedCategory);
    connect(m_categoryList, &QComboBox::activated, this,
            [this] { m_selectedCategory = m_categoryList->currentText(); });
    connect(m_newCategory, &QPushButton::clicked, this, &ProductFormDialog::showAddCategoryDialog);

    m_tax = new ProductTaxSection(m_product, tab);
    layout->addWidget(m_tax);

    auto *general = new QGroupBox(QStringLiteral("Configurações Gerais"), tab);
    auto *generalLayout = new QVBoxLayout(general);
    m_printProductionOrder = new QCheckBox(QStringLiteral("Imprimir Comanda"), general);
    m_printProductionOrder->setObjectName(QStringLiteral("print_production_order_check"));
    m_printProductionOrder->setChecked(m_product && m_product->printProductionOrder());
    generalLayout->addWidget(m_printProductionOrder);
    generalLayout->addWidget(new QLabel(
        QStringLiteral("Inclui este produto na comanda de produção após concluir a venda."),
        general));
    layout->addWidget(general);
    layout->addStretch(1);
    return tab;
}

// Extends the list while the form is already in use. Names are only appended, so a category chosen
// meanwhile stays selected.
QCoro::Task<> ProductFormDialog::loadCategories()
{
    QPointer<ProductFormDialog> self(this);
    QList<CategorySetting> settings;
    try {
        settings = co_await m_catalog.categorySettings();
    } catch (const std::exception &) {
        co_return; // the list keeps "Geral" and the product's own category
    }
    // The form may have been deleted during the wait, and its members with it.
    if (!self)
        co_return;
    for (const CategorySetting &setting : settings) {
        if (!m_categories.contains(setting.name)) {
            m_categories.append(setting.name);
            m_categoryList->addItem(setting.name);
        }
    }
}

// Keeps member, list and validators in step. The stock may be negative, the wholesale minimum may
// not; both are later parsed under the unit set here.
void ProductFormDialog::setUnit(ProductUnit unit)
{
    m_unit = unit;
    m_unitList->setCurrentIndex(m_unitList->findData(int(unit)));
    attachDecimal(m_stock, unit, true);
    attachDecimal(m_wholesaleMinQuantity, unit, false);
}

// Switching off discards what was typed, so switching on again starts empty.
void ProductFormDialog::setWholesaleEnabled(bool enabled)
{
    m_wholesaleEnabled = enabled;
    if (!enabled) {
        m_wholesalePrice->clear();
        m_wholesaleMinQuantity->clear();
        // Must follow the clearing: clear() emits textChanged, and with a message in view
        // recheckWhileShown would put one back.
        showFieldError(m_wholesalePrice, std::nullopt);
        showFieldError(m_wholesaleMinQuantity, std::nullopt);
    }
    m_wholesaleBox->setVisible(enabled);
    m_wholesaleToggle->setText(enabled ? QStringLiteral("Remover Preço de Atacado")
                                       : QStringLiteral("Adicionar Preço de Atacado"));
}

void ProductFormDialog::showTab(int tab)
{
    m_tab = tab;
    m_tabs->setCurrentIndex(tab);
    m_basicTabButton->setChecked(tab == 0);
    m_advancedTabButton->setChecked(tab == 1);
    m_tabHint->setVisible(tab == 0);
}

// The one place that turns m_saving into what the user sees, so it has to run after each change of
// that flag. The closing buttons are held as well while the save runs.
void ProductFormDialog::refreshButtons()
{
    m_primary->setText(
        m_saving ? QStringLiteral("Salvando...")
                 : (m_product ? QStringLiteral("Atualizar") : QStringLiteral("Salvar Produto")));
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_primary, m_cancel, m_close, m_wholesaleToggle, m_active, m_printProductionOrder})
        control->setEnabled(!m_saving);
    m_tax->setSaving(m_saving);
}

void ProductFormDialog::showFieldError(QLineEdit *field, const std::optional<QString> &message)
{
    // The label is used without a check: each field passed here needs one with the matching name
    // inside the dialog.
    auto *label = findChild<QLabel *>(field->objectName() + QStringLiteral("_error"));
    label->setText(message.value_or(QString()));
    label->setVisible(message.has_value());
    setFieldError(field, message.has_value());
}

// Gives the first problem of the field, or nullopt when it is fine or, like the barcode and the
// cost price, has no rule here. Saving and the recheck while typing share it, so both show the
// same message.
std::optional<QString> ProductFormDialog::fieldProblem(const QLineEdit *field) const
{
    if (field == m_code)
        return validateProductCode(m_code->text().trimmed().toUpper());
    if (field == m_name && m_name->text().trimmed().isEmpty())
        return QStringLiteral("Nome do produto é obrigatório");
    if (field == m_price) {
        if (m_price->text().trimmed().isEmpty())
            return QStringLiteral("Obrigatório");
        if (CurrencyInputFormatter::parse(m_price->text()) < 0)
            return QStringLiteral("Não pode ser negativo");
    }
    // Judged by the amount a save would send, so an untouched price counts with its stored value.
    if (field == m_wholesalePrice && wholesalePriceToSave() <= 0)
        return QStringLiteral("Informe um valor maior que zero");
    if (field == m_wholesaleMinQuantity) {
        if (m_wholesaleMinQuantity->text().trimmed().isEmpty())
            return QStringLiteral("Obrigatório");
        try {
            if (wholesaleMinimumToSave() <= 0)
                return QStringLiteral("Deve ser maior que zero");
        } catch (const FormatError &error) {
            return error.message();
        }
    }
    if (field == m_stock) {
        try {
            // Called for its exception alone; zero and negative balances are allowed, so the value
            // needs no test.
            stockQuantity();
        } catch (const FormatError &error) {
            return error.message();
        }
    }
    return std::nullopt;
}

// A message shown under a field follows its text: it goes as soon as the text is valid.
void ProductFormDialog::recheckWhileShown(QLineEdit *field)
{
    connect(field, &QLineEdit::textChanged, this, [this, field] {
        const auto *label = findChild<QLabel *>(field->objectName() + QStringLiteral("_error"));
        // isHidden tells whether the label itself was hidden; isVisible would also be false while
        // its tab is not in front.
        if (label && !label->isHidden())
            showFieldError(field, fieldProblem(field));
    });
}

// Checks only the tab in front, so that each message lands where the user can see it.
bool ProductFormDialog::validateVisibleTab()
{
    bool valid = true;
    const auto check = [&](QLineEdit *field) {
        const std::optional<QString> message = fieldProblem(field);
        showFieldError(field, message);
        // No early exit: each field is checked, and all messages appear in one go.
        valid &= !message;
    };
    if (m_tab == 0) {
        for (QLineEdit *field : {m_code, m_name, m_price})
            check(field);
        if (m_wholesaleEnabled) {
            check(m_wholesalePrice);
            check(m_wholesaleMinQuantity);
        }
        return valid;
    }
    check(m_stock);
    // Asked even when the stock has failed; its message has no field here and goes to the banner.
    const std::optional<QString> taxMessage = m_tax->checkInputs();
    if (taxMessage) {
        m_errorBanner->setText(*taxMessage);
        m_errorBanner->show();
    }
    return valid && !taxMessage;
}

// Only texts are compared, so typing another price and then the first one again also brings back
// the stored value. A stored 12.3456 comes back whole if untouched, while an edited text counts
// with what parse reads from it.
double ProductFormDialog::preservedMoney(const QLineEdit *field,
                                         const QString &initialText,
                                         double stored) const
{
    // A price left as shown keeps the stored value, which may have more than two decimals; a
    // field first shown empty showed none.
    if (m_product && !initialText.isEmpty() && field->text() == initialText)
        return stored;
    return CurrencyInputFormatter::parse(field->text());
}

// A quantity left as shown keeps the stored value only while the unit it was stored in stays.
bool ProductFormDialog::unitAsStored() const
{
    // False for a new product, and for a stored unit that differs from the code in more than case
    // or outer spaces.
    return m_product && productUnitCode(m_unit) == m_product->unit().trimmed().toUpper();
}

double ProductFormDialog::stockQuantity() const
{
    // The stored balance goes back unrounded if neither text nor unit changed. Otherwise the text
    // is read under the current unit, and a FormatError reaches fieldProblem or runSave, which
    // both turn it into a message.
    if (unitAsStored() && m_stock->text() == m_initialStockText) {
        return m_product->stock();
    }
    return parseProductQuantity(m_stock->text(), productUnitCode(m_unit),
                                {.allowZero = true, .allowNegative = true});
}

double ProductFormDialog::wholesalePriceToSave() const
{
    // The initial text is empty if the section started off, so a stored price that was not shown
    // is not brought back.
    return preservedMoney(m_wholesalePrice, m_initialWholesalePriceText,
                          m_product ? m_product->wholesalePrice().value_or(0) : 0);
}

// A stored minimum may carry more decimals than can be typed; left as shown, it stays.
double ProductFormDialog::wholesaleMinimumToSave() const
{
    if (unitAsStored() && !m_initialWholesaleMinimumText.isEmpty() &&
        m_wholesaleMinQuantity->text() == m_initialWholesaleMinimumText)
        return m_product->wholesaleMinQuantity().value_or(0);
    return parseProductQuantity(m_wholesaleMinQuantity->text().trimmed(), productUnitCode(m_unit));
}

void ProductFormDialog::save()
{
    // runSave asks the tax section for the issuer's state, so a click during loading is dropped.
    // m_saving stops a second save, which could create the product twice.
    if (m_saving || m_tax->isLoadingIssuer())
        return;
    if (!validateVisibleTab())
        return;
    runDetached(runSave());
}

QCoro::Task<> ProductFormDialog::runSave()
{
    QPointer<ProductFormDialog> self(this);
    // Set before the first co_await, since control returns to the event loop there and another
    // click could get in.
    m_saving = true;
    m_errorBanner->hide();
    refreshButtons();
    try {
        // Fields are read and checked up to the first co_await, so the product reflects a single
        // moment of the form.
        const QString code = m_code->text().trimmed().toUpper();
        const QString barcode = m_barcode->text().trimmed();
        const QString name = m_name->text().trimmed().toUpper();
        const double price =
            preservedMoney(m_price, m_initialPriceText, m_product ? m_product->price() : 0);
        const double cost = preservedMoney(m_costPrice, m_initialCostPriceText,
                                           m_product ? m_product->costPrice() : 0);
        std::optional<double> wholesalePrice;
        std::optional<double> wholesaleMinimum;
        const QString wholesalePriceText = m_wholesalePrice->text().trimmed();
        const QString wholesaleMinimumText = m_wholesaleMinQuantity->text().trimmed();
        // Saving from the advanced tab does not pass through the basic tab's checks, so the
        // wholesale values are tested again here. Both fields empty means no wholesale price; as
        // soon as one is filled, both must be above zero.
        if (m_wholesaleEnabled &&
            (!wholesalePriceText.isEmpty() || !wholesaleMinimumText.isEmpty())) {
            wholesalePrice = wholesalePriceToSave();
            wholesaleMinimum = wholesaleMinimumToSave();
            if (*wholesalePrice <= 0)
                throw FormatError(QStringLiteral("Informe um preço de atacado maior que zero."));
            if (*wholesaleMinimum <= 0)
                throw FormatError(
                    QStringLiteral("Informe uma quantidade mínima de atacado maior que zero."));
        }
        const double stock = stockQuantity();
        const bool taxChanged = m_tax->taxChanged();
        // When the issuer does not allow tax changes, a product whose tax data was left alone can
        // still be saved.
        if (taxChanged && !m_tax->issuerAllowsTaxChanges())
            throw FormatError(
                QStringLiteral("Configure o emitente e seu CRT antes de alterar a tributação."));
        if (!m_product) {
            const Product created = m_tax->applyTax(Product({
                .id = QUuid::createUuid().toString(QUuid::WithoutBraces),
                .name = name,
                .barcode = barcode,
                .price = price,
                .unit = productUnitCode(m_unit),
                .stock = stock,
                .stockMin = 0,
                .code = code,
                .costPrice = cost,
                .wholesalePrice = wholesalePrice,
                .wholesaleMinQuantity = wholesaleMinimum,
                .category = m_selectedCategory,
                .icmsCst = QString(),
                .isActive = m_active->isChecked(),
                .printProductionOrder = m_printProductionOrder->isChecked(),
            }));
            const std::optional<int> crt = m_tax->crt();
            co_await m_catalog.createProduct(created, crt, taxChanged);
        } else {
            // Starts from the stored product, so what the form does not list here, such as the id
            // and stockMin, carries over.
            const Product edited = m_tax->applyTax(m_product->copyWith({
                .name = name,
                .barcode = barcode,
                .price = price,
                .unit = productUnitCode(m_unit),
                .stock = stock,
                .code = code,
                .costPrice = cost,
                .wholesalePrice = wholesalePrice,
                .wholesaleMinQuantity = wholesaleMinimum,
                .category = m_selectedCategory,
                .isActive = m_active->isChecked(),
                .printProductionOrder = m_printProductionOrder->isChecked(),
            }));
            const std::optional<int> crt = m_tax->crt();
            // The balance known when the form opened goes along with the edited one: opened at 10
            // and changed to 12, the call gets 12 in the product and 10 as shownBalance.
            const double shownBalance = m_product->stock();
            co_await m_catalog.updateProduct(edited, crt, taxChanged, shownBalance);
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        const auto *own = dynamic_cast<const PellacordaError *>(&error);
        // FormatError and OperatorFailure already carry text meant for the user and are shown as
        // they are; other errors go through the translator, with null texts when the context has
        // no locale.
        const bool carriesMessage = dynamic_cast<const FormatError *>(&error) ||
                                    dynamic_cast<const OperatorFailure *>(&error);
        const AppLocalizations *texts =
            m_context.locale ? &m_context.locale->localizations() : nullptr;
        m_errorBanner->setText(carriesMessage && own
                                   ? own->message()
                                   : ErrorTranslator::translate(texts, displayTextOf(error)));
        m_errorBanner->show();
        // Lifts the hold so the user can correct the fields, which keep their content, and save
        // again.
        m_saving = false;
        refreshButtons();
        co_return;
    }
    if (!self)
        co_return;
    // The form is about to close, so the message is shown on the parent if there is one.
    QWidget *anchor = parentWidget() ? parentWidget() : this;
    showSnackBar(anchor,
                 m_product ? QStringLiteral("Produto atualizado!")
                           : QStringLiteral("Produto criado com sucesso!"),
                 {.kind = SnackBarKind::success});
    // m_saving stays set, so no further save starts while the form closes.
    accept();
}

void ProductFormDialog::showAddCategoryDialog()
{
    // Lives on the stack, which the click handler's captures by reference rely on: exec() returns
    // only once the dialog is closed.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("new_category_dialog"));
    dialog.setWindowTitle(QStringLiteral("Nova Categoria"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *field = new QLineEdit(&dialog);
    field->setObjectName(QStringLiteral("new_category_name_field"));
    field->setPlaceholderText(QStringLiteral("Ex: Mercearia"));
    layout->addWidget(new QLabel(QStringLiteral("Nome da Categoria"), &dialog));
    layout->addWidget(field);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), &dialog);
    auto *add = new QPushButton(QStringLiteral("Adicionar"), &dialog);
    add->setObjectName(QStringLiteral("new_category_add"));
    // Enter adds the category here; the form's event filter covers its own buttons only.
    add->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QPointer<ProductFormDialog> self(this);
    connect(add, &QPushButton::clicked, &dialog, [&, self] {
        const QString name = field->text().trimmed();
        // An empty name counts as cancelling.
        if (name.isEmpty()) {
            dialog.reject();
            return;
        }
        // May outlast both dialogs, so it gets guarded pointers and its own copy of the name.
        runDetached([](QPointer<ProductFormDialog> form, QPointer<QDialog> small,
                       QString name) -> QCoro::Task<> {
            try {
                co_await form->m_catalog.addCategory(name);
            } catch (const std::exception &) {
                if (small)
                    showSnackBar(small, QStringLiteral("Não foi possível cadastrar a categoria."),
                                 {.kind = SnackBarKind::failure});
                co_return;
            }
            // If the small dialog was cancelled during the call, the form's list and selection
            // stay as they were.
            if (!form || !small)
                co_return;
            // A name already listed is only selected, not added twice.
            if (!form->m_categories.contains(name)) {
                form->m_categories.prepend(name);
                form->m_categoryList->insertItem(0, name);
            }
            // Set by hand, as setCurrentText does not emit activated, the signal that otherwise
            // updates it.
            form->m_selectedCategory = name;
            form->m_categoryList->setCurrentText(name);
            small->accept();
        }(self, &dialog, name));
    });
    field->setFocus();
    dialog.exec();
}

bool ProductFormDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on a focused button presses it, as no button of this form is a default one.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            button->click();
            // Consumed here, so the key does not travel on to the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace pellacorda

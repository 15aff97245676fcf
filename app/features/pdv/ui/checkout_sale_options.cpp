/*
 * Builds the collapsible panel of sale options and keeps what the operator enters there: a
 * customer, two money adjustments and a note. The constructor creates only the controls named in
 * the extras, so the other methods treat a null control pointer as an option switched off. Each
 * edit of the customer text drops the previous selection, then either starts a delayed lookup by
 * document or fills the suggestion popup by name. The popup, the search dialog and the document
 * lookup all end in the same selected customer, and a generation counter discards lookups
 * overtaken by newer input. The note is edited in its own modal dialog and changes only when
 * saved.
 */
#include "features/pdv/ui/checkout_sale_options.h"

#include "core/formatters/brazilian_document.h"
#include "core/formatters/currency_input_formatter.h"
#include "core/formatters/masked_input_formatter.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/input_formatter_validator.h"
#include "core/widgets/money_field.h"
#include "features/customer/application/customer_provider.h"
#include "features/pdv/ui/checkout_customer_search_dialog.h"

#include <qcoro/qcorotimer.h>

#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace pellacorda {
namespace {

// Measured with QString::size(), which counts UTF-16 units, so an emoji stored as a surrogate pair
// uses up two of the 500.
constexpr int notesLimit = 500;

// The CPF or CNPJ mask while a document is being typed; a name is taken as typed.
class CustomerInputFormatter : public TextInputFormatter
{
public:
    TextEditValue formatEditUpdate(const TextEditValue &oldValue,
                                   const TextEditValue &newValue) const override
    {
        // The test looks at the text after the edit, so the mask comes and goes with the content:
        // "123" goes through the document mask, while "123a" is returned untouched. Trimming
        // serves only the test; a name keeps its spaces while it is typed.
        if (!isDocumentInput(newValue.text.trimmed()))
            return newValue;
        return m_document.formatEditUpdate(oldValue, newValue);
    }

private:
    BrazilianDocumentInputFormatter m_document;
};

// Used both when the button is created and after a save, so saving an empty note brings the
// "Adicionar observação" wording back.
QString notesButtonText(const QString &notes)
{
    return QStringLiteral("Observação da comanda  ·  ") +
           (notes.isEmpty() ? QStringLiteral("Adicionar observação")
                            : QStringLiteral("Editar observação"));
}

// Creates the field shared by discount and surcharge, owned by the parent. The caller still has to
// set the starting amount and connect the edit signal.
MoneyField *adjustmentInput(const QString &objectName, QWidget *parent)
{
    auto *field = new MoneyField(parent);
    field->setObjectName(objectName);
    field->setAlignment(Qt::AlignRight);
    field->setMaximumWidth(160);
    return field;
}

} // namespace

// Needs both patterns to match: "12.3" passes, "./-" fails for want of a digit, and "Bar 12" or
// "12 3" fail because letters and inner spaces are outside the allowed set. Callers trim the text
// first.
bool isDocumentInput(const QString &text)
{
    static const QRegularExpression onlyDocument(QStringLiteral("^[0-9./-]+$"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    return onlyDocument.match(text).hasMatch() && digit.match(text).hasMatch();
}

QString customerLabel(const Customer &customer)
{
    // A document stored as blanks counts as no document, so the label does not end in a dangling
    // dash.
    const QString document = customer.cpfCnpj().value_or(QString()).trimmed();
    if (document.isEmpty())
        return customer.name();
    return customer.name() + QStringLiteral(" — ") + BrazilianDocument::format(document);
}

std::optional<Customer> findCustomerByDocument(CustomerProvider &customers, const QString &document)
{
    // Rejects partial input before the customer list is read, which matters because a lookup is
    // started for every edit that looks like a document. With 9 digits typed, for instance,
    // nothing is loaded.
    if (document.size() != 11 && document.size() != 14)
        return std::nullopt;
    // Stored documents are normalised before the comparison, while the argument must already be
    // normalised by the caller. Errors from the provider pass through to the caller.
    for (const Customer &customer : customers.listActiveCustomers())
        if (BrazilianDocument::normalize(customer.cpfCnpj().value_or(QString())) == document)
            return customer;
    return std::nullopt;
}

// Builds the controls in visual order, which focusOrder() repeats by hand; a control added here
// must be added there and, if it can be locked, in setAccepting() too.
CheckoutSaleOptions::CheckoutSaleOptions(const QStringList &extras,
                                         CustomerProvider *customers,
                                         double discount,
                                         QWidget *parent)
    : QWidget(parent)
    , m_customers(customers)
    , m_header(new QToolButton(this))
    , m_body(new QWidget(this))
{
    setObjectName(QStringLiteral("checkout_sale_options"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QToolButton *header = m_header;
    header->setObjectName(QStringLiteral("checkout_options_header"));
    header->setText(QStringLiteral("Opções da venda"));
    header->setCheckable(true);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setArrowType(Qt::RightArrow);
    // The header's checked state is what opens and closes the body. It starts unchecked with a
    // right arrow, which agrees with the body being hidden at the end of the constructor.
    connect(header, &QToolButton::toggled, this, [this, header](bool open) {
        header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_body->setVisible(open);
    });
    layout->addWidget(header, 0, Qt::AlignLeft);
    layout->addWidget(m_body);

    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    // The customer controls need both the extra and a provider. The customer handlers are
    // connected only inside this block, which is why they use the provider, the input and the
    // match label without null checks.
    if (extras.contains(QStringLiteral("customer")) && m_customers) {
        auto *customerRow = new QHBoxLayout;
        m_customerSearch = new QToolButton(m_body);
        m_customerSearch->setObjectName(QStringLiteral("checkout_customer_search_button"));
        m_customerSearch->setToolTip(QStringLiteral("Buscar clientes cadastrados"));
        m_customerSearch->setIcon(
            appIcon(QStringLiteral("search"), ApplicationTheme::current().colors.onSurface));
        m_customerSearch->setMinimumSize(36, 36);
        connect(m_customerSearch, &QToolButton::clicked, this,
                [this] { runDetached(searchCustomers()); });
        customerRow->addWidget(m_customerSearch);
        m_customer = new QLineEdit(m_body);
        m_customer->setObjectName(QStringLiteral("checkout_customer_input"));
        m_customer->setPlaceholderText(
            QStringLiteral("Buscar cliente por nome, CPF ou CNPJ (Opcional)"));
        m_customer->setClearButtonEnabled(true);
        // Qt creates this action when the clear button is enabled, so the search has to follow
        // that call. The name is internal to Qt; if it is not found, only the tooltip is lost.
        if (QAction *clear =
                m_customer->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction")))
            clear->setToolTip(QStringLiteral("Limpar cliente"));
        InputFormatterValidator::attach(m_customer, std::make_unique<CustomerInputFormatter>());
        m_suggestionRows = new QStringListModel(this);
        m_suggestions = new QCompleter(m_suggestionRows, this);
        m_suggestions->setObjectName(QStringLiteral("checkout_customer_suggestions"));
        // The rows arrive already matched by the provider. Qt's own prefix filter would hide hits
        // such as a surname or a document, and would break the match between popup row and list
        // index used on activation.
        m_suggestions->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        m_suggestions->setMaxVisibleItems(6);
        m_customer->setCompleter(m_suggestions);
        connect(m_suggestions, qOverload<const QModelIndex &>(&QCompleter::activated), this,
                [this](const QModelIndex &index) {
                    // The list can be shorter than the popup's model: selectCustomer() empties the
                    // list but leaves the model's rows in place until the next edit.
                    if (index.row() >= 0 && index.row() < m_suggested.size())
                        selectCustomer(m_suggested.at(index.row()));
                });
        // textEdited fires for the operator's edits but not for setText(), so writing a chosen
        // customer's label into the field does not start another search or drop the selection.
        connect(m_customer, &QLineEdit::textEdited, this,
                &CheckoutSaleOptions::onCustomerInputChanged);
        customerRow->addWidget(m_customer, 1);
        body->addLayout(customerRow);
        m_customerMatch = new QLabel(m_body);
        m_customerMatch->setObjectName(QStringLiteral("checkout_customer_match"));
        setTextRole(m_customerMatch, TextRole::bodySmall);
        m_customerMatch->hide();
        body->addWidget(m_customerMatch);
    }
    const bool hasDiscount = extras.contains(QStringLiteral("discount"));
    const bool hasSurcharge = extras.contains(QStringLiteral("surcharge"));
    if (hasDiscount || hasSurcharge) {
        auto *row = new QHBoxLayout;
        if (hasDiscount) {
            m_discount = adjustmentInput(QStringLiteral("checkout_discount_input"), m_body);
            // Set through setText(), which does not emit textEdited, so the starting amount is not
            // reported as an edit.
            m_discount->setText(CurrencyInputFormatter::format(discount));
            row->addWidget(new QLabel(QStringLiteral("Desconto (R$)"), m_body));
            row->addWidget(m_discount);
            connect(m_discount, &QLineEdit::textEdited, this,
                    &CheckoutSaleOptions::adjustmentsEdited);
        }
        if (hasSurcharge) {
            m_surcharge = adjustmentInput(QStringLiteral("checkout_surcharge_input"), m_body);
            m_surcharge->setText(CurrencyInputFormatter::format(0));
            row->addWidget(new QLabel(QStringLiteral("Acréscimo (R$)"), m_body));
            row->addWidget(m_surcharge);
            connect(m_surcharge, &QLineEdit::textEdited, this,
                    &CheckoutSaleOptions::adjustmentsEdited);
        }
        row->addStretch(1);
        body->addLayout(row);
    }
    if (extras.contains(QStringLiteral("notes"))) {
        m_notesButton = new QPushButton(notesButtonText(m_notes), m_body);
        m_notesButton->setObjectName(QStringLiteral("checkout_notes_button"));
        // Inside a dialog a push button is auto-default, and Enter could press it; this keeps
        // Enter from opening the note editor.
        m_notesButton->setAutoDefault(false);
        setButtonKind(m_notesButton, ButtonKind::outlined);
        connect(m_notesButton, &QPushButton::clicked, this, &CheckoutSaleOptions::editNotes);
        body->addWidget(m_notesButton, 0, Qt::AlignLeft);
    }
    m_body->hide();
}

// Disabling a control leaves its content alone, so discount() and surcharge() still report their
// amounts while locked. With inputs true and split true, the header and the note button stay
// usable and the other four controls are locked.
void CheckoutSaleOptions::setAccepting(bool inputs, bool split)
{
    const bool options = inputs && !split;
    m_header->setEnabled(inputs);
    for (QWidget *control :
         std::initializer_list<QWidget *>{m_customerSearch, m_customer, m_discount, m_surcharge})
        if (control)
            control->setEnabled(options);
    if (m_notesButton)
        m_notesButton->setEnabled(inputs);
}

// Leaves out the controls that were not created: with only the note switched on, the list is the
// header and the note button. Controls in a collapsed body are still listed.
QList<QWidget *> CheckoutSaleOptions::focusOrder() const
{
    QList<QWidget *> order = {m_header};
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_customerSearch, m_customer, m_discount, m_surcharge, m_notesButton})
        if (control)
            order << control;
    return order;
}

QString CheckoutSaleOptions::customerText() const
{
    return m_customer ? m_customer->text().trimmed() : QString();
}

// Zero when there is no discount field, so an amount given to the constructor counts only together
// with the "discount" extra.
double CheckoutSaleOptions::discount() const
{
    return m_discount ? m_discount->amount() : 0;
}

double CheckoutSaleOptions::surcharge() const
{
    return m_surcharge ? m_surcharge->amount() : 0;
}

// Runs on every edit by the operator. Text that looks like a document gets no suggestions and is
// looked up later; other non-empty text is searched at once; empty text just clears the rows and
// the match.
void CheckoutSaleOptions::onCustomerInputChanged(const QString &text)
{
    // Raised before anything else, so a lookup still waiting from the previous key press finds a
    // different number and gives up.
    const int generation = ++m_customerLookupGeneration;
    // The selection belonged to the old text. Without the reset, a sale could carry a customer the
    // field no longer names.
    m_selectedCustomer.reset();
    const QString trimmed = text.trimmed();
    m_suggested.clear();
    if (isDocumentInput(trimmed)) {
        runDetached(lookUpDocument(generation, BrazilianDocument::normalize(trimmed)));
    } else if (!trimmed.isEmpty()) {
        try {
            m_suggested = m_customers->searchCustomers(trimmed);
        } catch (const std::exception &) {
            // No suggestions then; the typed name still names the sale.
        }
    }
    QStringList rows;
    for (const Customer &customer : m_suggested)
        rows << customerLabel(customer);
    // The model is refilled even when there are no rows, so old suggestions do not outlive the
    // text they were made for. The popup is opened only after the refill.
    m_suggestionRows->setStringList(rows);
    if (!rows.isEmpty())
        m_suggestions->complete();
    refreshCustomer();
}

// The document is taken by value because the coroutine's frame must own it across the wait. If the
// tenth digit started generation 10 and the eleventh raised the counter to 11, the first lookup
// wakes, sees 10 against 11 and stops.
QCoro::Task<> CheckoutSaleOptions::lookUpDocument(int generation, QString document)
{
    // The lookup reads every active customer: it runs once the key press is handled, so typing
    // stays fluid, and an edit made meanwhile makes it moot.
    const QPointer<CheckoutSaleOptions> self = this;
    constexpr std::chrono::milliseconds noDelay(0);
    co_await QCoro::sleepFor(noDelay);
    // The pointer is tested first, since reading the counter of a destroyed widget would be
    // invalid.
    if (!self || generation != m_customerLookupGeneration)
        co_return;
    std::optional<Customer> found;
    try {
        found = findCustomerByDocument(*m_customers, document);
    } catch (const std::exception &) {
        co_return; // dropped: the text stays and names no customer
    }
    if (!found)
        co_return;
    m_selectedCustomer = found;
    refreshCustomer();
}

QCoro::Task<> CheckoutSaleOptions::searchCustomers()
{
    const QPointer<CheckoutSaleOptions> self = this;
    QWidget *checkout = window();
    checkout->setFocus();
    // The loader captures the provider pointer rather than this widget, so it does not depend on
    // the widget still existing when the dialog runs it.
    CustomerProvider *customers = m_customers;
    auto loadCustomers = [customers]() -> QCoro::Task<QList<Customer>> {
        co_return customers->listActiveCustomers();
    };
    const std::optional<Customer> chosen =
        co_await CheckoutCustomerSearchDialog::show(std::move(loadCustomers), checkout);
    // The widget may have been destroyed while the dialog was open, so no member is touched before
    // this test. A dialog closed without a choice leaves the current customer and text as they
    // were.
    if (!self)
        co_return;
    if (chosen)
        selectCustomer(*chosen);
    // The checkout's shortcuts work again at once.
    window()->setFocus();
}

void CheckoutSaleOptions::selectCustomer(const Customer &customer)
{
    // Makes a document lookup still waiting moot, so its late answer cannot replace this explicit
    // choice.
    ++m_customerLookupGeneration;
    m_selectedCustomer = customer;
    m_suggested.clear();
    const QString label = customerLabel(customer);
    if (m_customer->text() != label)
        m_customer->setText(label);
    m_customer->setCursorPosition(int(label.size()));
    refreshCustomer();
}

// The match label is for a typed document, where the field shows only numbers. After a pick from
// the popup or dialog the field normally holds the name itself, so the label stays hidden.
void CheckoutSaleOptions::refreshCustomer()
{
    const bool shown = m_selectedCustomer && isDocumentInput(customerText());
    m_customerMatch->setText(shown ? customerLabel(*m_selectedCustomer) : QString());
    m_customerMatch->setVisible(shown);
}

void CheckoutSaleOptions::editNotes()
{
    // On the heap: the checkout may close while the editor is open.
    const QPointer<QDialog> owner = new QDialog(this);
    QDialog &editor = *owner;
    editor.setObjectName(QStringLiteral("checkout_notes_dialog"));
    editor.setWindowTitle(QStringLiteral("Observação da comanda"));
    auto *layout = new QVBoxLayout(&editor);
    auto *title = new QLabel(QStringLiteral("Observação da comanda  (Opcional)"), &editor);
    setTextRole(title, TextRole::titleMedium);
    layout->addWidget(title);
    auto *field = new QPlainTextEdit(m_notes, &editor);
    field->setObjectName(QStringLiteral("checkout_notes_input"));
    field->setPlaceholderText(
        QStringLiteral("Ex.: Sem cebola, ponto da carne, observações gerais..."));
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 16);
    layout->addWidget(field);
    auto *counter = new QLabel(&editor);
    counter->setAlignment(Qt::AlignRight);
    layout->addWidget(counter);
    // Replacing the text emits textChanged and re-enters this lambda. With 503 characters the
    // outer call cuts to 500, the inner call finds nothing to cut, and both write "500/500". The
    // cursor is moved because setPlainText() puts it back at the start.
    auto limit = [field, counter] {
        QString text = field->toPlainText();
        if (text.size() > notesLimit) {
            text.truncate(notesLimit);
            field->setPlainText(text);
            field->moveCursor(QTextCursor::End);
        }
        counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(notesLimit));
    };
    connect(field, &QPlainTextEdit::textChanged, &editor, limit);
    // Called once by hand so the counter is filled before the first edit.
    limit();
    auto *buttons = new QDialogButtonBox(&editor);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    QPushButton *save = buttons->addButton(QStringLiteral("Salvar"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("checkout_notes_save"));
    connect(buttons, &QDialogButtonBox::accepted, &editor, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &editor, &QDialog::reject);
    layout->addWidget(buttons);
    field->setFocus();
    const QPointer<CheckoutSaleOptions> self = this;
    const int answer = editor.exec();
    // exec() runs a nested event loop in which this widget, and the editor as its child, can be
    // destroyed. Both pointers are tested before the field or any member is used.
    if (!self || !owner)
        return;
    // Read before the editor is deleted, because the field is its child and goes with it.
    // "Cancelar" and "Fechar" both reject, so only "Salvar" gets past the answer check and stores
    // the note.
    const QString text = field->toPlainText().trimmed();
    delete owner;
    if (answer != QDialog::Accepted)
        return;
    m_notes = text;
    m_notesButton->setText(notesButtonText(m_notes));
}

} // namespace pellacorda

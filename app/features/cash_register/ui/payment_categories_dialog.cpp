/*
 * Lists the service's payment categories and lets them be added, renamed and removed in place. The
 * methods change a few state members (the loading and saving flags, the form's visibility, the
 * edited id, the error) and then call rebuild(), which sets every control from them. save() and
 * remove() send their change through mutate(), which holds the saving flag and turns a failure
 * into the error line. The service's changed signal leads to rebuild() too, so the rows follow its
 * list. mutate() and load() check after their await that the dialog still exists.
 */
#include "features/cash_register/ui/payment_categories_dialog.h"

#include "core/domain/errors.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/destroyed_awaiter.h"
#include "core/utils/detached_task.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "features/cash_register/application/cash_register_provider.h"
#include "features/cash_register/ui/cash_dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

namespace pellacorda {
namespace {

// Applied by the field and again by save(), whose message spells the number out: change both
// together.
constexpr int nameMaxLength = 100;
// Width without the margins: with 24 on each side the dialog is fixed at 540 + 48 = 588.
constexpr int contentWidth = 540;

QProgressBar *indeterminateBar(QWidget *parent, const QString &objectName)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(objectName);
    // An empty range makes Qt draw a moving bar without a percentage, as the length of the work is
    // unknown.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->hide();
    return bar;
}

} // namespace

// open() returns at once, so no nested event loop runs. However the dialog finishes, finished
// leads to its deletion, and the deletion ends the wait.
QCoro::Task<> PaymentCategoriesDialog::show(CashRegisterProvider &cash, QWidget *parent)
{
    auto *dialog = new PaymentCategoriesDialog(cash, dialogHost(parent));
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
    co_await untilDestroyed(dialog);
}

// Members are initialised in the order the class declares them, so m_rows has to stay ahead of its
// layout and m_form ahead of the widgets created inside it.
PaymentCategoriesDialog::PaymentCategoriesDialog(CashRegisterProvider &cash, QWidget *parent)
    : QDialog(parent)
    , m_cash(cash)
    , m_loadingBar(indeterminateBar(this, QStringLiteral("categories_loading")))
    , m_rows(new QWidget)
    , m_rowLayout(new QVBoxLayout(m_rows))
    , m_form(new QWidget(this))
    , m_nameLabel(fieldLabel(QString(), m_form))
    , m_name(new QLineEdit(m_form))
    , m_nameCounter(new QLabel(m_form))
    , m_cancel(new QPushButton(QStringLiteral("Cancelar"), m_form))
    , m_save(new BusyButton(QStringLiteral("Salvar"), m_form))
    , m_errorLine(errorLine(this, QStringLiteral("categories_error")))
    , m_reload(new QPushButton(QStringLiteral("Recarregar categorias"), this))
    , m_savingBar(indeterminateBar(this, QStringLiteral("categories_saving")))
    , m_new(new QPushButton(QStringLiteral("Nova Categoria"), this))
    , m_close(new QPushButton(QStringLiteral("Fechar"), this))
{
    setObjectName(QStringLiteral("payment_categories_dialog"));
    setWindowTitle(QStringLiteral("Gerenciar Categorias de Pagamento"));
    const ThemeData &theme = ApplicationTheme::current();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    layout->addLayout(dialogTitleRow(this, QStringLiteral("label"), theme.colors.primary,
                                     QStringLiteral("Gerenciar Categorias de Pagamento")));
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    auto *intro = new QLabel(
        QStringLiteral("Cadastre e organize as categorias utilizadas nas sangrias do caixa."),
        this);
    intro->setWordWrap(true);
    setTextRole(intro, TextRole::bodyMedium);
    layout->addWidget(intro);
    layout->addWidget(m_loadingBar);

    m_rows->setObjectName(QStringLiteral("category_rows"));
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(2);
    QScrollArea *scroll = plainScrollArea(m_rows, this);
    // A long list scrolls within this height instead of pushing the form and the buttons down.
    scroll->setMaximumHeight(300);
    layout->addWidget(scroll);

    auto *formLayout = new QVBoxLayout(m_form);
    formLayout->setContentsMargins(0, 4, 0, 0);
    formLayout->setSpacing(6);
    formLayout->addWidget(m_nameLabel);
    m_name->setObjectName(QStringLiteral("category_name_input"));
    m_name->setMaxLength(nameMaxLength);
    formLayout->addWidget(m_name);
    m_nameCounter->setAlignment(Qt::AlignRight);
    setTextRole(m_nameCounter, TextRole::bodySmall);
    formLayout->addWidget(m_nameCounter);
    auto *formButtons = new QHBoxLayout;
    formButtons->addStretch(1);
    setButtonKind(m_cancel, ButtonKind::outlined);
    formButtons->addWidget(m_cancel);
    m_save->setObjectName(QStringLiteral("save_category_button"));
    m_save->setBusyLabel(QStringLiteral("Salvando..."));
    formButtons->addWidget(m_save);
    formLayout->addLayout(formButtons);
    m_form->hide();
    layout->addWidget(m_form);

    layout->addWidget(m_errorLine);
    m_reload->setObjectName(QStringLiteral("reload_categories_button"));
    setButtonKind(m_reload, ButtonKind::outlined);
    layout->addWidget(m_reload, 0, Qt::AlignLeft);
    layout->addWidget(m_savingBar);

    auto *actions = new QHBoxLayout;
    m_new->setObjectName(QStringLiteral("new_category_button"));
    m_new->setIcon(appIcon(QStringLiteral("add"), theme.filledButton.foreground));
    actions->addWidget(m_new);
    actions->addStretch(1);
    m_close->setObjectName(QStringLiteral("close_categories_button"));
    setButtonKind(m_close, ButtonKind::outlined);
    actions->addWidget(m_close);
    layout->addLayout(actions);
    setFixedWidth(contentWidth + layout->contentsMargins().left() +
                  layout->contentsMargins().right());

    // In a dialog, Qt lets Enter press an auto-default button. Here Enter in the name field has
    // its own handler, and without this loop it could also click a button such as "Nova
    // Categoria". The loop must come after the last button is created.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    connect(m_new, &QPushButton::clicked, this, &PaymentCategoriesDialog::startCreating);
    connect(m_cancel, &QPushButton::clicked, this, &PaymentCategoriesDialog::cancelForm);
    connect(m_save, &QPushButton::clicked, this, [this] { runDetached(save()); });
    // The field is disabled while busy, and the check also covers a key press that arrives before
    // the controls have followed.
    connect(m_name, &QLineEdit::returnPressed, this, [this] {
        if (!isBusy())
            runDetached(save());
    });
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_nameCounter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(nameMaxLength));
    });
    connect(m_reload, &QPushButton::clicked, this, [this] { runDetached(load()); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_cash, &CashRegisterProvider::changed, this, &PaymentCategoriesDialog::rebuild);
    rebuild();
    // Starts once the event loop runs, after construction. m_loading is true from the beginning,
    // so the rebuild above already shows the bar and locks the controls for the time in between.
    QTimer::singleShot(0, this, [this] { runDetached(load()); });
}

// Escape and the window's own close button end up here, so ignoring the call keeps the dialog open
// during a change or a load. "Fechar" accepts instead and is held back by being disabled.
void PaymentCategoriesDialog::reject()
{
    if (!isBusy())
        QDialog::reject();
}

void PaymentCategoriesDialog::startCreating()
{
    showForm(std::nullopt, QString());
}

void PaymentCategoriesDialog::startEditing(const PaymentCategory &category)
{
    showForm(category.id, category.name);
}

// The error goes too: a message about the abandoned name would otherwise stay, and rebuild() would
// offer a reload for it.
void PaymentCategoriesDialog::cancelForm()
{
    hideForm();
    m_error.reset();
    rebuild();
}

// Without an id the form creates, with one it renames; save() decides by m_editingId alone.
void PaymentCategoriesDialog::showForm(std::optional<QString> editingId, const QString &name)
{
    m_editingId = std::move(editingId);
    m_name->setText(name);
    m_nameLabel->setText(m_editingId ? QStringLiteral("Editar nome da categoria")
                                     : QStringLiteral("Nome da categoria"));
    m_formVisible = true;
    m_error.reset();
    rebuild();
    m_name->setFocus();
}

// Changes only the state and the field's text, so the caller has to call rebuild() for the form to
// disappear. Dropping the id keeps the next save from renaming the category edited before.
void PaymentCategoriesDialog::hideForm()
{
    m_formVisible = false;
    m_editingId.reset();
    m_name->clear();
}

// Runs on opening and again from "Recarregar categorias". A failure becomes the error line, and
// the loading flag is cleared either way so that the dialog can be used and closed.
QCoro::Task<> PaymentCategoriesDialog::load()
{
    const QPointer<PaymentCategoriesDialog> self = this;
    m_loading = true;
    m_error.reset();
    rebuild();
    try {
        QCoro::Task<> loading = m_cash.loadPaymentCategories();
        co_await std::move(loading);
    } catch (const std::exception &failure) {
        if (self)
            m_error = displayTextOf(failure);
    }
    if (!self)
        co_return;
    m_loading = false;
    rebuild();
}

QCoro::Task<> PaymentCategoriesDialog::save()
{
    // Blanks at the ends do not count, neither for the limit nor for the comparison below, and
    // they are not sent to the service.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty() || name.size() > nameMaxLength) {
        m_error = QStringLiteral("Informe um nome de até 100 caracteres.");
        rebuild();
        co_return;
    }
    const QString key = name.toLower();
    for (const PaymentCategory &category : m_cash.paymentCategories()) {
        // Names clash regardless of case, so "luz" is refused next to "Luz". The category being
        // edited is left out, which allows renaming "Luz" to "LUZ". When creating, m_editingId is
        // empty and differs from every id, so the whole list is compared.
        if (category.id != m_editingId && category.name.toLower() == key) {
            m_error = QStringLiteral("Já existe uma categoria com esse nome.");
            rebuild();
            co_return;
        }
    }
    // The change works on copies and on the service itself, so it does not depend on the dialog or
    // on m_editingId staying as it was.
    CashRegisterProvider &cash = m_cash;
    const std::optional<QString> editing = m_editingId;
    // mutate() takes this by reference; as a named local it lives in this coroutine until the
    // await below is over.
    const std::function<QCoro::Task<>()> change = [&cash, editing, name] {
        return editing ? cash.updatePaymentCategory(*editing, name)
                       : cash.createPaymentCategory(name);
    };
    QCoro::Task<bool> saving = mutate(change);
    const bool saved = co_await std::move(saving);
    // mutate() also answers false when the dialog is gone, so no member is touched in that case.
    // After a failure the form stays open with the name as typed.
    if (saved) {
        hideForm();
        rebuild();
    }
}

// The id is taken by value because the row whose button supplied it may be deleted while the
// removal runs.
QCoro::Task<> PaymentCategoriesDialog::remove(QString id)
{
    CashRegisterProvider &cash = m_cash;
    const std::function<QCoro::Task<>()> change = [&cash, id] {
        return cash.removePaymentCategory(id);
    };
    QCoro::Task<bool> removing = mutate(change);
    const bool removed = co_await std::move(removing);
    // A form still editing the removed category would save to an id that no longer exists. A form
    // for another category, or for a new one, stays as it is.
    if (removed && m_formVisible && m_editingId == id) {
        hideForm();
        rebuild();
    }
}

QCoro::Task<bool> PaymentCategoriesDialog::mutate(const std::function<QCoro::Task<>()> &change)
{
    // A second change is dropped without a message; the one already running keeps the flag and the
    // error line.
    if (m_saving)
        co_return false;
    const QPointer<PaymentCategoriesDialog> self = this;
    m_saving = true;
    m_error.reset();
    rebuild();
    bool succeeded = true;
    try {
        // Both the call and the await belong inside the try: the change may throw while it is
        // being started or once it is awaited.
        QCoro::Task<> changing = change();
        co_await std::move(changing);
    } catch (const std::exception &failure) {
        succeeded = false;
        if (self)
            m_error = displayTextOf(failure);
    }
    if (!self)
        co_return false;
    m_saving = false;
    rebuild();
    co_return succeeded;
}

// Can be called at any time and as often as needed, since it works from the current state and not
// from what changed.
void PaymentCategoriesDialog::rebuild()
{
    const bool busy = isBusy();
    m_loadingBar->setVisible(m_loading);
    m_savingBar->setVisible(m_saving);
    rebuildRows();
    m_form->setVisible(m_formVisible);
    m_name->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_save->setBusy(m_saving);
    // During a save the button is left to its busy state; its enabled flag is set here only for
    // the other cases, such as a load.
    if (!m_saving)
        m_save->setEnabled(!busy);
    showErrorLine(m_errorLine, m_error);
    // With the form open the error concerns the name or its saving, and "Salvar" is the way to try
    // again. A reload is offered only when the error came from a load or a removal.
    m_reload->setVisible(m_error && !m_formVisible);
    m_reload->setEnabled(!busy);
    m_new->setEnabled(!busy);
    m_close->setEnabled(!busy);
}

void PaymentCategoriesDialog::rebuildRows()
{
    const QList<PaymentCategory> &categories = m_cash.paymentCategories();
    // When the list is the same, the rows are kept and only their buttons follow the busy state.
    // On the first call m_shownCategories is empty, which differs even from an empty list, so the
    // text for no categories gets built.
    if (m_shownCategories == categories) {
        for (QToolButton *button : m_rows->findChildren<QToolButton *>())
            button->setEnabled(!isBusy());
        return;
    }
    m_shownCategories = categories;
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        // A row's own button may be the one being handled: the row leaves the dialog now and is
        // deleted once that is over.
        QWidget *row = item->widget();
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
        // takeAt() hands the layout item over, and deleting it does not delete the row, which is
        // why the row is released separately.
        delete item;
    }
    const ThemeData &theme = ApplicationTheme::current();
    if (categories.isEmpty()) {
        auto *empty = new QLabel(
            QStringLiteral("Nenhuma categoria cadastrada. Cadastre uma nova categoria."), m_rows);
        empty->setObjectName(QStringLiteral("categories_empty"));
        empty->setWordWrap(true);
        setTextRole(empty, TextRole::bodyMedium);
        m_rowLayout->addWidget(empty);
        return;
    }
    for (const PaymentCategory &category : categories) {
        auto *row = new QWidget(m_rows);
        row->setObjectName(QStringLiteral("category_row_") + category.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 2, 0, 2);
        auto *name = new QLabel(category.name, row);
        name->setObjectName(QStringLiteral("category_name"));
        name->setWordWrap(true);
        line->addWidget(name, 1);
        // Capturing by reference is fine because the helper is used only within this pass of the
        // loop. The click handlers below outlive it and therefore copy what they need.
        const auto addButton = [&](const char *prefix, const QString &icon, const QColor &color,
                                   const QString &verb) {
            auto *button = new QToolButton(row);
            button->setObjectName(QLatin1String(prefix) + category.id);
            button->setIcon(appIcon(icon, color));
            button->setToolTip(verb + category.name);
            button->setAutoRaise(true);
            button->setEnabled(!isBusy());
            line->addWidget(button);
            return button;
        };
        connect(addButton("edit_category_", QStringLiteral("edit"), theme.colors.primary,
                          QStringLiteral("Editar ")),
                &QToolButton::clicked, this, [this, category] { startEditing(category); });
        connect(addButton("remove_category_", QStringLiteral("delete"), theme.colors.error,
                          QStringLiteral("Remover ")),
                &QToolButton::clicked, this, [this, id = category.id] { runDetached(remove(id)); });
        m_rowLayout->addWidget(row);
    }
}

} // namespace pellacorda

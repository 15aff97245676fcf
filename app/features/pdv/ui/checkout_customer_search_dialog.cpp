/*
 * Lets the user pick one active customer from a list that is loaded once and then filtered in
 * memory. show creates the dialog and waits for it, while the constructor starts load in the
 * background. load stores the customers or the failure and calls rebuildList, which runs again on
 * each edit of the search text and shows the progress, message or list page. m_listed holds the
 * customers on display in row order, so a row number leads back to its customer. choose records
 * the pick and accepts the dialog, which is how show gets its result.
 */
#include "features/pdv/ui/checkout_customer_search_dialog.h"

#include "core/formatters/brazilian_document.h"
#include "core/formatters/brazilian_phone.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/dialog_outcome.h"
#include "features/customer/domain/customer_search_key.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

constexpr int dialogWidth = 540;
constexpr int bodyHeight = 320;

// The key must already have gone through customerSearchKey, as the fields do here, or the two
// would not compare alike. It has to occur within a single field: a text joining part of the name
// and part of the phone finds nothing. An empty key lets every active customer through.
bool matches(const Customer &customer, const QString &key)
{
    if (!customer.isActive())
        return false;
    if (key.isEmpty())
        return true;
    for (const QString &text : {customer.name(), customer.cpfCnpj().value_or(QString()),
                                customer.phone().value_or(QString())})
        if (customerSearchKey(text).contains(key))
            return true;
    return false;
}

// PF is also the fallback for any type other than the two tested.
QString kindTag(const Customer &customer)
{
    const QString type = customer.registrationType();
    if (type == CustomerType::ruralProducer)
        return QStringLiteral("Rural");
    return type == CustomerType::company ? QStringLiteral("PJ") : QStringLiteral("PF");
}

// Name and kind, then the document and phone when there are any, then "Selecionar".
QWidget *rowOf(const Customer &customer)
{
    // Created without a parent; rebuildList hands it to the list, which then owns it.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *nameLine = new QHBoxLayout;
    auto *name = new QLabel(customer.name());
    setTextRole(name, TextRole::titleSmall);
    nameLine->addWidget(name);
    auto *tag = new QLabel(kindTag(customer));
    tag->setObjectName(QStringLiteral("customer_kind_tag"));
    setTextRole(tag, TextRole::labelSmall);
    nameLine->addWidget(tag);
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    QStringList details;
    // A document made of blanks counts as missing, so it leaves no stray separator in the details.
    const QString document = customer.cpfCnpj().value_or(QString()).trimmed();
    if (!document.isEmpty())
        details << BrazilianDocument::format(document);
    const QString phone = BrazilianPhone::format(customer.phone().value_or(QString()));
    if (!phone.isEmpty())
        details << phone;
    if (!details.isEmpty()) {
        auto *detail = new QLabel(details.join(QStringLiteral(" • ")));
        setTextRole(detail, TextRole::bodySmall);
        texts->addWidget(detail);
    }
    layout->addLayout(texts, 1);
    // Just a label: the pick comes from the list's own item signals, wherever in the row the click
    // lands.
    auto *select = new QLabel(QStringLiteral("Selecionar"));
    setTextRole(select, TextRole::labelLarge);
    layout->addWidget(select);
    return row;
}

} // namespace

QCoro::Task<std::optional<Customer>>
CheckoutCustomerSearchDialog::show(CustomerLoader loadCustomers, QWidget *parent)
{
    auto *dialog = new CheckoutCustomerSearchDialog(std::move(loadCustomers), parent);
    const QPointer<CheckoutCustomerSearchDialog> shown = dialog;
    // Lives in the coroutine's frame, so the reference held by the lambda stays valid across the
    // co_await. It remains empty when the dialog closes without being accepted.
    std::optional<Customer> chosen;
    // The choice is read before the dialog is deleted.
    connect(dialog, &QDialog::accepted, dialog, [dialog, &chosen] { chosen = dialog->chosen(); });
    co_await awaitDialogOutcome(dialog);
    co_return chosen;
}

CheckoutCustomerSearchDialog::CheckoutCustomerSearchDialog(CustomerLoader loadCustomers,
                                                           QWidget *parent)
    : QDialog(parent)
    , m_search(new QLineEdit(this))
    , m_body(new QStackedWidget(this))
    , m_message(new QLabel(this))
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("checkout_customer_search_dialog"));
    setWindowTitle(QStringLiteral("Selecionar Cliente"));
    setFixedWidth(dialogWidth);
    const QColor ink = ApplicationTheme::current().colors.onSurface;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(appIcon(QStringLiteral("search"), ink).pixmap(22, 22));
    header->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("Selecionar Cliente"), this);
    setTextRole(title, TextRole::titleLarge);
    header->addWidget(title, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("customer_search_close_button"));
    close->setToolTip(QStringLiteral("Fechar"));
    close->setIcon(appIcon(QStringLiteral("close"), ink));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { done(closedByItsButton); });
    header->addWidget(close);
    layout->addLayout(header);

    m_search->setObjectName(QStringLiteral("customer_search_input"));
    m_search->setPlaceholderText(QStringLiteral("Buscar por nome, CPF/CNPJ ou telefone..."));
    // The field's own clear button, "Limpar pesquisa", shows while there is text.
    m_search->setClearButtonEnabled(true);
    // Qt creates this action in setClearButtonEnabled, so the lookup has to come after it. The
    // name is internal to Qt; if it is not found, just the tooltip is missing.
    if (QAction *clear = m_search->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction")))
        clear->setToolTip(QStringLiteral("Limpar pesquisa"));
    m_search->addAction(appIcon(QStringLiteral("search"), ink), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, &CheckoutCustomerSearchDialog::rebuildList);
    // Enter in the field takes the first match. During loading, after a failure or without
    // matches, m_listed is empty and nothing happens.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (!m_listed.isEmpty())
            choose(m_listed.first());
    });
    m_search->installEventFilter(this);
    layout->addWidget(m_search);

    auto *progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("customer_search_progress"));
    // An empty range makes the bar a busy indicator, as the loading has no measurable progress.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumHeight(4);
    auto *loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(progress, 0, Qt::AlignTop);
    // Must be the first page added: rebuildList selects it as index 0, and the stack shows its
    // first page from the start.
    m_body->addWidget(loading);
    m_message->setObjectName(QStringLiteral("customer_search_message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_message);
    m_list->setObjectName(QStringLiteral("customer_search_list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid %1; }")
                              .arg(ApplicationTheme::current().colors.outline.name()));
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        const int row = m_list->row(item);
        if (row >= 0 && row < m_listed.size())
            choose(m_listed.at(row));
    });
    // Makes a single click enough where the platform activates items by double click. Where one
    // click already activates, the signal arrives twice and choose ignores the second.
    connect(m_list, &QListWidget::itemClicked, m_list, &QListWidget::itemActivated);
    m_body->addWidget(m_list);
    // A fixed height keeps the dialog from changing size as the pages switch.
    m_body->setFixedHeight(bodyHeight);
    layout->addWidget(m_body);

    m_search->setFocus();
    // Comes last because the coroutine runs at once up to its first suspension. A loader that
    // finishes immediately reaches rebuildList right here, which needs the pages and signals in
    // place.
    runDetached(load(std::move(loadCustomers)));
}

QCoro::Task<> CheckoutCustomerSearchDialog::load(CustomerLoader loadCustomers)
{
    // The dialog may be deleted while the customers load. The pointer then turns null, and no
    // member may be touched after the wait.
    const QPointer<CheckoutCustomerSearchDialog> self = this;
    // Stays empty when the loader throws, which differs from a successful load of zero customers:
    // the first shows the failure message, the second "Nenhum cliente encontrado."
    std::optional<QList<Customer>> loaded;
    try {
        loaded = co_await loadCustomers();
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    m_customers = std::move(loaded);
    // Needed beside m_customers, which is also empty before the load ends and so cannot tell
    // waiting from failure.
    m_failed = !m_customers;
    rebuildList();
}

void CheckoutCustomerSearchDialog::rebuildList()
{
    // The widget and m_listed are cleared and filled together, since the activation handler uses
    // the row as an index into m_listed.
    m_list->clear();
    m_listed.clear();
    // Tested before the loading case: a failure leaves m_customers empty too, and the progress bar
    // would otherwise run forever.
    if (m_failed) {
        m_message->setText(QStringLiteral("Não foi possível carregar os clientes."));
        m_body->setCurrentWidget(m_message);
        return;
    }
    if (!m_customers) {
        m_body->setCurrentIndex(0);
        return;
    }
    const QString key = customerSearchKey(m_search->text());
    for (const Customer &customer : *m_customers) {
        if (!matches(customer, key))
            continue;
        m_listed.append(customer);
        auto *item = new QListWidgetItem(m_list);
        QWidget *row = rowOf(customer);
        // The item does not take its size from the widget placed on it; without this hint the row
        // would get the height of an empty text line.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
    if (m_listed.isEmpty()) {
        m_message->setText(QStringLiteral("Nenhum cliente encontrado."));
        m_body->setCurrentWidget(m_message);
        return;
    }
    // Highlights the customer that Enter in the search field would pick, and gives the arrow keys
    // a starting row.
    m_list->setCurrentRow(0);
    m_body->setCurrentWidget(m_list);
}

bool CheckoutCustomerSearchDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Down from the search field walks into the list, where Enter picks the highlighted row.
    if (watched == m_search && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down &&
        m_body->currentWidget() == m_list) {
        m_list->setFocus();
        // Consumes the key, so the field does not handle it as well. While another page shows,
        // Down goes to the field as usual.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CheckoutCustomerSearchDialog::choose(const Customer &customer)
{
    // A click also activates the row; the first of the two decides.
    if (m_chosen)
        return;
    // Stored before accept(), because the accepted signal makes show read chosen() right away.
    m_chosen = customer;
    accept();
}

} // namespace pellacorda

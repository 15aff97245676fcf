/*
 * Shows the state of the cash register: a status panel with action buttons, figure cards, error
 * lines and, below them, either the open session's movements or the history of closed shifts. The
 * constructor creates and connects the widgets once; rebuild then sets their texts, visibility and
 * enabled state from the provider, first at construction and again on its changed signal. The
 * buttons start dialogs as detached tasks and drop their results, so the screen learns of a new
 * state through that signal. The first show event requests the load of the active session. The
 * payment filter is held by the screen, not by the provider.
 */
#include "features/cash_register/ui/cash_register_screen.h"

#include "core/theme/application_theme.h"
#include "core/theme/brand_colors.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/utils/money.h"
#include "core/widgets/app_icon.h"
#include "features/cash_register/application/cash_register_provider.h"
#include "features/cash_register/ui/cash_dialog_parts.h"
#include "features/cash_register/ui/cash_movement_dialog.h"
#include "features/cash_register/ui/cash_register_display.h"
#include "features/cash_register/ui/close_cash_dialog.h"
#include "features/cash_register/ui/closed_cash_history.h"
#include "features/cash_register/ui/movement_list.h"
#include "features/cash_register/ui/open_cash_dialog.h"
#include "features/cash_register/ui/payment_categories_dialog.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace pellacorda {

// One figure of the open session: title, value in the card's colour and a subtitle of one or
// more lines. The cards of a row share its width and take the height of the tallest.
class SummaryCard : public QFrame
{
public:
    SummaryCard(const QString &title, const QString &icon, const QColor &accent, QWidget *parent)
        : QFrame(parent), m_value(new QLabel(this)), m_subtitle(new QLabel(this))
    {
        setObjectName(QStringLiteral("cash_summary_") + title);
        setThemeRole(this, ThemeRole::card);
        // With the Ignored policy the layout disregards the width the texts would like, so the
        // equal stretch factors in the row can give the cards equal widths even when one holds a
        // much longer figure.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 14, 16, 14);
        layout->setSpacing(6);
        auto *top = new QHBoxLayout;
        auto *iconLabel = new QLabel(this);
        iconLabel->setPixmap(appIcon(icon, accent).pixmap(22, 22));
        top->addWidget(iconLabel, 0, Qt::AlignTop);
        auto *titleLabel = new QLabel(title, this);
        titleLabel->setObjectName(QStringLiteral("summary_title"));
        titleLabel->setWordWrap(true);
        setTextRole(titleLabel, TextRole::labelLarge);
        top->addWidget(titleLabel, 1);
        layout->addLayout(top);
        m_value->setObjectName(QStringLiteral("summary_value"));
        m_value->setWordWrap(true);
        setTextRole(m_value, TextRole::headlineSmall);
        m_value->setStyleSheet(QStringLiteral("color: %1;").arg(accent.name()));
        layout->addWidget(m_value);
        m_subtitle->setObjectName(QStringLiteral("summary_subtitle"));
        m_subtitle->setWordWrap(true);
        setTextRole(m_subtitle, TextRole::bodySmall);
        layout->addWidget(m_subtitle);
        // Takes up the spare height when a neighbouring card is taller, which keeps the texts at
        // the top.
        layout->addStretch(1);
    }

    // Replaces the texts of an existing card, one subtitle entry per line. It hides QWidget::show,
    // so a call through a SummaryCard pointer needs both arguments; the cards are shown and hidden
    // together through the widget that holds them.
    void show(const QString &value, const QStringList &subtitle)
    {
        m_value->setText(value);
        m_subtitle->setText(subtitle.join(QLatin1Char('\n')));
    }

private:
    QLabel *m_value;
    QLabel *m_subtitle;
};

namespace {

const QString unavailable = QStringLiteral("Indisponível");

// The status and the action buttons side by side, or the buttons on a second line when the two
// do not fit.
class StatusPanel : public QFrame
{
public:
    // The status takes the stretch, so in a single row it absorbs the spare width while the
    // buttons keep their own size at its right.
    StatusPanel(QWidget *status, QWidget *actions, QWidget *parent)
        : QFrame(parent)
        , m_status(status)
        , m_actions(actions)
        , m_row(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        setObjectName(QStringLiteral("cash_status_panel"));
        setThemeRole(this, ThemeRole::card);
        m_row->setContentsMargins(20, 14, 20, 14);
        m_row->setSpacing(12);
        m_row->addWidget(status, 1);
        m_row->addWidget(actions, 0, Qt::AlignLeft);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QFrame::resizeEvent(event);
        const QMargins margins = m_row->contentsMargins();
        // Compares preferred widths, not current ones, so the answer does not depend on the
        // direction in use and the panel does not flip back and forth. With hints of 250 and 500,
        // a spacing of 12 and margins of 20 on each side, one row needs 782 pixels; at 781 the
        // buttons move below the status.
        const bool fits = m_status->sizeHint().width() + m_row->spacing() +
                              m_actions->sizeHint().width() + margins.left() + margins.right() <=
                          width();
        const auto direction = fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // The direction is set only when it differs, which spares a new layout pass on each resize
        // step.
        if (m_row->direction() != direction)
            m_row->setDirection(direction);
    }

private:
    QWidget *m_status;
    QWidget *m_actions;
    QBoxLayout *m_row;
};

// Builds one of the panel's buttons. A filled button gets a white icon, as the accent would vanish
// against a background of the same colour; the others draw the icon in the accent itself.
QPushButton *actionButton(const QString &text,
                          const QString &icon,
                          const QColor &accent,
                          bool filled,
                          const QString &objectName,
                          QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setIcon(appIcon(icon, filled ? QColor(Qt::white) : accent));
    button->setMinimumHeight(40);
    paintButton(button, accent, filled);
    return button;
}

// Turns a task with a result into one without, for dialogs whose answer the screen does not use.
// The task is taken by value and moved into the coroutine, so it stays alive until it has
// finished, after the click handler has returned.
template <typename T> QCoro::Task<> withoutResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// The money of whole cents.
QString centsMoney(qint64 cents)
{
    return cashMoney(double(cents) / 100);
}

// Expects "foodVoucher", "voucher" or a key that starts with "app:", as the filter in fillCards
// ensures. For the last kind it drops the four characters of the prefix, so "app:Entrega" reads
// "App — Entrega"; another key would lose its first four characters.
QString paymentLine(const QString &key)
{
    if (key == QLatin1String("foodVoucher"))
        return QStringLiteral("Alimentação");
    if (key == QLatin1String("voucher"))
        return QStringLiteral("Voucher");
    return QStringLiteral("App — ") + key.mid(4);
}

} // namespace

// Creates all widgets for both the open and the closed state. Later changes only show, hide,
// enable or refill them, so the connections made here last as long as the screen.
CashRegisterScreen::CashRegisterScreen(CashRegisterProvider &cash, QWidget *parent)
    : QWidget(parent), m_cash(cash)
{
    setObjectName(QStringLiteral("cash_register_screen"));
    const ThemeData &theme = ApplicationTheme::current();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);

    auto *title = new QLabel(QStringLiteral("Controle de Caixa"), this);
    setTextRole(title, TextRole::headlineSmall);
    auto *subtitle = new QLabel(
        QStringLiteral("Gerencie a abertura, sangrias, suprimentos e fechamento do turno."), this);
    subtitle->setWordWrap(true);
    setTextRole(subtitle, TextRole::bodyMedium);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    layout->addLayout(titles);

    // Status and actions start without a parent; adding them to the StatusPanel's layout further
    // down gives them one, and with it an owner.
    auto *status = new QWidget;
    auto *statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(12);
    m_statusIcon = new QLabel(status);
    statusRow->addWidget(m_statusIcon, 0, Qt::AlignVCenter);
    auto *statusText = new QVBoxLayout;
    statusText->setSpacing(2);
    m_statusTitle = new QLabel(status);
    m_statusTitle->setObjectName(QStringLiteral("cash_status_title"));
    setTextRole(m_statusTitle, TextRole::titleMedium);
    m_statusLine = new QLabel(status);
    m_statusLine->setObjectName(QStringLiteral("cash_status_line"));
    setTextRole(m_statusLine, TextRole::bodyMedium);
    statusText->addWidget(m_statusTitle);
    statusText->addWidget(m_statusLine);
    statusRow->addLayout(statusText, 1);

    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    m_open = actionButton(QStringLiteral("Abrir Caixa"), QStringLiteral("lock_open"),
                          CashColors::incoming, true, QStringLiteral("open_cash_button"), actions);
    m_categories =
        actionButton(QStringLiteral("Categorias"), QStringLiteral("category"), theme.colors.primary,
                     false, QStringLiteral("manage_payment_categories"), actions);
    m_supply = actionButton(QStringLiteral("Suprimento (+)"), QStringLiteral("arrow_down"),
                            CashColors::incoming, false, QStringLiteral("supply_button"), actions);
    m_bleed = actionButton(QStringLiteral("Sangria (-)"), QStringLiteral("arrow_up"),
                           CashColors::outgoing, false, QStringLiteral("bleed_button"), actions);
    m_close = actionButton(QStringLiteral("Fechar Caixa"), QStringLiteral("lock_clock"),
                           CashColors::closing, true, QStringLiteral("close_cash_button"), actions);
    // This order is the order of the buttons from left to right. Hidden buttons take no room in
    // the layout, so those that remain close up.
    for (QPushButton *button : {m_open, m_categories, m_supply, m_bleed, m_close})
        actionRow->addWidget(button);
    layout->addWidget(new StatusPanel(status, actions, this));

    connect(m_open, &QPushButton::clicked, this,
            [this] { runDetached(withoutResult(OpenCashDialog::show(m_cash, this))); });
    connect(m_categories, &QPushButton::clicked, this,
            [this] { runDetached(PaymentCategoriesDialog::show(m_cash, this)); });
    connect(m_supply, &QPushButton::clicked, this, [this] {
        runDetached(
            withoutResult(CashMovementDialog::show(m_cash, CashMovementType::supply, this)));
    });
    connect(m_bleed, &QPushButton::clicked, this, [this] {
        runDetached(withoutResult(CashMovementDialog::show(m_cash, CashMovementType::bleed, this)));
    });
    connect(m_close, &QPushButton::clicked, this, [this] {
        // The dialog is given the session to close, and the optional may only be dereferenced
        // while it holds one; without a session the click does nothing.
        if (m_cash.activeSession())
            runDetached(
                withoutResult(CloseCashDialog::show(m_cash, *m_cash.activeSession(), this)));
    });

    m_cards = new QWidget(this);
    auto *cardRow = new QHBoxLayout(m_cards);
    cardRow->setContentsMargins(0, 0, 0, 0);
    cardRow->setSpacing(12);
    m_drawerCard = new SummaryCard(QStringLiteral("Saldo em Gaveta (Dinheiro)"),
                                   QStringLiteral("wallet"), CashColors::incoming, m_cards);
    m_salesCard = new SummaryCard(QStringLiteral("Vendas Totais"), QStringLiteral("cart"),
                                  theme.colors.secondary, m_cards);
    // The navy of payment marks, lightened on a dark page where navy would not read.
    m_paymentsCard =
        new SummaryCard(QStringLiteral("Formas de pagamento"), QStringLiteral("credit_card"),
                        theme.dark ? theme.colors.primary : BrandColors::primaryBlue, m_cards);
    m_extrasCard = new SummaryCard(QStringLiteral("Entradas & Saídas (Extras)"),
                                   QStringLiteral("swap_vert"), CashColors::surplus, m_cards);
    for (SummaryCard *card : {m_drawerCard, m_salesCard, m_paymentsCard, m_extrasCard})
        cardRow->addWidget(card, 1);
    layout->addWidget(m_cards);

    m_error = errorLine(this, QStringLiteral("cash_error"));
    m_summaryError = errorLine(this, QStringLiteral("cash_summary_error"));
    layout->addWidget(m_error);
    layout->addWidget(m_summaryError);

    m_history = new ClosedCashHistory(m_cash, this);
    layout->addWidget(m_history, 1);

    m_movementPanel = new QFrame(this);
    m_movementPanel->setObjectName(QStringLiteral("cash_movement_panel"));
    setThemeRole(m_movementPanel, ThemeRole::card);
    auto *panel = new QVBoxLayout(m_movementPanel);
    panel->setContentsMargins(0, 12, 0, 4);
    panel->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 20, 0);
    auto *panelTitle = new QLabel(QStringLiteral("Movimentações do Turno"), m_movementPanel);
    setTextRole(panelTitle, TextRole::titleMedium);
    header->addWidget(panelTitle, 1);
    m_filter = new QComboBox(m_movementPanel);
    m_filter->setObjectName(QStringLiteral("cash_payment_filter"));
    // The data -1 stands for no filter. The other entries carry the method's enum value, so those
    // values must not be negative or the handler below would read them as this entry.
    m_filter->addItem(QStringLiteral("Todas as movimentações"), -1);
    for (PaymentMethod method : allPaymentMethods)
        m_filter->addItem(paymentMethodLabel(method), int(method));
    // The activated signal comes only from the user's choice, not from changes made in code. The
    // handler refills just the list, as the filter affects neither the cards nor the buttons. The
    // choice is stored in m_paymentFilter, so a later rebuild applies it again.
    connect(m_filter, &QComboBox::activated, this, [this](int index) {
        const int method = m_filter->itemData(index).toInt();
        m_paymentFilter = method < 0 ? std::nullopt : std::optional(PaymentMethod(method));
        fillMovements();
    });
    header->addWidget(m_filter);
    m_count = new QLabel(m_movementPanel);
    m_count->setObjectName(QStringLiteral("cash_movement_count"));
    // The pill's background is the primary colour at 28 of 255, about 11 percent opaque. The style
    // sheet needs the HexArgb form of the name, because the plain form leaves the alpha out and
    // would paint text and background in the same colour.
    QColor pill = theme.colors.primary;
    pill.setAlpha(28);
    m_count->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; "
                                          "padding: 2px 10px;")
                               .arg(pill.name(QColor::HexArgb), theme.colors.primary.name()));
    header->addWidget(m_count);
    panel->addLayout(header);

    // The order of the pages matters: the list is page 0 and the empty message page 1, and
    // fillMovements picks them by these numbers.
    m_movementBody = new QStackedWidget(m_movementPanel);
    m_movements = new MovementListModel(this);
    m_movementList = new QListView(m_movementBody);
    m_movementList->setObjectName(QStringLiteral("cash_movement_list"));
    m_movementList->setModel(m_movements);
    // The view does not take ownership of its delegate, so the delegate is made a child of the
    // view to be deleted with it.
    m_movementList->setItemDelegate(new MovementTileDelegate(m_movementList));
    m_movementList->setFrameShape(QFrame::NoFrame);
    m_movementList->setSelectionMode(QAbstractItemView::NoSelection);
    // Lets the view measure a single row and reuse its size for the rest, which keeps long lists
    // quick; it holds only while the delegate gives all rows the same height.
    m_movementList->setUniformItemSizes(true);
    m_movementList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, mouse moves would reach the view only while a button is pressed.
    m_movementList->setMouseTracking(true);
    // Lets the card's own background show through behind the rows.
    m_movementList->viewport()->setAutoFillBackground(false);
    m_movementBody->addWidget(m_movementList);
    auto *empty = new QWidget(m_movementBody);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto *emptyIcon = new QLabel(empty);
    emptyIcon->setPixmap(appIcon(QStringLiteral("receipt"), theme.textMuted).pixmap(40, 40));
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyIcon);
    auto *emptyText =
        new QLabel(QStringLiteral("Nenhuma movimentação registrada no turno."), empty);
    emptyText->setObjectName(QStringLiteral("cash_movements_empty"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setWordWrap(true);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(1);
    m_movementBody->addWidget(empty);
    panel->addWidget(m_movementBody, 1);
    layout->addWidget(m_movementPanel, 1);

    connect(&m_cash, &CashRegisterProvider::changed, this, &CashRegisterScreen::rebuild);
    // Fills the widgets from the provider's present state, since the signal just connected reports
    // only later changes.
    rebuild();
}

void CashRegisterScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loadRequested)
        return;
    // Set before the timer is started, so a further show event, such as a return from another
    // page, does not request a second load.
    m_loadRequested = true;
    // Once, after the first frame, when the screen is still shown.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            runDetached(m_cash.loadActiveSession());
    });
}

// Brings the whole screen in line with the provider and may run at any moment, as it keeps nothing
// from the previous run. The cards and the movements are refilled only while the register is open;
// when it is closed they are hidden and keep their old contents.
void CashRegisterScreen::rebuild()
{
    const bool open = m_cash.isOpen();
    const std::optional<CashSession> &session = m_cash.activeSession();
    // Either kind of work disables all five buttons, so no new dialog can be started from here
    // meanwhile. They stay visible, which keeps the row from jumping.
    const bool busy = m_cash.isLoading() || m_cash.isOutputBusy();
    const QColor ink = open ? CashColors::incoming : ApplicationTheme::current().textMuted;
    m_statusIcon->setPixmap(
        appIcon(open ? QStringLiteral("lock_open") : QStringLiteral("lock"), ink).pixmap(32, 32));
    m_statusTitle->setText(open ? QStringLiteral("Caixa Aberto") : QStringLiteral("Caixa Fechado"));
    // The operator line depends on the session itself, not on the open flag, because it reads the
    // session's fields. The opening time is shown in local time, without a date.
    if (session) {
        const QTime opened = toLocalDateTime(session->openedAt()).time();
        m_statusLine->setText(QStringLiteral("Operador: ") + session->operatorName() +
                              QStringLiteral(" • Aberto em: ") +
                              opened.toString(QStringLiteral("HH:mm")));
    } else {
        m_statusLine->setText(QStringLiteral("Nenhum turno ativo no momento"));
    }

    // While the last load failed nobody knows whether a session stands open: no opening then.
    m_open->setVisible(!open && m_cash.isSessionKnown());
    m_categories->setVisible(open && m_cash.canManageCategories());
    for (QPushButton *button : {m_supply, m_bleed, m_close})
        button->setVisible(open);
    for (QPushButton *button : {m_open, m_categories, m_supply, m_bleed, m_close})
        button->setEnabled(!busy);

    m_cards->setVisible(open);
    if (open)
        fillCards();
    showErrorLine(m_error, m_cash.error());
    showErrorLine(m_summaryError, m_cash.summaryError());
    // Exactly one of these two is meant for each state. Both have the same stretch in the layout,
    // so the one on show takes the space left below the cards.
    m_history->setVisible(!open);
    m_movementPanel->setVisible(open);
    if (open)
        fillMovements();
}

// Needs an active session, which it dereferences without a check; rebuild calls it only while the
// register is open. The drawer and extras cards draw on the session alone, so they keep their
// figures when the sales summary is missing.
void CashRegisterScreen::fillCards()
{
    const CashSession &session = *m_cash.activeSession();
    const std::optional<ReportSummary> &summary = m_cash.salesSummary();
    m_drawerCard->show(cashMoney(session.expectedCashInDrawer()),
                       {QStringLiteral("Fundo Inicial: ") + cashMoney(session.initialAmount())});

    m_salesCard->show(summary ? cashMoney(summary->netTotal) : unavailable,
                      {QStringLiteral("Ticket Médio: ") +
                           (summary ? cashMoney(averageTicket(*summary)) : unavailable),
                       QStringLiteral("Descontos: ") +
                           (summary ? cashMoney(summary->discountTotal) : unavailable),
                       QStringLiteral("Vendas válidas: ") +
                           (summary ? QString::number(summary->salesCount) : unavailable)});

    // These four lines are printed in this order even when nothing was paid that way. The labels
    // hold accented letters, hence fromUtf8 below, while the keys are plain ASCII and can be
    // compared as Latin-1.
    const struct
    {
        const char *key;
        const char *label;
    } fixedLines[] = {{"cash", "Dinheiro: "},
                      {"pix", "Pix: "},
                      {"creditCard", "Cartão de Crédito: "},
                      {"debitCard", "Cartão de Débito: "}};
    QStringList payments;
    qint64 paidCents = 0;
    if (summary) {
        // The headline total adds up all keys, including any that get no line of their own below,
        // so it can exceed the sum of the lines. Adding whole cents avoids the rounding errors
        // that pile up when fractions such as 0.1 and 0.2 are added as doubles.
        for (const auto &[key, amount] : summary->amountByPaymentKey)
            paidCents += toCents(amount);
    }
    for (const auto &line : fixedLines) {
        QString amount = unavailable;
        if (summary) {
            // Starts from zero, so a summary without this key gives a zero amount, while a missing
            // summary keeps the "Indisponível" set above.
            qint64 cents = 0;
            for (const auto &[key, value] : summary->amountByPaymentKey) {
                if (key == QLatin1String(line.key))
                    cents += toCents(value);
            }
            amount = centsMoney(cents);
        }
        payments << QString::fromUtf8(line.label) + amount;
    }
    // Vouchers and app payments appear only when the summary has an entry for them, after the
    // fixed lines and in the summary's own order.
    if (summary) {
        for (const auto &[key, amount] : summary->amountByPaymentKey) {
            if (key == QLatin1String("foodVoucher") || key == QLatin1String("voucher") ||
                key.startsWith(QLatin1String("app:")))
                payments << paymentLine(key) + QStringLiteral(": ") + cashMoney(amount);
        }
    }
    m_paymentsCard->show(summary ? centsMoney(paidCents) : unavailable, payments);

    // The headline is supplies minus bleeds, computed in cents: 100,00 in and 30,50 out give 10000
    // - 3050 = 6950, shown as 69,50. It turns negative when more was taken out than put in.
    m_extrasCard->show(
        centsMoney(toCents(session.totalSupplies()) - toCents(session.totalBleeds())),
        {QStringLiteral("+ Sup: ") + cashMoney(session.totalSupplies()) +
         QStringLiteral(" | - Sang: ") + cashMoney(session.totalBleeds())});
}

void CashRegisterScreen::fillMovements()
{
    const std::optional<CashSession> &session = m_cash.activeSession();
    // Without a session the model gets an empty list, which also clears rows left from an earlier
    // one.
    m_movements->show(session ? session->movements() : QList<CashMovement>(), m_paymentFilter);
    // Read after the model has received the filter, so the count label and the choice of page
    // follow the rows on display, not the full number of movements in the session.
    const int rows = m_movements->rowCount();
    m_filter->setVisible(session.has_value());
    m_count->setVisible(session.has_value());
    m_count->setText(QStringLiteral("%1 registro(s)").arg(rows));
    m_movementBody->setCurrentIndex(rows == 0 ? 1 : 0);
}

} // namespace pellacorda

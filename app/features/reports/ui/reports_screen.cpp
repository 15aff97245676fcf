/*
 * Shows the sales reports on one scrolling page: filter chips on top, then cards for the summary,
 * payments, discounts and closings. The widgets hold no report data of their own. A chip starts a
 * load on the report provider, whose change signal makes the screen redraw itself from the
 * provider's current values. Reprinting a closing and listing sold products open dialogs through
 * functions handed in with the context. Work that waits can outlive the screen, so the coroutines
 * check that it still exists before touching it again.
 */
#include "features/reports/ui/reports_screen.h"

#include "core/domain/errors.h"
#include "core/formatters/money_formatter.h"
#include "core/theme/application_theme.h"
#include "core/utils/detached_task.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/snack_bar.h"
#include "features/cash_register/domain/cash_register_repository.h"
#include "features/cash_register/domain/closing_receipt_printer.h"
#include "features/pdv/domain/sale.h"
#include "features/reports/application/report_provider.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

// One period choice: the filter it loads, the ending of its button's object name and the text
// shown on it.
struct FilterChip
{
    ReportFilter filter;
    const char *key;
    QString label;
};

// The order here is the order on screen. The constructor makes one button per entry and `rebuild`
// pairs them again by position, so both have to go through this same list.
const QList<FilterChip> &filterChips()
{
    static const QList<FilterChip> chips = {
        {ReportFilter::today, "today", QStringLiteral("Hoje")},
        {ReportFilter::last7Days, "last7Days", QStringLiteral("Últimos 7 dias")},
        {ReportFilter::thisMonth, "thisMonth", QStringLiteral("Este mês")},
        {ReportFilter::lastMonth, "lastMonth", QStringLiteral("Mês passado")},
        {ReportFilter::custom, "custom", QStringLiteral("Personalizado")},
    };
    return chips;
}

QString labelOf(ReportFilter filter)
{
    for (const FilterChip &chip : filterChips()) {
        if (chip.filter == filter)
            return chip.label;
    }
    // A filter without a chip has no label, which leaves the summary title ending after its dash.
    return QString();
}

QString money(double amount)
{
    return QStringLiteral("R$ ") + toBrazilianMoney(amount);
}

// Turns the stored moment into local time before formatting, so the hour is the one on the shop's
// clock.
QString minuteText(TimePoint time)
{
    return toLocalDateTime(time).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QLabel *textLabel(const QString &text = QString())
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel *titleLabel(const QString &text, double scale)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    // The scale is relative to the default font, so titles follow the size set for the
    // application.
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

// A card of the list: a framed box with its title; the caller fills the layout it returns.
QVBoxLayout *addCard(QVBoxLayout *list, const QString &name, QLabel *title)
{
    auto *card = new QFrame;
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground);
    // The rule names this one frame. `QLabel` is a `QFrame` too, so a rule without the name would
    // draw a border around every label in the card.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid palette(mid); "
                                       "border-radius: 8px; background: palette(base); }")
                            .arg(name));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(6);
    layout->addWidget(title);
    list->addWidget(card);
    // The title stays outside this inner layout, so the card can be emptied and filled again
    // without losing it.
    auto *body = new QVBoxLayout;
    body->setSpacing(6);
    layout->addLayout(body);
    return body;
}

// Empties a card before it is filled again. It removes widgets and does not go down into nested
// layouts, so each thing added to a card body has to be a single widget, as `entry` returns.
void clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Deleted later, not at once, because the redraw may have been started by a signal from
        // one of these widgets. The layout item does not own the widget and is deleted separately.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

// A list entry: a bold title, a muted subtitle and, at its end, an optional button.
QWidget *
entry(const QString &name, const QString &title, const QString &subtitle, QWidget *trailing)
{
    auto *widget = new QFrame;
    widget->setObjectName(name);
    auto *row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 4, 0, 4);
    auto *texts = new QVBoxLayout;
    auto *heading = textLabel(title);
    heading->setObjectName(QStringLiteral("entry_title"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto *detail = textLabel(subtitle);
    detail->setObjectName(QStringLiteral("entry_subtitle"));
    detail->setStyleSheet(QStringLiteral("color: #5f6368;"));
    texts->addWidget(heading);
    texts->addWidget(detail);
    // The texts take all the spare width, and the button keeps its own size at the end.
    row->addLayout(texts, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    return widget;
}

// Runs a load nobody waits for; a refusal or a failure is the provider's to show.
QCoro::Task<> loadQuietly(ReportProvider &reports,
                          ReportFilter filter,
                          std::optional<QDateTime> start = std::nullopt,
                          std::optional<QDateTime> end = std::nullopt)
{
    // The provider is held by reference across the wait and has to outlive it; the filter and
    // dates are copies that belong to this coroutine.
    try {
        co_await reports.load(filter, start, end);
    } catch (const std::exception &) {
        // The shell already refused the tab to an operator without the right; a custom range
        // from the picker is always ordered.
    }
}

} // namespace

ReportsScreen::ReportsScreen(ReportsScreenContext context, QWidget *parent)
    : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("reports_screen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(titleLabel(QStringLiteral("Relatórios"), 1.6));

    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips);
    for (const FilterChip &chip : filterChips()) {
        auto *button = new QPushButton(chip.label);
        button->setObjectName(QStringLiteral("report_filter_") + QLatin1String(chip.key));
        button->setCheckable(true);
        button->setStyleSheet(QStringLiteral(
            "QPushButton { border: 1px solid palette(mid); border-radius: 14px; padding: 5px 14px; "
            "background: transparent; color: palette(text); }"
            "QPushButton:checked { background: #0D256C; color: white; border-color: #0D256C; }"));
        if (chip.filter == ReportFilter::custom)
            button->setIcon(QIcon(QStringLiteral(":/assets/icons/calendar.svg")));
        // A checkable button flips itself when clicked, even if it was already selected. Redrawing
        // first puts the marks back to what the provider holds, so a cancelled date choice leaves
        // the earlier chip selected.
        connect(button, &QPushButton::clicked, this, [this, filter = chip.filter] {
            rebuild(); // the provider's filter decides which chip is selected
            runDetached(selectFilter(filter));
        });
        flow->addWidget(button);
        m_chips.append(button);
    }
    layout->addWidget(chips);

    m_periodLine = textLabel();
    m_periodLine->setObjectName(QStringLiteral("report_period"));
    layout->addWidget(m_periodLine);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("report_progress"));
    // A range from 0 to 0 makes the bar run as a busy sign without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    layout->addWidget(m_progress);
    m_error = textLabel();
    m_error->setObjectName(QStringLiteral("report_error"));
    m_error->setStyleSheet(
        QStringLiteral("color: %1;").arg(ApplicationTheme::current().colors.error.name()));
    layout->addWidget(m_error);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *cards = new QWidget;
    auto *list = new QVBoxLayout(cards);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(16);

    // Left empty because its text depends on the chosen filter; `fillSummary` sets it.
    m_summaryTitle = titleLabel(QString(), 1.15);
    QVBoxLayout *summary = addCard(list, QStringLiteral("report_summary_card"), m_summaryTitle);
    m_salesCount = textLabel();
    m_salesCount->setObjectName(QStringLiteral("report_sales_count"));
    m_netTotal = textLabel();
    m_netTotal->setObjectName(QStringLiteral("report_net_total"));
    m_averageTicket = textLabel();
    m_averageTicket->setObjectName(QStringLiteral("report_average_ticket"));
    summary->addWidget(m_salesCount);
    summary->addWidget(m_netTotal);
    summary->addWidget(m_averageTicket);
    m_soldProductsButton = new QPushButton(QStringLiteral("Ver produtos vendidos"));
    m_soldProductsButton->setObjectName(QStringLiteral("show_sold_products"));
    summary->addWidget(m_soldProductsButton, 0, Qt::AlignLeft);
    connect(m_soldProductsButton, &QPushButton::clicked, this, &ReportsScreen::openSoldProducts);

    // The three members below keep the card bodies, not the cards, and each fill method clears and
    // refills its own.
    m_payments = addCard(list, QStringLiteral("report_payments_card"),
                         titleLabel(QStringLiteral("Valores por Forma de Pagamento"), 1.15));
    m_discounts = addCard(list, QStringLiteral("report_discounts_card"),
                          titleLabel(QStringLiteral("Autorizações de descontos"), 1.15));
    m_closings = addCard(list, QStringLiteral("report_closings_card"),
                         titleLabel(QStringLiteral("Histórico de Fechamento de Caixa"), 1.15));
    // Takes up the free height, so that short cards stay at the top instead of being stretched.
    list->addStretch();
    scroll->setWidget(cards);
    layout->addWidget(scroll, 1);

    connect(&m_context.reports, &ReportProvider::changed, this, &ReportsScreen::rebuild);
    // Drawn once before any load, so the page shows the provider's present state, or zeros, from
    // the start.
    rebuild();
    // After the first frame, and only when the screen is still shown.
    QTimer::singleShot(0, this, [this] {
        // The timer is tied to this widget, so it does not fire once the screen is destroyed. The
        // first load is always the current month.
        if (isVisible())
            runDetached(loadQuietly(m_context.reports, ReportFilter::thisMonth));
    });
}

// Redraws everything from the provider and can be called at any time. It starts no load, so it
// cannot set off another change signal by itself.
void ReportsScreen::rebuild()
{
    const ReportProvider &reports = m_context.reports;
    // `setChecked` does not emit `clicked`, so marking the chips here does not start a load.
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(filterChips().at(i).filter == reports.filter());
    // Before a period is known the line is hidden, not left as an empty gap.
    m_periodLine->setVisible(reports.period().has_value());
    m_periodLine->setText(reports.period() ? reports.period()->daysText() : QString());
    m_progress->setVisible(reports.isLoading());
    m_error->setVisible(reports.errorMessage().has_value());
    m_error->setText(reports.errorMessage().value_or(QString()));
    fillSummary();
    fillPayments();
    fillDiscounts();
    fillClosings();
}

void ReportsScreen::fillSummary()
{
    const ReportProvider &reports = m_context.reports;
    // Without a loaded summary the card shows zeros rather than figures from an earlier load.
    const ReportSummary summary = reports.summary().value_or(ReportSummary{});
    m_summaryTitle->setText(QStringLiteral("Resumo de Vendas — ") + labelOf(reports.filter()));
    m_salesCount->setText(QStringLiteral("Vendas: ") + QString::number(summary.salesCount));
    m_netTotal->setText(QStringLiteral("Total líquido: ") + money(summary.netTotal));
    // The zero case avoids a division by zero; 3 sales with a net total of 150.00 give an average
    // of 50.00.
    const double average = summary.salesCount == 0 ? 0 : summary.netTotal / summary.salesCount;
    m_averageTicket->setText(QStringLiteral("Ticket médio: ") + money(average));
    // The list of products needs a settled period, so the button waits until the load has ended
    // without an error.
    m_soldProductsButton->setEnabled(!reports.isLoading() && !reports.errorMessage() &&
                                     reports.period());
}

void ReportsScreen::fillPayments()
{
    clear(m_payments);
    const ReportSummary summary = m_context.reports.summary().value_or(ReportSummary{});
    // These lines appear in this order, whatever order the summary has, and show 0 when a method
    // was not used. A new payment key needs an entry here to get a line of its own.
    static const QList<QPair<const char *, QString>> methods = {
        {"cash", QStringLiteral("Dinheiro")},
        {"pix", QStringLiteral("PIX")},
        {"creditCard", QStringLiteral("Cartão de crédito")},
        {"debitCard", QStringLiteral("Cartão de débito")},
        {"foodVoucher", QStringLiteral("Alimentação")},
        {"voucher", QStringLiteral("Voucher")},
        {"other", QStringLiteral("Outros")},
    };
    for (const auto &[key, label] : methods) {
        const double amount = summary.amountFor(QLatin1String(key));
        // The catch-all line is the exception: it is left out when nothing falls under it.
        if (QLatin1String(key) == QLatin1String("other") && amount == 0)
            continue;
        auto *line = textLabel(label + QStringLiteral(": ") + money(amount));
        line->setObjectName(QStringLiteral("report_payment_") + QLatin1String(key));
        m_payments->addWidget(line);
    }
    // Sales through apps have one key per app, so they cannot be in the fixed list. The name
    // follows the four characters of "app:", and a key "app:Exemplo" reads "App — Exemplo". These
    // lines all share one object name.
    for (const auto &[key, amount] : summary.amountByPaymentKey) {
        if (!key.startsWith(QLatin1String("app:")))
            continue;
        auto *line =
            textLabel(QStringLiteral("App — ") + key.mid(4) + QStringLiteral(": ") + money(amount));
        line->setObjectName(QStringLiteral("report_payment_app"));
        m_payments->addWidget(line);
    }
}

void ReportsScreen::fillDiscounts()
{
    clear(m_discounts);
    const QList<DiscountAuthorizationEntry> &entries = m_context.reports.discountAuthorizations();
    // An empty list gets a sentence of its own, so the card does not look as if it were still
    // loading.
    if (entries.isEmpty()) {
        m_discounts->addWidget(textLabel(QStringLiteral("Nenhum desconto autorizado no período.")));
        return;
    }
    for (const DiscountAuthorizationEntry &discount : entries) {
        // Padded with zeros to six places: 42 is shown as 000042, and a longer number stays whole.
        const QString number =
            QString::number(saleDisplayNumber(discount.receiptNumber, discount.id))
                .rightJustified(6, QLatin1Char('0'));
        // The object name carries the sale id, so a single entry can be found among the others.
        m_discounts->addWidget(entry(QStringLiteral("discount_audit_") + discount.id,
                                     QStringLiteral("Desconto ") + money(discount.discountValue) +
                                         QStringLiteral(" • ") + minuteText(discount.createdAt),
                                     QStringLiteral("Venda #") + number +
                                         QStringLiteral("\nOperador: ") + discount.operatorName +
                                         QStringLiteral(" • Autorizado por: ") +
                                         discount.authorizedByName,
                                     nullptr));
    }
}

void ReportsScreen::fillClosings()
{
    clear(m_closings);
    const QList<ClosingSummary> &closings = m_context.reports.closings();
    if (closings.isEmpty()) {
        m_closings->addWidget(textLabel(QStringLiteral("Nenhum fechamento no período.")));
        return;
    }
    for (const ClosingSummary &closing : closings) {
        auto *reprint = new QPushButton(QIcon(QStringLiteral(":/assets/icons/print.svg")),
                                        QStringLiteral("Gerar PDF / Imprimir"));
        reprint->setObjectName(QStringLiteral("closing_output_") + closing.id);
        reprint->setStyleSheet(m_context.outputButtonStyle);
        // The closing is captured by value, since the provider's list may have been replaced by
        // the time the button is pressed.
        connect(reprint, &QPushButton::clicked, this,
                [this, closing] { runDetached(reprintClosing(closing)); });
        m_closings->addWidget(
            entry(QStringLiteral("closing_") + closing.id,
                  minuteText(closing.closedAt) + QStringLiteral(" • ") + closing.operatorName,
                  QStringLiteral("Fundo inicial: ") + money(closing.initialAmount) +
                      QStringLiteral(" • Dinheiro contado: ") +
                      (closing.declaredCash ? money(*closing.declaredCash)
                                            : QStringLiteral("não informado")),
                  reprint));
    }
}

// A fixed filter loads at once. The custom one first asks for the days, and nothing is loaded when
// the user cancels.
QCoro::Task<> ReportsScreen::selectFilter(ReportFilter filter)
{
    ReportProvider &reports = m_context.reports;
    if (filter != ReportFilter::custom) {
        co_await loadQuietly(reports, filter);
        co_return;
    }
    // The picker may run its own event loop, in which this screen can be closed and destroyed.
    QPointer<ReportsScreen> self(this);
    const QDate today = toLocalDateTime(m_context.clock()).date();
    // On 15 May 2024 the picker allows 1 January 2000 to 1 January 2029 and starts with 1 to 15
    // May selected.
    const std::optional<DayRange> days =
        m_context.pickDays(this, QDate(2000, 1, 1), QDate(today.year() + 5, 1, 1),
                           {QDate(today.year(), today.month(), 1), today});
    // The order matters: `self` has to be known to exist before it is asked whether it is visible.
    // A screen hidden meanwhile starts no load either.
    if (!days || !self || !self->isVisible())
        co_return;
    // The days' first moments: midnight itself does not exist on a spring-forward day.
    std::optional<QDateTime> start = days->first.startOfDay();
    // The last day is passed as its own first moment, not as the start of the day after.
    std::optional<QDateTime> end = days->second.startOfDay();
    co_await loadQuietly(reports, ReportFilter::custom, std::move(start), std::move(end));
}

// Prints or saves the receipt of one closing and reports the result in a snack bar. The closing is
// taken by value, so it stays valid across the waits even when the list is redrawn.
QCoro::Task<> ReportsScreen::reprintClosing(ClosingSummary closing)
{
    QPointer<ReportsScreen> self(this);
    const std::optional<ReceiptOutputChoice> choice = m_context.chooseOutput(this, false);
    // Choosing nothing ends here without a message, and so does a screen destroyed while the
    // choice was open.
    if (!choice || !self)
        co_return;
    // Taken out of the context before the first wait. Afterwards the screen may be gone and its
    // context with it, while the printing or saving still goes on with these.
    CashRegisterRepository &sessions = m_context.sessions;
    WidthAwareClosingReceiptPrinter &printer = m_context.closingPrinter;
    const int width = choice->paperWidthMm;
    std::optional<QString> message;
    try {
        // The list holds only a few figures, so the whole session is read again by its id for the
        // receipt. Its state is checked afresh because only a closed session has a closing
        // receipt.
        const std::optional<CashSession> session = sessions.getSessionById(closing.id);
        // This text does not reach the user: the outer catch turns every failure into the same
        // general message.
        if (!session || session->status() != CashSessionStatus::closed)
            throw StateError(QStringLiteral("Fechamento não encontrado."));
        bool printed = false;
        // Printing has a try of its own, so its failure leads on to the PDF instead of ending the
        // whole attempt.
        if (choice->action == ReceiptOutputChoice::Action::print) {
            try {
                QCoro::Task<> printing = printer.printThermalWithWidth(*session, width);
                co_await std::move(printing);
                printed = true;
            } catch (const std::exception &) {
                // Any trouble on paper gives the PDF instead.
            }
        }
        if (printed) {
            message = QStringLiteral("Comprovante enviado à fila de impressão.");
        } else {
            // Reached when a PDF was chosen and also when printing failed. If saving fails too,
            // the outer catch takes over.
            QCoro::Task<QString> saving = printer.savePdfWithWidth(*session, width);
            const QString saved = co_await std::move(saving);
            // After a failed print the user is told that the printer was unavailable, followed by
            // the text that saving returned.
            message = choice->action == ReceiptOutputChoice::Action::print
                          ? QStringLiteral("Impressora indisponível. ") + saved
                          : saved;
        }
    } catch (const std::exception &) {
        // No message means failure, which is how the code below picks the kind of snack bar.
        message.reset();
    }
    // Checked again after the waits, because a snack bar needs a living parent.
    if (!self)
        co_return;
    if (message)
        showSnackBar(this, *message);
    else
        showSnackBar(this, QStringLiteral("Não foi possível gerar o comprovante."),
                     {.kind = SnackBarKind::failure, .durationMs = 4000});
}

void ReportsScreen::openSoldProducts()
{
    // Copied here, so the dialog keeps the period it was opened with even if another filter is
    // loaded later.
    const std::optional<ReportPeriod> period = m_context.reports.period();
    if (!period)
        return;
    // The callbacks capture the provider and not the screen, so they depend only on the provider
    // staying alive.
    ReportProvider *reports = &m_context.reports;
    auto *dialog = new SoldProductsDialog(
        *period,
        {.loader = [reports](ReportPeriod period) { return reports->soldProducts(period); },
         .onOutput =
             [reports, period = *period](int width, bool print) {
                 return reports->outputSoldProducts(period, width, print);
             },
         .chooseOutput = m_context.chooseOutput,
         .outputButtonStyle = m_context.outputButtonStyle},
        this);
    // `open` returns at once, unlike `exec`, so the dialog has to be on the heap and deletes
    // itself when closed. As a child of the screen it also goes when the screen does.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->open();
}

} // namespace pellacorda

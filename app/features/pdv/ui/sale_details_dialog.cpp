/*
 * Shows one sale and runs the actions on it. The constructor connects the history's changed signal
 * to rebuild, which throws the whole content away and makes it again from the history's current
 * data, so button states and texts follow without being patched one by one. The member actions are
 * coroutines started detached from a click: they wait on the history, the consent prompt or
 * another dialog, and check through a QPointer that this dialog still exists before touching it
 * again. They report their outcome in a snack bar and leave the refresh of the content to rebuild.
 */
#include "features/pdv/ui/sale_details_dialog.h"

#include "core/domain/errors.h"
#include "core/formatters/money_formatter.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/outside_click_barrier.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/application/administrator_consent_prompt.h"
#include "features/catalog/domain/product_value_rules.h"
#include "features/pdv/application/sales_history_provider.h"
#include "features/pdv/ui/cancel_nfce_dialog.h"
#include "features/pdv/ui/sale_chips.h"
#include "features/pdv/ui/sales_history_table.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace pellacorda {
namespace {

QString money(double amount)
{
    return QStringLiteral("R$ ") + toBrazilianMoney(amount);
}

QLabel *textLabel(const QString &text, TextRole role, const QString &objectName = {})
{
    // Made without a parent: the label gets one when the caller puts it in a layout that sits on a
    // widget, so a label left out of a layout would have no owner.
    auto *label = new QLabel(text);
    setTextRole(label, role);
    label->setWordWrap(true);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

QWidget *chipRow(const QList<SaleChip> &chips)
{
    auto *row = new QWidget;
    auto *flow = new FlowLayout(row);
    for (const SaleChip &chip : chips)
        flow->addWidget(makeChipLabel(chip));
    return row;
}

QList<SaleChip> paymentChips(const Sale &sale)
{
    QList<SaleChip> chips;
    for (const SalePayment &payment : sale.payments()) {
        const QString label = paymentMethodLabel(payment.method());
        // From two instalments on, the count goes into the text: 3 instalments read as the label
        // followed by "3x", the separator and the amount, while 1 or 0 leaves the count out. The
        // amount is the payment's value as it stands, not divided by the count.
        const QString text =
            payment.installments() >= 2
                ? QStringLiteral("%1 %2x • R$ %3")
                      .arg(label)
                      .arg(payment.installments())
                      .arg(toBrazilianMoney(payment.value()))
                : QStringLiteral("%1 • R$ %2").arg(label, toBrazilianMoney(payment.value()));
        chips.append({text, markedColor()});
    }
    // A sale without payment lines still gets one chip, with the sale's own method and no amount.
    if (chips.isEmpty())
        chips.append({paymentMethodLabel(sale.paymentMethod()), markedColor()});
    return chips;
}

QWidget *itemRow(const SaleItem &item)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = textLabel(item.productName(), TextRole::bodyMedium);
    name->setStyleSheet(QStringLiteral("font-weight: bold;"));
    texts->addWidget(name);
    texts->addWidget(textLabel(formatProductQuantity(item.quantity()) + QStringLiteral(" x ") +
                                   money(item.unitPrice()),
                               TextRole::bodySmall));
    layout->addLayout(texts, 1);
    // The total is the item's own figure and not the product of the two numbers beside it.
    layout->addWidget(textLabel(money(item.totalPrice()), TextRole::bodyMedium), 0,
                      Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

QWidget *totalsBox(const Sale &sale)
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("sale_details_totals"));
    setThemeRole(box, ThemeRole::card);
    box->setAttribute(Qt::WA_StyledBackground);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(14, 10, 14, 10);
    grid->setVerticalSpacing(4);
    int row = 0;
    // Adds one pair of label and amount and moves on to the next grid row. The counter moves only
    // here, so amounts left out leave no gap: with a surcharge but no discount or change, the rows
    // are Subtotal 0, Acréscimo 1, Valor Total 2 and Valor Pago 3.
    const auto add = [&](const QString &label, double value, bool large = false) {
        auto *name = textLabel(label, large ? TextRole::titleMedium : TextRole::bodyMedium);
        auto *amount =
            textLabel(money(value), large ? TextRole::titleMedium : TextRole::bodyMedium);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (large) {
            for (QLabel *label : {name, amount}) {
                QFont font = label->font();
                font.setBold(true);
                label->setFont(font);
            }
        }
        grid->addWidget(name, row, 0);
        grid->addWidget(amount, row, 1);
        ++row;
    };
    add(QStringLiteral("Subtotal:"), sale.totalAmount());
    if (sale.discountValue() > 0)
        add(QStringLiteral("Desconto:"), sale.discountValue());
    if (sale.surchargeValue() > 0)
        add(QStringLiteral("Acréscimo:"), sale.surchargeValue());
    add(QStringLiteral("Valor Total:"), sale.netTotal(), true);
    add(QStringLiteral("Valor Pago:"), sale.paidAmount());
    if (sale.changeAmount() > 0)
        add(QStringLiteral("Troco:"), sale.changeAmount());
    return box;
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

} // namespace

SaleDetailsDialog::SaleDetailsDialog(SalesHistoryContext context, Sale sale, QWidget *parent)
    : QDialog(parent), m_context(context), m_sale(std::move(sale))
{
    setObjectName(QStringLiteral("sale_details_dialog"));
    setWindowTitle(QStringLiteral("Detalhes da venda"));
    // The dialog opens at its largest size and can only be made smaller, so content that grows on
    // a rebuild has to find its room in the items' scroll area.
    setMaximumSize(600, 680);
    resize(600, 680);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(20, 16, 20, 16);
    // rebuild adds to m_layout, so the layout has to exist before the first call. With this as the
    // receiver, the connection ends with the dialog.
    connect(&m_context.history, &ChangeNotifier::changed, this, &SaleDetailsDialog::rebuild);
    rebuild();
}

QCoro::Task<> SaleDetailsDialog::show(QWidget *context, SalesHistoryContext history, Sale sale)
{
    QPointer<SaleDetailsDialog> dialog = new SaleDetailsDialog(history, std::move(sale), context);
    showClosingOnOutsideClick(dialog);
    // Deleted only once the awaited signal came: deleted on close, it would take the signal's
    // delivery with it and this would never end.
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog belongs to its parent, which may destroy it first; the guarded pointer is null
    // then and there is nothing left to delete.
    if (dialog)
        dialog->deleteLater();
}

Sale SaleDetailsDialog::shownSale() const
{
    // m_sale is the copy from the opening and is not updated afterwards. It supplies the id for
    // the lookup and is the fallback when the history does not list the sale.
    return m_context.history.listedSale(m_sale.id()).value_or(m_sale);
}

void SaleDetailsDialog::rebuild()
{
    // Not deleted at once: a rebuild can be set off by a change that one of the old content's own
    // buttons caused, with that button's click handler still running. The first call finds
    // m_content null.
    if (m_content)
        m_content->deleteLater();
    m_content = new QWidget;
    m_layout->addWidget(m_content);
    const Sale sale = shownSale();
    const SalesHistoryProvider &history = m_context.history;
    const ThemeData &theme = ApplicationTheme::current();
    const bool cancelled = sale.saleStatus() == SaleState::cancelled;
    const std::optional<NfceRecord> nfce = history.nfceFor(sale.id());
    const bool nfceAuthorized = nfce && nfce->status() == NfceStatus::authorized;
    // Only an authorized NFC-e can be out of its window; without one, or with one in another
    // status, this is false and does not hold back the cancel button. The verdict is as of this
    // rebuild, by the history's clock.
    const bool outOfWindow = nfceAuthorized && !nfce->canCancelAt(history.now());

    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(appIcon(QStringLiteral("receipt"), theme.colors.primary).pixmap(32, 32));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        textLabel(QStringLiteral("Venda ") + formatarNumeroVenda(sale.receiptNumber(), sale.id()),
                  TextRole::titleLarge, QStringLiteral("sale_details_id")));
    titles->addWidget(textLabel(saleDateTimeText(sale.createdAt()) +
                                    QStringLiteral(" • Operador: ") + sale.operatorName(),
                                TextRole::bodySmall));
    header->addLayout(titles, 1);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("sale_details_close"));
    close->setIcon(appIcon(QStringLiteral("close"), theme.textMain));
    close->setToolTip(QStringLiteral("Fechar"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    if (sale.discountAuthorizedByName()) {
        column->addWidget(textLabel(QStringLiteral("Desconto autorizado por: ") +
                                        *sale.discountAuthorizedByName(),
                                    TextRole::bodySmall));
    }
    // A cancelled sale without a recorded reason shows neither the audit lines nor the button for
    // its cancellation receipt.
    if (cancelled && sale.cancelReason()) {
        const QString by =
            sale.canceledByName() ? *sale.canceledByName() : sale.canceledBy().value_or(QString());
        column->addWidget(textLabel(QStringLiteral("Cancelamento autorizado por: ") + by,
                                    TextRole::bodySmall, QStringLiteral("sale_cancelled_by")));
        column->addWidget(textLabel(QStringLiteral("Motivo: ") + *sale.cancelReason(),
                                    TextRole::bodySmall, QStringLiteral("sale_cancel_reason")));
        auto *again = new QPushButton(appIcon(QStringLiteral("print"), theme.colors.primary),
                                      QStringLiteral("Reimprimir cancelamento"));
        again->setObjectName(QStringLiteral("reprint_cancellation_button"));
        setButtonKind(again, ButtonKind::outlined);
        again->setEnabled(!history.isReprinting());
        connect(again, &QPushButton::clicked, this, [this] { runDetached(reprintCancellation()); });
        column->addWidget(again, 0, Qt::AlignLeft);
    }

    column->addWidget(chipRow(saleStateChips(sale, QStringLiteral("Pendente de Sync"))));
    column->addWidget(chipRow(paymentChips(sale)));
    column->addWidget(divider());
    column->addWidget(textLabel(QStringLiteral("Cliente: ") + sale.customerDisplayName(),
                                TextRole::bodyMedium, QStringLiteral("sale_customer_name")));
    // A document or phone made only of spaces counts as absent, though a value that is shown is
    // shown untrimmed.
    if (sale.customerDocument() && !sale.customerDocument()->trimmed().isEmpty()) {
        column->addWidget(textLabel(QStringLiteral("CPF/CNPJ: ") + *sale.customerDocument(),
                                    TextRole::bodySmall, QStringLiteral("sale_customer_document")));
    }
    if (sale.customerPhone() && !sale.customerPhone()->trimmed().isEmpty()) {
        column->addWidget(textLabel(QStringLiteral("Telefone: ") + *sale.customerPhone(),
                                    TextRole::bodySmall, QStringLiteral("sale_customer_phone")));
    }

    if (nfce)
        column->addWidget(nfceSection(*nfce, outOfWindow));

    column->addWidget(textLabel(QStringLiteral("Itens da Venda (%1)").arg(sale.items().size()),
                                TextRole::titleSmall));
    // The items take the height the other sections leave, through the stretch of 1 given below, so
    // a long sale scrolls here while the totals and the actions stay in view.
    auto *items = new QScrollArea;
    items->setObjectName(QStringLiteral("sale_details_items_list"));
    items->setWidgetResizable(true);
    items->setFrameShape(QFrame::NoFrame);
    auto *lines = new QWidget;
    auto *lineColumn = new QVBoxLayout(lines);
    lineColumn->setContentsMargins(0, 0, 8, 0);
    lineColumn->setSpacing(0);
    for (const SaleItem &item : sale.items())
        lineColumn->addWidget(itemRow(item));
    lineColumn->addStretch();
    items->setWidget(lines);
    column->addWidget(items, 1);
    column->addWidget(totalsBox(sale));

    auto *actions = new QWidget;
    auto *flow = new FlowLayout(actions, Qt::AlignRight);
    // The button exists only if the sale has a production order; whether it is enabled is worked
    // out again on each rebuild.
    if (const std::optional<ProductionOrder> ticket = history.productionOrderFor(sale.id())) {
        auto *reprintTicket = new QPushButton(QStringLiteral("Reimprimir Comanda"));
        reprintTicket->setObjectName(QStringLiteral("reprint_production_order_details"));
        setButtonKind(reprintTicket, ButtonKind::outlined);
        reprintTicket->setEnabled(!productionReprintBlocked(history, sale, *ticket));
        // The lambda keeps its own copy of the sale, since the local one ends with this method.
        connect(reprintTicket, &QPushButton::clicked, this, [this, sale] {
            runDetached(reprintProductionOrder(this, m_context.history, sale));
        });
        flow->addWidget(reprintTicket);
    }
    if (!cancelled) {
        // Three cases: an authorized NFC-e past its window gives a disabled button that says why,
        // one within it names both cancellations, and the rest, with no NFC-e or one in another
        // status, name the sale alone.
        auto *cancelButton =
            new QPushButton(outOfWindow      ? QStringLiteral("NFC-e fora do prazo")
                            : nfceAuthorized ? QStringLiteral("Cancelar NFC-e / Venda")
                                             : QStringLiteral("Cancelar Venda"));
        cancelButton->setObjectName(QStringLiteral("cancel_sale_button"));
        styleAsCancelling(cancelButton);
        // A running NFC-e operation or cancellation disables the button, which keeps a second
        // cancellation from being started here. It is enabled again by a rebuild that finds both
        // finished.
        cancelButton->setEnabled(!outOfWindow && !history.isNfceBusy() && !history.isCancelling());
        connect(cancelButton, &QPushButton::clicked, this, [this] { runDetached(cancel()); });
        flow->addWidget(cancelButton);
    }
    auto *reprint = new QPushButton(QStringLiteral("Reimprimir"));
    reprint->setObjectName(QStringLiteral("reprint_sale_details"));
    setButtonKind(reprint, ButtonKind::outlined);
    reprint->setEnabled(!history.isReprinting());
    connect(reprint, &QPushButton::clicked, this,
            [this, id = sale.id()] { runDetached(reprintSale(this, m_context, id)); });
    flow->addWidget(reprint);
    auto *done = new QPushButton(QStringLiteral("Fechar"));
    done->setObjectName(QStringLiteral("sale_details_done"));
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    flow->addWidget(done);
    column->addWidget(actions);
}

QWidget *SaleDetailsDialog::nfceSection(const NfceRecord &record, bool outOfWindow)
{
    const bool cancelled = record.status() == NfceStatus::cancelled;
    const QColor hue = cancelled ? SaleColors::cancelled : QColor::fromRgba(0xFF0D6EFD);
    auto *section = new QFrame;
    section->setObjectName(QStringLiteral("sale_details_nfce_section"));
    section->setAttribute(Qt::WA_StyledBackground);
    // The selector names this frame, so the border and background do not spread to the labels
    // inside, which are frames too. Each of %1, %2 and %3 stands twice, and arg fills both places.
    section->setStyleSheet(QStringLiteral("#sale_details_nfce_section { background: rgba(%1, %2, "
                                          "%3, 22); border: 1px solid rgba(%1, %2, %3, 90); "
                                          "border-radius: 8px; }")
                               .arg(hue.red())
                               .arg(hue.green())
                               .arg(hue.blue()));
    auto *lines = new QVBoxLayout(section);
    lines->setContentsMargins(12, 10, 12, 10);
    lines->setSpacing(6);

    auto *title = new QHBoxLayout;
    auto *mark = new QLabel;
    mark->setPixmap(appIcon(QStringLiteral("check_circle"), markedColor()).pixmap(20, 20));
    title->addWidget(mark);
    auto *number = new ElidedLabel;
    number->setObjectName(QStringLiteral("sale_details_nfce_number"));
    number->setFullText(QStringLiteral("NFC-e ") + record.formattedNumber());
    setTextRole(number, TextRole::titleSmall);
    title->addWidget(number, 1);
    title->addWidget(makeChipLabel({QStringLiteral("NFC-e ") + record.statusLabel(),
                                    cancelled ? SaleColors::cancelled : SaleColors::confirmed}));
    lines->addLayout(title);

    auto *keyRow = new QHBoxLayout;
    keyRow->addWidget(textLabel(QStringLiteral("Chave:"), TextRole::bodySmall), 0, Qt::AlignTop);
    auto *key =
        textLabel(record.accessKey(), TextRole::bodySmall, QStringLiteral("sale_details_nfce_key"));
    key->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    key->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    keyRow->addWidget(key, 1);
    auto *copy = new QToolButton;
    copy->setObjectName(QStringLiteral("copy_nfce_key_button"));
    copy->setIcon(appIcon(QStringLiteral("copy"), ApplicationTheme::current().colors.primary));
    copy->setToolTip(QStringLiteral("Copiar chave de acesso"));
    copy->setAutoRaise(true);
    // The key is captured by value because record refers to a local of rebuild, gone by the time
    // of a click.
    connect(copy, &QToolButton::clicked, this, [this, accessKey = record.accessKey()] {
        QGuiApplication::clipboard()->setText(accessKey);
        showSnackBar(this, QStringLiteral("Chave da NFC-e copiada."), {.durationMs = 4000});
    });
    keyRow->addWidget(copy, 0, Qt::AlignTop);
    lines->addLayout(keyRow);

    // The 30 minutes are only wording here; the limit applied is the one in canCancelAt, so the
    // two have to be changed together. This notice and the justification below do not appear
    // together, as outOfWindow is true only for an authorized record.
    if (outOfWindow) {
        auto *notice =
            textLabel(QStringLiteral("NFC-e fora do prazo legal de cancelamento (30 minutos)."),
                      TextRole::bodySmall, QStringLiteral("nfce_cancel_expired_notice"));
        notice->setStyleSheet(QStringLiteral("color: #FD7E14;"));
        lines->addWidget(notice);
    }
    if (cancelled && record.cancelJustification()) {
        auto *reason =
            textLabel(QStringLiteral("Justificativa fiscal: ") + *record.cancelJustification(),
                      TextRole::bodySmall, QStringLiteral("nfce_cancel_justification"));
        reason->setStyleSheet(QStringLiteral("color: #DC3545;"));
        lines->addWidget(reason);
    }

    auto *files = new QHBoxLayout;
    // Read once: the buttons take their state as the section is built, and are made anew when the
    // history reports a change.
    const bool busy = m_context.history.isNfceBusy();
    // Compact, so the section leaves the lines their room in the dialog's height.
    const QColor primary = ApplicationTheme::current().colors.primary;
    const QString fileLook = QStringLiteral("QToolButton { color: %1; border: 1px solid %1; "
                                            "border-radius: 6px; padding: 3px 10px; "
                                            "font-weight: bold; }"
                                            "QToolButton:disabled { color: #9E9E9E; "
                                            "border-color: #BDBDBD; }")
                                 .arg(primary.name());
    // Called only within this method, so capturing its locals by reference holds; the click
    // handler outlives it and so takes danfe by value. The flag picks the file: true for the
    // DANFE, false for the XML.
    const auto fileButton = [&](const QString &icon, const QString &text, const QString &key,
                                bool danfe) {
        auto *button = new QToolButton;
        button->setObjectName(key);
        button->setIcon(appIcon(icon, primary));
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setStyleSheet(fileLook);
        button->setEnabled(!busy);
        connect(button, &QToolButton::clicked, this,
                [this, danfe] { runDetached(downloadNfce(danfe)); });
        files->addWidget(button);
    };
    fileButton(QStringLiteral("pdf"), QStringLiteral("DANFE (PDF)"),
               QStringLiteral("download_nfce_pdf_button"), true);
    fileButton(QStringLiteral("download"), QStringLiteral("XML"),
               QStringLiteral("download_nfce_xml_button"), false);
    files->addStretch(1);
    lines->addLayout(files);
    return section;
}

QCoro::Task<> SaleDetailsDialog::downloadNfce(bool danfe)
{
    // The dialog can be closed and destroyed while a download runs. After the wait self is checked
    // first, and a null one ends the task without touching a member.
    QPointer<SaleDetailsDialog> self(this);
    SalesHistoryProvider &history = m_context.history;
    // An exception leaves outcome empty and puts its text in failure. The snack bar comes after
    // the try block, so success and failure share the one check of self.
    std::optional<QString> outcome;
    QString failure;
    try {
        if (danfe)
            outcome = co_await history.downloadNfceDanfe(m_sale.id());
        else
            outcome = co_await history.downloadNfceXml(m_sale.id());
    } catch (const std::exception &error) {
        failure = displayTextOf(error);
    }
    if (!self)
        co_return;
    if (outcome)
        showSnackBar(this, *outcome, {.selectable = true});
    else
        showSnackBar(this, failure, {.kind = SnackBarKind::failure});
}

// Turns an error of the prompt into none, so callers have one case to handle: no authorization
// means stop. The error's text is shown here, and only if the dialog still exists.
QCoro::Task<std::optional<OperationAuthorization>> SaleDetailsDialog::askConsent(bool requireReason)
{
    QPointer<SaleDetailsDialog> self(this);
    try {
        co_return co_await m_context.consent.requestConsent(this, AuthorizationAction::cancelSale,
                                                            m_sale.id(), requireReason);
    } catch (const std::exception &failure) {
        if (self)
            showSnackBar(this, displayTextOf(failure), {.kind = SnackBarKind::failure});
    }
    co_return std::nullopt;
}

// Runs in a fixed order: the fiscal justification, then the administrator's consent, then the
// cancellation. Giving up at either question ends it with nothing cancelled. self is checked after
// each wait, because the dialog may be destroyed meanwhile.
QCoro::Task<> SaleDetailsDialog::cancelNfce(NfceRecord record)
{
    QPointer<SaleDetailsDialog> self(this);
    SalesHistoryProvider &history = m_context.history;
    const QString saleId = m_sale.id();
    // The prompt gets the history's clock as a function rather than a fixed time, so it can ask
    // for the time again while it is open.
    const std::optional<QString> justification = co_await CancelNfceDialog::ask(
        this, std::move(record), [&history] { return history.now(); });
    if (!justification || !self)
        co_return;
    // No reason is required with the consent, as the justification already given is what goes to
    // the cancellation.
    const std::optional<OperationAuthorization> consent = co_await askConsent(false);
    if (!self || !consent)
        co_return;
    const bool cancelled = co_await history.cancelNfceSale(saleId, consent, *justification);
    if (!self)
        co_return;
    if (cancelled) {
        showSnackBar(
            this,
            history.nfceMessage().value_or(QStringLiteral("NFC-e e venda canceladas com sucesso.")),
            {.kind = SnackBarKind::success});
    } else {
        // The NFC-e error comes first, then the history's general one, then the fixed text.
        showSnackBar(this,
                     history.nfceError().value_or(history.error().value_or(
                         QStringLiteral("Não foi possível cancelar a NFC-e."))),
                     {.kind = SnackBarKind::failure});
    }
}

// Chooses the path at the click, from the record as it is now and not as it was when the button
// was made. An authorized NFC-e goes through cancelNfce, which cancels it together with the sale;
// otherwise the sale is cancelled alone, and the consent then has to bring a reason.
QCoro::Task<> SaleDetailsDialog::cancel()
{
    const std::optional<NfceRecord> nfce = m_context.history.nfceFor(m_sale.id());
    if (nfce && nfce->status() == NfceStatus::authorized) {
        co_await cancelNfce(*nfce);
        co_return;
    }
    QPointer<SaleDetailsDialog> self(this);
    SalesHistoryProvider &history = m_context.history;
    const QString saleId = m_sale.id();
    const std::optional<OperationAuthorization> consent = co_await askConsent(true);
    if (!self || !consent)
        co_return;
    // The reason given with the consent goes on as the cancellation's reason; reading it relies on
    // the check above, which ends the task when there is no consent.
    const bool cancelled = co_await history.cancelSale(saleId, consent, consent->reason);
    if (!self)
        co_return;
    if (cancelled) {
        showSnackBar(this,
                     history.cancellationReceiptMessage().value_or(
                         QStringLiteral("Venda cancelada com sucesso.")),
                     {.kind = SnackBarKind::success});
    } else {
        showSnackBar(this, history.error().value_or(QStringLiteral("Não foi possível cancelar.")),
                     {.kind = SnackBarKind::failure});
    }
}

QCoro::Task<> SaleDetailsDialog::reprintCancellation()
{
    QPointer<SaleDetailsDialog> self(this);
    std::optional<QString> outcome;
    // A thrown error and an empty result are treated alike: outcome stays empty and the fixed
    // failure text is shown, without the error's own.
    try {
        outcome = co_await m_context.history.retryCancellationReceipt(m_sale.id());
    } catch (...) {
    }
    if (!self)
        co_return;
    if (outcome)
        showSnackBar(this, *outcome);
    else
        showSnackBar(this, QStringLiteral("Não foi possível reimprimir o cancelamento."),
                     {.kind = SnackBarKind::failure, .durationMs = 4000});
}

} // namespace pellacorda

/*
 * Holds the cart of the point of sale and turns it into a stored sale. Cart edits pass
 * requireEditableCart(), keep the discount within the total and notify listeners. checkout() runs
 * in a fixed order: check the input, build the sale, issue the NFC-e if asked for, save, and only
 * then clear the cart, open the DANFE or print the receipt, and send the production order.
 * Failures up to the save are thrown and leave the cart as it was; failures of the later output
 * steps become warning texts, because the sale already exists. Two flags, m_checkoutInProgress and
 * m_processing, lock the cart during all of this.
 */
#include "features/pdv/application/pdv_provider.h"

#include "core/domain/errors.h"
#include "core/formatters/brazilian_document.h"
#include "core/logging/app_logger.h"
#include "core/utils/money.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/domain/operator_failure.h"
#include "features/issuer/domain/issuer_repository.h"
#include "features/pdv/application/production_order_service.h"
#include "features/pdv/domain/nfce_error.h"
#include "features/pdv/domain/receipt_printer.h"
#include "features/pdv/domain/sale_invoicing.h"
#include "features/pdv/domain/sale_repository.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace pellacorda {
namespace {

constexpr qsizetype productionNotesLimit = 500;

const QString receiptFailure =
    QStringLiteral("Venda salva. Não foi possível gerar ou enviar o comprovante.");

QString newId()
{
    // One id is made per sale and one per sale line, in buildSale().
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The kitchen notes trimmed; none when blank.
std::optional<QString> productionText(const std::optional<QString> &notes)
{
    const QString trimmed = notes.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The limit applies to the trimmed text, so surrounding blanks do not count: 500 characters
    // pass, 501 throw. buildSale() calls this before any NFC-e is issued, so notes that are too
    // long cannot leave an invoice without a sale.
    if (trimmed.size() > productionNotesLimit)
        throw ArgumentError(QStringLiteral("Dados de produção excedem o limite de %1 caracteres.")
                                .arg(productionNotesLimit));
    return trimmed;
}

// Where the receipt went when it was not printed.
std::optional<QString> pdfNotice(const ReceiptOutputInfo &output)
{
    // No path means that no PDF was written, so there is nothing to tell. Otherwise the text reads
    // like "PDF salvo em: /tmp/venda.pdf", with a longer opening when the file could not be
    // opened.
    const std::optional<QString> path = output.lastPdfPath();
    if (!path)
        return std::nullopt;
    return (output.lastPdfOpenFailed()
                ? QStringLiteral("PDF salvo, mas não foi possível abrir automaticamente")
                : QStringLiteral("PDF salvo")) +
           QStringLiteral(" em: ") + *path;
}

} // namespace

PdvProvider::PdvProvider(PdvCollaborators collaborators, Clock clock, QObject *parent)
    : ChangeNotifier(parent), m_with(collaborators), m_clock(std::move(clock))
{
}

double PdvProvider::totalAmount() const
{
    // Rounds once, after adding up the lines, so that binary fractions left by the sum do not
    // reach the comparisons with the discount.
    double total = 0;
    for (const CartItem &item : m_items)
        total += item.totalPrice();
    return round2(total);
}

double PdvProvider::cartNetTotal() const
{
    // Surcharges are not part of this figure; they come in with the checkout input and are added
    // in checkSale().
    return round2(totalAmount() - m_cartDiscount);
}

double PdvProvider::totalItemCount() const
{
    // Adds quantities, not lines, and they may be fractional: 1.5 of one product and 2 of another
    // give 3.5.
    double count = 0;
    for (const CartItem &item : m_items)
        count += item.quantity();
    return count;
}

void PdvProvider::requireEditableCart() const
{
    // The checkout suspends while the invoice is issued and clears the cart after the save. An
    // item added in between would be missing from the sale and then lost, so edits are refused
    // while either flag is up.
    if (m_processing || m_checkoutInProgress)
        throw StateError(QStringLiteral("Aguarde a venda em processamento."));
}

void PdvProvider::clampCartDiscount()
{
    // Run after edits that can lower the total. With a discount of 30, a cart cut from 100 to 20
    // keeps a discount of 20, so the net total cannot go below zero.
    m_cartDiscount = std::min(m_cartDiscount, totalAmount());
}

qsizetype PdvProvider::indexOf(const QString &productId) const
{
    const auto line = std::find_if(m_items.cbegin(), m_items.cend(), [&](const CartItem &item) {
        return item.product().id() == productId;
    });
    // Returns -1 when the product is not in the cart; callers test for that before indexing.
    return line == m_items.cend() ? -1 : line - m_items.cbegin();
}

void PdvProvider::addItem(const Product &product)
{
    requireEditableCart();
    const qsizetype index = indexOf(product.id());
    // A product has at most one line: adding it again raises the quantity by 1. The other methods
    // rely on this when they look a line up by product id alone.
    if (index >= 0)
        m_items[index] = m_items[index].copyWith(m_items[index].quantity() + 1);
    else
        m_items.append(CartItem(product));
    notifyListeners();
}

void PdvProvider::removeItem(const QString &productId)
{
    requireEditableCart();
    m_items.removeIf([&](const CartItem &item) { return item.product().id() == productId; });
    clampCartDiscount();
    notifyListeners();
}

void PdvProvider::updateQuantity(const QString &productId, double quantity)
{
    requireEditableCart();
    const qsizetype index = indexOf(productId);
    if (index < 0)
        return;
    // A quantity of zero or less removes the line instead of keeping an empty one.
    if (quantity <= 0)
        m_items.removeAt(index);
    else
        m_items[index] = m_items[index].copyWith(quantity);
    clampCartDiscount();
    notifyListeners();
}

void PdvProvider::updateUnitPrice(const QString &productId, double price)
{
    requireEditableCart();
    const qsizetype index = indexOf(productId);
    // Written so that not-a-number changes nothing either.
    if (!(price > 0) || index < 0)
        return;
    m_items[index] = m_items[index].copyWith(std::nullopt, price);
    clampCartDiscount();
    notifyListeners();
}

void PdvProvider::clearCart()
{
    requireEditableCart();
    m_items.clear();
    m_cartDiscount = 0;
    // The authorization was given for the contents just dropped, so it goes with them.
    m_discountAuthorization.reset();
    notifyListeners();
}

QString PdvProvider::discountTarget(double discount) const
{
    // Describes exactly what an administrator consents to: the discount in cents and each line's
    // product, quantity and unit price. A discount of 5.00 on two units of "p1" at 10.00 gives
    // {"discountCents":500,"items":[["p1",2.0,10.0]]}. Authorizations are matched against this
    // text, so a changed quantity, price, line order or amount makes an earlier consent stop
    // matching.
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const CartItem &item : m_items)
        items.push_back(nlohmann::ordered_json::array(
            {item.product().id().toStdString(), item.quantity(), item.unitPrice()}));
    const nlohmann::ordered_json target = {{"discountCents", toCents(discount)},
                                           {"items", std::move(items)}};
    return QString::fromStdString(target.dump());
}

void PdvProvider::setCartDiscount(double discount)
{
    requireEditableCart();
    // Someone who may not administer needs a stored authorization for this very discount on this
    // very cart. Removing or lowering a discount to zero needs none.
    if (discount > 0 && !m_with.operatorSession.canAdminister() &&
        (!m_discountAuthorization ||
         m_discountAuthorization->operationId != discountTarget(discount)))
        throw OperatorFailure(QStringLiteral("Desconto exige autorização do administrador."));
    // Not-a-number is not greater than zero and so gets past the authorization test above; it is
    // refused here.
    if (!std::isfinite(discount) || discount < 0 || discount > totalAmount())
        throw ArgumentError(discountRangeText);
    // Rounded before the comparison, so a value that differs from the current discount by less
    // than a cent's rounding does not notify listeners.
    const double rounded = round2(discount);
    if (rounded == m_cartDiscount)
        return;
    m_cartDiscount = rounded;
    notifyListeners();
}

void PdvProvider::applyCartDiscount(double discount,
                                    std::optional<OperationAuthorization> authorization)
{
    m_with.operatorSession.requirePermission(OperatorPermission::operate);
    // Validated into a local first: if validation throws, the stored authorization and the
    // discount both stay as they were. A zero discount leaves it empty, which drops the stored
    // one.
    std::optional<OperationAuthorization> validated;
    if (discount > 0)
        validated = m_with.operatorSession.validateAuthorization(
            AuthorizationAction::discount, discountTarget(discount),
            authorization ? authorization : m_discountAuthorization);
    // Must be stored before setCartDiscount(), which compares m_discountAuthorization with the
    // target and would otherwise refuse an operator who is not an administrator.
    m_discountAuthorization = std::move(validated);
    setCartDiscount(discount);
}

PdvProvider::CheckedSale PdvProvider::checkSale(const CheckoutInput &input)
{
    // Changes no state of the provider, so a refusal here needs nothing undone but the flag raised
    // by checkout().
    if (m_items.isEmpty())
        throw StateError(QStringLiteral("ERROR_PDV_CART_EMPTY"));
    if (!m_with.issuers.getActiveIssuer())
        throw StateError(
            QStringLiteral("Cadastre sua empresa (filial) antes de registrar vendas no PDV."));
    CheckedSale checked;
    checked.total = totalAmount();
    // The discount sold is the one in the input, not m_cartDiscount, so its range is checked again
    // against the current total.
    if (!std::isfinite(input.discount) || input.discount < 0 || input.discount > checked.total)
        throw ArgumentError(QStringLiteral("Desconto inválido para o pedido."));
    if (const std::optional<QString> refusal =
            BrazilianDocument::validationMessage(input.customerDocument.value_or(QString())))
        throw ArgumentError(*refusal);
    m_with.operatorSession.requirePermission(OperatorPermission::operate);
    // Who is signed in operates: the permission above guarantees an acting operator.
    const std::optional<OperatorIdentity> actor = m_with.operatorSession.actor();
    if (!actor)
        throw OperatorFailure(QStringLiteral("Faça login para continuar."));
    checked.actor = *actor;
    // Validated again at checkout because the cart may have changed since the discount was
    // applied; the target is computed from the present lines.
    if (input.discount > 0)
        checked.authorization = m_with.operatorSession.validateAuthorization(
            AuthorizationAction::discount, discountTarget(input.discount), m_discountAuthorization);
    if (!std::isfinite(input.surcharge) || input.surcharge < 0)
        throw ArgumentError(QStringLiteral("Acréscimo inválido."));
    // Example: total 100, discount 10 and surcharge 5 give a net of 95. Paying 100 with some cash
    // among the payments gives 5 change; paying 100 by other methods alone gives 0.
    const double net = round2(std::max(0.0, checked.total - input.discount + input.surcharge));
    const bool paysCash =
        std::any_of(input.payments.cbegin(), input.payments.cend(), [](const SalePayment &payment) {
            return payment.method() == PaymentMethod::cash;
        });
    for (const SalePayment &payment : input.payments)
        checked.paid += payment.value();
    checked.change = paysCash ? round2(std::max(0.0, checked.paid - net)) : 0;
    return checked;
}

Sale PdvProvider::buildSale(const CheckoutInput &input, const CheckedSale &checked) const
{
    // The lines and the payments must carry the sale's own id, so it is made first; the payments
    // arrive without belonging to this sale and are copied with it.
    const QString saleId = newId();
    QList<SaleItem> lines;
    for (const CartItem &item : m_items)
        lines.append(SaleItem({.id = newId(),
                               .saleId = saleId,
                               .productId = item.product().id(),
                               .productName = item.product().name(),
                               .unitPrice = item.unitPrice(),
                               .quantity = item.quantity(),
                               .totalPrice = item.totalPrice()}));
    QList<SalePayment> payments;
    for (const SalePayment &payment : input.payments)
        payments.append(payment.copyWith(saleId));
    // Present only when checkSale() validated an authorization, that is for a discount above zero;
    // otherwise the three authorizer fields stay empty.
    const std::optional<OperationAuthorization> &consent = checked.authorization;
    // The sale starts as pendingSync; emitNfce() makes a synced copy when an invoice is issued.
    // The creation time is cut down to whole microseconds, and the document is stored in
    // normalized form.
    return Sale({
        .id = saleId,
        .operatorId = checked.actor.userId,
        .operatorName = checked.actor.userName,
        .userId = input.userId,
        .discountAuthorizedBy = consent ? std::optional(consent->authorizerId) : std::nullopt,
        .discountAuthorizedByName = consent ? std::optional(consent->authorizerName) : std::nullopt,
        .discountAuthorizedAt = consent ? std::optional(consent->issuedAt) : std::nullopt,
        .items = lines,
        .totalAmount = checked.total,
        .discountValue = input.discount,
        .surchargeValue = input.surcharge,
        .payments = payments,
        .paidAmount = checked.paid,
        .changeAmount = checked.change,
        .customerId = input.customerId,
        .customerName = input.customerName,
        .customerDocument = input.customerDocument ? std::optional(BrazilianDocument::normalize(
                                                         *input.customerDocument))
                                                   : std::nullopt,
        .customerPhone = input.customerPhone,
        .branchOwnerId = input.branchOwnerId,
        .status = SaleStatus::pendingSync,
        .createdAt = std::chrono::floor<std::chrono::microseconds>(m_clock()),
        .productionNotes = productionText(input.notes),
        .origin = input.origin,
        .appId = input.appId,
        .appName = input.appName,
        .appPaid = input.appPaid,
    });
}

QCoro::Task<Sale> PdvProvider::checkout(CheckoutInput input)
{
    // Tested before anything is touched, so a second call fails without disturbing the flags or
    // messages of the running one.
    if (m_checkoutInProgress)
        throw StateError(QStringLiteral("Uma venda já está em processamento."));
    m_checkoutInProgress = true;
    // Results of the previous sale are cleared at the start, so that messages seen after this
    // checkout belong to it.
    m_lastNfceRecord.reset();
    m_productionOrderWarning.reset();
    m_productionOrderNotice.reset();
    m_nfceEmissionWarning.reset();
    m_nfceEmissionNotice.reset();
    notifyListeners();

    std::optional<CheckedSale> checked;
    try {
        checked = checkSale(input);
    } catch (...) {
        // m_processing is not up yet at this point, so only this flag has to come down;
        // endCheckout() is for the later failures.
        m_checkoutInProgress = false;
        notifyListeners();
        throw;
    }

    m_processing = true;
    notifyListeners();
    std::optional<Sale> sale;
    std::optional<NfceRecord> record;
    try {
        sale = buildSale(input, *checked);
        if (input.emitNfce) {
            // The sale is replaced by the copy that was sent with the invoice, so what is saved
            // has the same id and the synced status.
            auto [synced, authorized] = co_await emitNfce(input, *sale);
            sale = std::move(synced);
            record = std::move(authorized);
        }
        saveSale(*sale, record);
    } catch (...) {
        // The cart, its discount and the authorization are still untouched here, so the operator
        // can correct the cause and try again.
        endCheckout();
        throw;
    }
    // Committed: from here on every step reports in its own text and the sale is returned.
    m_lastNfceRecord = record;
    co_await runAfterSaleSteps(*sale, checked->authorization, std::move(input), record);
    endCheckout();
    co_return *sale;
}

QCoro::Task<std::pair<Sale, NfceRecord>> PdvProvider::emitNfce(const CheckoutInput &input,
                                                               Sale sale)
{
    // Both refusals come before any request is made. The null check also covers the later uses of
    // m_with.nfce: saveSale() and openDanfe() reach it only with a record, and a record comes only
    // from here.
    if (input.baseUrl.value_or(QString()).trimmed().isEmpty())
        throw NfceException(NfceErrorCode::validation,
                            QStringLiteral("Servidor do Pellacorda não configurado. Conecte-se à "
                                           "nuvem para emitir NFC-e."));
    if (!m_with.nfce)
        throw NfceException(NfceErrorCode::validation,
                            QStringLiteral("Emissão de NFC-e indisponível neste computador."));
    // The backend stores the sale with its NFC-e, so it is stored here as synced.
    Sale synced = sale.copyWith({.status = SaleStatus::synced});
    // Everything the save checks (the open till, stock, operators) is checked before the invoice
    // exists: an authorised NFC-e without its sale must be cancelled by hand.
    m_with.sales.validateSaleForSave(synced);
    QString token = input.accessToken.value_or(QString());
    NfceRecord record = co_await m_with.nfce->emitForSale(std::move(token), *input.baseUrl,
                                                          input.branchOwnerId, synced);
    co_return std::pair{std::move(synced), std::move(record)};
}

void PdvProvider::saveSale(const Sale &sale, const std::optional<NfceRecord> &record)
{
    // Without an invoice a failed save needs no extra message; the exception goes straight to
    // checkout().
    if (!record) {
        m_with.sales.saveSaleWithOpenCash(sale);
        return;
    }
    try {
        // The invoice record is persisted through the callback handed to the save, rather than in
        // a separate step after it.
        m_with.sales.saveSaleWithOpenCash(sale,
                                          [this, &record] { m_with.nfce->persistRecord(*record); });
    } catch (const std::exception &failure) {
        // Errors of this application bring their own message; for others the text of what() is
        // used.
        const auto *known = dynamic_cast<const PellacordaError *>(&failure);
        const QString reason =
            (known ? known->message() : QString::fromUtf8(failure.what())).trimmed();
        AppLogger::instance().error(
            QStringLiteral("NFCE"),
            QStringLiteral("NFC-e #%1 (série %2, chave %3) autorizada, mas a venda %4 não foi "
                           "salva.")
                .arg(record->number())
                .arg(record->series(), record->accessKey(), sale.id()),
            reason);
        // The reason is a sentence of its own, whether or not it brings its full stop.
        const QString sentence = reason.endsWith(u'.') ? reason : reason + u'.';
        // The warning outlives the exception: endCheckout() does not clear it, only the next
        // checkout() does. It carries number, series and access key, because the operator needs
        // them to find the invoice to cancel.
        m_nfceEmissionWarning =
            QStringLiteral("NFC-e #%1 (série %2, chave %3) foi autorizada, mas a venda não foi "
                           "salva: %4 Cancele esta NFC-e no Pellacorda Web em até 30 minutos.")
                .arg(record->number())
                .arg(record->series(), record->accessKey(), sentence);
        throw;
    }
}

QCoro::Task<> PdvProvider::runAfterSaleSteps(Sale sale,
                                             std::optional<OperationAuthorization> consent,
                                             CheckoutInput input,
                                             std::optional<NfceRecord> record)
{
    // Consumed only once the sale is saved, so a checkout that failed earlier has not used up the
    // consent.
    if (consent)
        m_with.operatorSession.consumeAuthorization(*consent);
    m_discountAuthorization.reset();

    m_cashSyncWarning.reset();
    if (m_onSaleCompleted) {
        // The callback is optional, and its failure must not stop the receipt: it only leaves a
        // warning.
        try {
            co_await m_onSaleCompleted();
        } catch (...) {
            m_cashSyncWarning =
                QStringLiteral("Venda registrada, mas não foi possível atualizar a tela do caixa.");
        }
    }

    m_lastSale = sale;
    // Cleared directly and not through clearCart(), which would throw because the checkout flags
    // are still up. They stay up until the output below is done, so the cart is shown empty but
    // cannot be filled yet.
    m_items.clear();
    m_cartDiscount = 0;
    m_receiptError.reset();
    m_receiptNotice.reset();
    // The sale is stored: the screen shows the empty cart now, not once the printer is done.
    notifyListeners();

    // A sale with an NFC-e gets its DANFE instead of the plain receipt.
    if (record)
        co_await openDanfe(input, *record);
    else
        co_await printReceipt(sale);
    const QString saleId = sale.id();
    co_await sendProductionOrder(saleId);
}

QCoro::Task<> PdvProvider::openDanfe(const CheckoutInput &input, NfceRecord record)
{
    std::optional<NfceDownloadResult> danfe;
    try {
        QString token = input.accessToken.value_or(QString());
        QString baseUrl = input.baseUrl.value_or(QString());
        danfe = co_await m_with.nfce->downloadAndOpenDanfe(std::move(token), std::move(baseUrl),
                                                           input.branchOwnerId, record);
    } catch (...) {
        // The invoice is valid even without its PDF, so this is a warning. m_lastNfceRecord keeps
        // the record that checkout() set.
        m_nfceEmissionWarning =
            QStringLiteral("NFC-e #%1 autorizada! Não foi possível baixar o DANFE agora — baixe "
                           "novamente pelo Histórico de Vendas.")
                .arg(record.number());
        co_return;
    }
    // The record returned by the download replaces the one from the emission.
    m_lastNfceRecord = danfe->record;
    m_nfceEmissionNotice =
        danfe->notOpened
            ? QStringLiteral("NFC-e #%1 autorizada! DANFE PDF salvo em: %2")
                  .arg(record.number())
                  .arg(danfe->pdfPath)
            : QStringLiteral("NFC-e #%1 autorizada! DANFE PDF aberto.").arg(record.number());
}

QCoro::Task<> PdvProvider::printReceipt(const Sale &sale)
{
    try {
        co_await m_with.receiptPrinter.printSale(sale);
    } catch (...) {
        // Each outcome sets one of the two texts and clears the other, so a retry does not leave
        // the message of an earlier attempt standing.
        m_receiptNotice.reset();
        m_receiptError = receiptFailure;
        co_return;
    }
    m_receiptError.reset();
    // Read right after printing, since it describes the last output; it is none when no PDF was
    // written.
    m_receiptNotice = pdfNotice(m_with.receiptOutput);
}

QCoro::Task<> PdvProvider::sendProductionOrder(const QString &saleId)
{
    std::optional<ProductionPrintResult> result;
    try {
        result = co_await m_with.productionOrders.send(saleId);
    } catch (...) {
        m_productionOrderWarning = QStringLiteral(
            "Venda salva. Não foi possível emitir a comanda. Consulte o histórico de vendas.");
        co_return;
    }
    // No result means there is nothing to report: neither notice nor warning is set.
    if (!result)
        co_return;
    // Any status other than "submitted" is shown as a warning, with the message the service gave.
    if (result->status == QStringLiteral("submitted"))
        m_productionOrderNotice = result->message;
    else
        m_productionOrderWarning = result->message;
}

void PdvProvider::endCheckout()
{
    // Listeners are told twice: first that processing has ended, while the cart is still locked,
    // then that the checkout is over and the cart can be edited.
    m_processing = false;
    notifyListeners();
    m_checkoutInProgress = false;
    notifyListeners();
}

// Prints a stored sale again without touching the cart or the checkout flags. The sale is taken by
// value so that it lives in the coroutine frame while printReceipt(), which holds a reference, is
// suspended. The result is true when this attempt left no receipt error.
QCoro::Task<bool> PdvProvider::retryReceipt(Sale sale)
{
    m_with.operatorSession.requirePermission(OperatorPermission::operate);
    co_await printReceipt(sale);
    notifyListeners();
    co_return !m_receiptError;
}

} // namespace pellacorda

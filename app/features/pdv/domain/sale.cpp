/*
 * Turns checkout fields and stored rows into checked sales, and a sale back into a row. Fresh
 * fields, a row, a map and a changed copy all end in the same constructor, which stops at the
 * first broken rule by throwing ArgumentError. It checks the plain fields first, then the origin,
 * then the payments, because the later checks compute with amounts the earlier ones have proved
 * finite. Amounts are kept as doubles, but payments, change and net total are compared in whole
 * cents. The functions at the end work out the number a sale is shown and searched by, and which
 * sales the sync leaves out.
 */
#include "features/pdv/domain/sale.h"

#include "core/domain/errors.h"
#include "core/utils/json_row.h"
#include "core/utils/money.h"
#include "core/utils/value_hash.h"

#include <algorithm>
#include <cmath>

namespace pellacorda {
namespace {

// The message goes through fromUtf8 because some of the texts carry accented letters. Being
// noreturn, it ends the check that calls it, so the lines after a failed condition can rely on
// that condition.
[[noreturn]] void refuse(const char *text)
{
    throw ArgumentError(QString::fromUtf8(text));
}

// Absent, empty and whitespace-only text all count as blank.
bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

std::string textOf(const QString &text)
{
    return text.toStdString();
}

} // namespace

// The fields are moved into the member before the checks, so the checks must read m_fields; the
// parameter has been moved from by then. A throw here means that no sale object comes to exist.
Sale::Sale(SaleFields fields) : m_fields(std::move(fields))
{
    const SaleFields &f = m_fields;
    if (f.id.trimmed().isEmpty())
        refuse("ERROR_SALE_ID_EMPTY");
    if (f.operatorId.trimmed().isEmpty() || f.operatorName.trimmed().isEmpty())
        refuse("ERROR_SALE_OPERATOR_EMPTY");
    if (f.items.isEmpty())
        refuse("ERROR_SALE_ITEMS_EMPTY");
    // Written as not above zero, so a total of exactly 0 is refused too. The finite tests here and
    // below also keep NaN and infinity out of the later conversion to cents.
    if (!std::isfinite(f.totalAmount) || !(f.totalAmount > 0))
        refuse("ERROR_SALE_TOTAL_NEGATIVE");
    if (!std::isfinite(f.discountValue) || f.discountValue < 0)
        refuse("ERROR_SALE_DISCOUNT_NEGATIVE");
    if (!std::isfinite(f.surchargeValue) || f.surchargeValue < 0)
        refuse("ERROR_SALE_SURCHARGE_INVALID");
    // The surcharge does not help here: a total of 50 with a discount of 60 and a surcharge of 20
    // is refused, although the sum would be 10. A discount equal to the total passes and, without
    // a surcharge, leaves a net total of 0.
    if (f.discountValue > f.totalAmount)
        refuse("ERROR_SALE_DISCOUNT_TOO_HIGH");

    const auto paidWith = [&f](PaymentMethod method) {
        return std::any_of(f.payments.cbegin(), f.payments.cend(),
                           [method](const SalePayment &p) { return p.method() == method; });
    };
    // Runs before the payment check, so an order that breaks both sets of rules reports the origin
    // problem.
    checkOrigin(paidWith(PaymentMethod::app));
    checkPayments(paidWith(PaymentMethod::cash));
}

void Sale::checkOrigin(bool anyAppPayment) const
{
    const SaleFields &f = m_fields;
    if (f.origin != SaleOrigin::store && f.origin != SaleOrigin::app)
        refuse("Origem da venda inválida.");
    if (f.origin == SaleOrigin::store) {
        // Tests presence, not content: an app id holding an empty string is enough to refuse a
        // counter sale, while an app order below needs both texts to be non-blank.
        if (f.appId || f.appName || f.appPaid || anyAppPayment)
            refuse("Recebimento por aplicativo requer origem App.");
        return;
    }
    if (isBlank(f.appId) || isBlank(f.appName))
        refuse("Selecione o aplicativo do pedido.");
    if (f.appPaid) {
        qint64 paidCents = 0;
        for (const SalePayment &payment : f.payments)
            paidCents += toCents(payment.value());
        // One app payment must cover everything: with a net total of 39.90, its value must come to
        // 3990 cents. Discount and surcharge are compared with exact zero, so even an adjustment
        // that cancels out, such as 5 off and 5 on, is refused.
        const bool wholeInApp =
            f.discountValue == 0 && f.surchargeValue == 0 && f.payments.size() == 1 &&
            f.payments.first().method() == PaymentMethod::app && paidCents == toCents(netTotal());
        if (!wholeInApp)
            refuse("Pedido pago no aplicativo exige recebimento integral sem ajustes.");
    } else if (anyAppPayment) {
        // An app order not marked as paid in the app is collected on delivery, so its payments
        // must name the method really used, such as cash.
        refuse("Pagamento na entrega exige forma de pagamento selecionada.");
    }
}

// In whole cents, not within a tolerance: the store books each payment less its share of the
// change as a cash movement, and a cancellation reverses them only when they add up to the net
// total exactly.
void Sale::checkPayments(bool anyCashPayment) const
{
    const SaleFields &f = m_fields;
    qint64 paidCents = 0;
    qint64 cashCents = 0;
    // Each payment becomes cents before it is added, which keeps binary fractions out of the sum:
    // 0.10 and 0.20 give 10 + 20 = 30, while as doubles they add up to slightly more than 0.30.
    for (const SalePayment &payment : f.payments) {
        const qint64 cents = toCents(payment.value());
        paidCents += cents;
        if (payment.method() == PaymentMethod::cash)
            cashCents += cents;
    }
    const qint64 netCents = toCents(netTotal());
    if (!std::isfinite(f.paidAmount) || paidCents < netCents)
        refuse("ERROR_SALE_PAID_INSUFFICIENT");
    // Must come before the conversion to cents below, since NaN or infinity has no integer value.
    if (!std::isfinite(f.changeAmount))
        refuse("ERROR_SALE_CHANGE_INVALID_FOR_PAYMENT");
    const qint64 changeCents = toCents(f.changeAmount);
    // With a net total of 80.00, a card payment of 50.00 and 40.00 in cash need a change of 1000
    // cents, which the 4000 in cash covers. A card payment of 90.00 and 5.00 in cash would need
    // 1500 from only 500, and is refused. The change cannot be negative here, because a paid sum
    // below the net total was refused above.
    if (anyCashPayment) {
        // The change comes out of the cash received, never out of a card or Pix payment.
        if (changeCents != paidCents - netCents || changeCents > cashCents)
            refuse("ERROR_SALE_CHANGE_INVALID_FOR_PAYMENT");
    } else if (paidCents != netCents || changeCents != 0) {
        // Without cash there is nothing to give back, so an overpayment by card is refused even
        // when the change is recorded correctly.
        refuse("ERROR_SALE_CHANGE_INVALID_FOR_ELECTRONIC");
    }
}

Sale Sale::fromMap(const nlohmann::ordered_json &row,
                   QList<SaleItem> items,
                   QList<SalePayment> payments)
{
    // The temporary row lives until fromRow returns, so the map only has to outlast this call.
    return fromRow(JsonRow::MapRow(row), std::move(items), std::move(payments));
}

Sale Sale::fromRow(const StoredRow &row, QList<SaleItem> items, QList<SalePayment> payments)
{
    const StoredRowReader read(row, QStringLiteral("da venda"));
    // The id and the paid amount are read ahead of the other fields because the payment made up
    // for older rows needs both.
    const QString id = read.requiredText({"id"});
    const double paidAmount = read.requiredNumber({"paid_value", "paid_amount"});

    // Rows of earlier versions kept the sync state in "status", which now holds 2 or 3.
    const std::optional<StoredValue> state = row.valueOf("status");
    // Tells the two uses of the column apart by the stored type: text is an old sync state,
    // anything else is left for the integer read below.
    const bool stateIsSyncText = state && state->type == StoredValue::Type::text;
    QString syncText = QStringLiteral("pending_sync");
    if (const auto stored = read.text({"sync_status"}))
        syncText = *stored;
    else if (stateIsSyncText)
        syncText = QString::fromUtf8(state->text);
    // A text status is never read as an integer, which would fail as a mistyped column. A row with
    // "pending_sync" in status and a null sync_status thus gives a confirmed sale that is pending
    // sync.
    const qint64 saleStatus = stateIsSyncText
                                  ? SaleState::confirmed
                                  : read.integer({"status"}).value_or(SaleState::confirmed);

    // The made-up payment carries the full paid amount, before change, because the constructor
    // subtracts the change itself: for a net total of 80, it must be 100 when the change is 20.
    // Without it, such a row would be refused as insufficiently paid.
    if (payments.isEmpty()) {
        const QString method = read.text({"payment_method"}).value_or(QStringLiteral("cash"));
        payments.append(SalePayment({
            .id = QStringLiteral("pay-") + id,
            .saleId = id,
            .method = paymentMethodFromString(method),
            .value = paidAmount,
        }));
    }

    // The designators must follow the declaration order of SaleFields, or this does not compile.
    // In app_paid only exactly 1 means paid; null or another number gives false.
    return Sale({
        .id = id,
        .receiptNumber = read.integer({"receipt_number"}),
        // Rows written before operators were recorded; no new sale is written without one.
        .operatorId = read.text({"operator_id", "user_id"}).value_or(QStringLiteral("op-001")),
        .operatorName =
            read.text({"operator_name", "username"}).value_or(QStringLiteral("Operador Padrão")),
        .userId = read.text({"user_id"}),
        .discountAuthorizedBy = read.text({"discount_authorized_by"}),
        .discountAuthorizedByName = read.text({"discount_authorized_by_name"}),
        .canceledBy = read.text({"canceled_by"}),
        .canceledByName = read.text({"canceled_by_name"}),
        .cancelReason = read.text({"cancel_reason"}),
        .cancellationOperatorId = read.text({"cancellation_operator_id"}),
        .cancellationOperatorName = read.text({"cancellation_operator_name"}),
        .discountAuthorizedAt = read.timestamp({"discount_authorized_at"}),
        .cancellationAuthorizedAt = read.timestamp({"cancellation_authorized_at"}),
        .items = std::move(items),
        .totalAmount = read.requiredNumber({"total_amount"}),
        .discountValue = read.number({"discount_value"}).value_or(0.0),
        .surchargeValue = read.number({"surcharge_value"}).value_or(0.0),
        .payments = std::move(payments),
        .paidAmount = paidAmount,
        .changeAmount = read.number({"change", "change_amount"}).value_or(0.0),
        .customerId = read.text({"client_id"}),
        .customerName = read.text({"customer_name", "client_name"}),
        .customerDocument =
            read.text({"customer_document", "cpf_cnpj", "cpf_client", "cnpj_client"}),
        .customerPhone = read.text({"client_phone"}),
        .branchOwnerId = read.text({"branch_owner_id"}),
        .status = saleStatusFromDbValue(syncText),
        .saleStatus = saleStatus,
        .cancelDate = read.timestamp({"cancel_date"}),
        .createdAt = read.requiredTimestamp({"created_date", "created_at"}),
        .productionServiceType = read.text({"production_service_type"}),
        .productionTableNumber = read.text({"production_table_number"}),
        .productionNotes = read.text({"production_notes"}),
        .origin = read.text({"origin"}).value_or(SaleOrigin::store),
        .appId = read.text({"app_id"}),
        .appName = read.text({"app_name"}),
        .appPaid = read.number({"app_paid"}) == 1.0,
    });
}

// The receipt number, lines and payments are left out, so they do not survive a trip through this
// map alone. A sale without a user id is written with its operator id there, and reads back with
// that as its user id. The sale state goes to status and the sync state to sync_status, the split
// that fromRow expects.
nlohmann::ordered_json Sale::toMap() const
{
    using JsonRow::textOrNull;
    using JsonRow::timestampOrNull;
    const SaleFields &f = m_fields;
    const std::string created = textOf(localIsoTimestamp(f.createdAt));
    // Each entry must stay a pair that starts with a string; one that is not would make the
    // library build an array instead of an object.
    return {
        {"id", textOf(f.id)},
        {"user_id", textOf(f.userId.value_or(f.operatorId))},
        {"discount_authorized_by", textOrNull(f.discountAuthorizedBy)},
        {"discount_authorized_by_name", textOrNull(f.discountAuthorizedByName)},
        {"canceled_by", textOrNull(f.canceledBy)},
        {"canceled_by_name", textOrNull(f.canceledByName)},
        {"cancel_reason", textOrNull(f.cancelReason)},
        {"cancellation_operator_id", textOrNull(f.cancellationOperatorId)},
        {"cancellation_operator_name", textOrNull(f.cancellationOperatorName)},
        {"discount_authorized_at", timestampOrNull(f.discountAuthorizedAt)},
        {"cancellation_authorized_at", timestampOrNull(f.cancellationAuthorizedAt)},
        {"operator_id", textOf(f.operatorId)},
        {"operator_name", textOf(f.operatorName)},
        {"total_amount", f.totalAmount},
        {"discount_value", f.discountValue},
        {"surcharge_value", f.surchargeValue},
        {"payment_method", textOf(paymentMethodName(paymentMethod()))},
        {"paid_value", f.paidAmount},
        {"paid_amount", f.paidAmount},
        {"change", f.changeAmount},
        {"change_amount", f.changeAmount},
        {"client_id", textOrNull(f.customerId)},
        {"client_name", textOrNull(f.customerName)},
        {"customer_name", textOrNull(f.customerName)},
        {"customer_document", textOrNull(f.customerDocument)},
        {"client_phone", textOrNull(f.customerPhone)},
        {"cpf_cnpj", textOrNull(f.customerDocument)},
        {"branch_owner_id", textOrNull(f.branchOwnerId)},
        {"production_service_type", textOrNull(f.productionServiceType)},
        {"production_table_number", textOrNull(f.productionTableNumber)},
        {"production_notes", textOrNull(f.productionNotes)},
        {"origin", textOf(f.origin)},
        {"app_id", textOrNull(f.appId)},
        {"app_name", textOrNull(f.appName)},
        {"app_paid", f.appPaid ? 1 : 0},
        {"status", f.saleStatus},
        {"cancel_date", timestampOrNull(f.cancelDate)},
        {"sync_status", textOf(saleStatusDbValue(f.status))},
        {"is_active", 1},
        {"invoice_type", 2},
        {"created_date", created},
        {"created_at", created},
    };
}

// An empty change means keep, so a copy cannot clear a customer or a cancel date. New lines do not
// update the total, and no rule compares the two; a caller that changes the lines must see that
// the stored total still fits.
Sale Sale::copyWith(const SaleChanges &changes) const
{
    SaleFields fields = m_fields;
    if (changes.cancelDate)
        fields.cancelDate = changes.cancelDate;
    if (changes.customerId)
        fields.customerId = changes.customerId;
    if (changes.customerName)
        fields.customerName = changes.customerName;
    if (changes.items)
        fields.items = *changes.items;
    if (changes.saleStatus)
        fields.saleStatus = *changes.saleStatus;
    if (changes.status)
        fields.status = *changes.status;
    return Sale(std::move(fields));
}

// Also called by the checks while the constructor is still running, so it may depend only on
// m_fields. For example, a total of 100 less 10 plus 5.50 gives 95.50.
double Sale::netTotal() const
{
    const double net = m_fields.totalAmount - m_fields.discountValue + m_fields.surchargeValue;
    return round2(std::max(net, 0.0));
}

QString Sale::customerDisplayName() const
{
    const QString name = m_fields.customerName.value_or(QString()).trimmed();
    return name.isEmpty() ? QStringLiteral("Consumidor Final") : name;
}

// A sale can have no payments when its net total is zero. When several methods are mixed, only the
// first one reaches payment_method in the map.
PaymentMethod Sale::paymentMethod() const
{
    return m_fields.payments.isEmpty() ? PaymentMethod::cash : m_fields.payments.first().method();
}

// Amounts are compared as exact doubles, without rounding to cents. The fields here must stay in
// step with qHash: hashing one that is not compared could give equal sales different hashes and
// break lookups in hashed containers.
bool operator==(const Sale &a, const Sale &b)
{
    const SaleFields &x = a.m_fields;
    const SaleFields &y = b.m_fields;
    return x.id == y.id && x.operatorId == y.operatorId && x.operatorName == y.operatorName &&
           x.totalAmount == y.totalAmount && x.discountValue == y.discountValue &&
           x.surchargeValue == y.surchargeValue && x.paidAmount == y.paidAmount &&
           x.changeAmount == y.changeAmount && x.customerId == y.customerId &&
           x.customerName == y.customerName && x.customerPhone == y.customerPhone &&
           x.customerDocument == y.customerDocument && x.status == y.status &&
           x.saleStatus == y.saleStatus && x.cancelDate == y.cancelDate &&
           x.createdAt == y.createdAt && x.productionServiceType == y.productionServiceType &&
           x.productionTableNumber == y.productionTableNumber &&
           x.productionNotes == y.productionNotes && x.origin == y.origin && x.appId == y.appId &&
           x.appName == y.appName && x.appPaid == y.appPaid;
}

size_t qHash(const Sale &sale, size_t seed) noexcept
{
    const SaleFields &f = sale.fields();
    // The result of this first half seeds the second, so both sets of fields count in the final
    // hash.
    seed = hashFields(seed, f.id, f.operatorId, f.operatorName, f.totalAmount, f.discountValue,
                      f.surchargeValue, f.paidAmount, f.changeAmount, f.customerId, f.customerName,
                      f.customerPhone, f.customerDocument, int(f.status));
    return hashFields(seed, f.saleStatus, f.cancelDate, f.createdAt, f.productionServiceType,
                      f.productionTableNumber, f.productionNotes, f.origin, f.appId, f.appName,
                      f.appPaid);
}

// The id is lowercased first, so its letter case does not change the number. For "ab", 97 is
// followed by 97 * 31 + 98 = 3105, which gives 103105. The remainder at each step keeps the value
// small enough never to overflow. Different ids can share a number, and it can equal a real
// receipt number, so it must not serve as a key.
qint64 saleDisplayNumber(const std::optional<qint64> &receiptNumber, const QString &saleId)
{
    if (receiptNumber && *receiptNumber > 0)
        return *receiptNumber;
    qint64 hash = 0;
    for (const QChar unit : saleId.toLower())
        hash = (hash * 31 + unit.unicode()) % 900000;
    return hash + 100000;
}

// Undoes the display format: "#000042" gives 42, as leading zeros are harmless in base ten. A lone
// "#", "##42" or a number too large for 64 bits gives none. "-5" does parse, but display numbers
// are above zero, so it matches no sale.
std::optional<qint64> saleSearchNumber(const QString &search)
{
    QStringView digits(search);
    if (digits.startsWith(u'#'))
        digits = digits.mid(1);
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

QString formatarNumeroVenda(const std::optional<qint64> &receiptNumber, const QString &saleId)
{
    // The padding applies to the digits before "#" is put in front, so the sign does not count
    // towards the six; longer numbers are not cut.
    return QLatin1Char('#') + QString::number(saleDisplayNumber(receiptNumber, saleId))
                                  .rightJustified(6, QLatin1Char('0'));
}

// The origin alone decides for app orders, so one paid in cash on delivery counts too. For a
// counter sale, a single voucher among several payments is enough.
bool saleNeedsPaymentMapping(const Sale &sale)
{
    if (sale.origin() == SaleOrigin::app)
        return true;
    return std::any_of(
        sale.payments().cbegin(), sale.payments().cend(), [](const SalePayment &payment) {
            const PaymentMethod method = payment.method();
            return method == PaymentMethod::app || method == PaymentMethod::foodVoucher ||
                   method == PaymentMethod::voucher;
        });
}

} // namespace pellacorda

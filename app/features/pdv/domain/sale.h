#pragma once

#include "core/domain/payment_method.h"
#include "core/utils/clock.h"
#include "features/pdv/domain/sale_item.h"
#include "features/pdv/domain/sale_payment.h"
#include "features/pdv/domain/sale_status.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>

namespace pellacorda {

// Values of a sale's `saleStatus`.
namespace SaleState {
inline constexpr qint64 confirmed = 2;
inline constexpr qint64 cancelled = 3;
} // namespace SaleState

// Values of a sale's `origin`.
namespace SaleOrigin {
inline const QString store = QStringLiteral("store"); // a counter sale
inline const QString app = QStringLiteral("app");     // a delivery-app order
} // namespace SaleOrigin

// Every field of a sale, in declaration order, so a sale is built with named arguments:
// `Sale({.id = ..., .operatorId = ..., ...})`. Money in reais. Left out, `saleStatus` is
// confirmed, `origin` a counter sale and `createdAt` the system clock's now to the microsecond
// (the finest unit stored); callers that hold a clock pass its time.
struct SaleFields
{
    QString id{};
    std::optional<qint64> receiptNumber{}; // given by the store; never written by this record
    QString operatorId{};
    QString operatorName{};
    std::optional<QString> userId{}; // the signed-in account; the operator id is written without it
    std::optional<QString> discountAuthorizedBy{};
    std::optional<QString> discountAuthorizedByName{};
    std::optional<QString> canceledBy{}; // the administrator who authorised the cancellation
    std::optional<QString> canceledByName{};
    std::optional<QString> cancelReason{};
    std::optional<QString> cancellationOperatorId{};
    std::optional<QString> cancellationOperatorName{};
    std::optional<TimePoint> discountAuthorizedAt{};
    std::optional<TimePoint> cancellationAuthorizedAt{};
    QList<SaleItem> items{}; // in cart order
    double totalAmount = 0;  // gross total of the lines
    double discountValue = 0;
    double surchargeValue = 0;
    QList<SalePayment> payments{}; // in the order they were entered
    double paidAmount = 0;         // the payments' sum, as the checkout passes it
    double changeAmount = 0;
    std::optional<QString> customerId{};
    std::optional<QString> customerName{};
    std::optional<QString> customerDocument{}; // CPF or CNPJ as stored with the sale
    std::optional<QString> customerPhone{};
    std::optional<QString> branchOwnerId{};
    SaleStatus status = SaleStatus::pendingSync;
    qint64 saleStatus = SaleState::confirmed;
    std::optional<TimePoint> cancelDate{};
    TimePoint createdAt =
        std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    std::optional<QString> productionServiceType{}; // printed on the kitchen ticket
    std::optional<QString> productionTableNumber{};
    std::optional<QString> productionNotes{};
    QString origin = SaleOrigin::store;
    std::optional<QString> appId{};
    std::optional<QString> appName{};
    bool appPaid = false; // an app order paid inside the app
};

// What `Sale::copyWith` replaces; a field left empty is kept.
struct SaleChanges
{
    std::optional<TimePoint> cancelDate{};
    std::optional<QString> customerId{};
    std::optional<QString> customerName{};
    std::optional<QList<SaleItem>> items{};
    std::optional<qint64> saleStatus{};
    std::optional<SaleStatus> status{};
};

// A finished sale: an immutable value whose constructor holds the business rules, so a sale that
// breaks one can neither be made at the checkout nor read back from the database.
class Sale
{
public:
    // Checks, in this order, raising ArgumentError with the text shown:
    //  - blank id "ERROR_SALE_ID_EMPTY"; blank operator id or name "ERROR_SALE_OPERATOR_EMPTY";
    //    no lines "ERROR_SALE_ITEMS_EMPTY";
    //  - total not a finite number above zero "ERROR_SALE_TOTAL_NEGATIVE"; discount negative or
    //    not finite "ERROR_SALE_DISCOUNT_NEGATIVE"; surcharge negative or not finite
    //    "ERROR_SALE_SURCHARGE_INVALID"; discount above the total "ERROR_SALE_DISCOUNT_TOO_HIGH";
    //  - origin other than "store" and "app" "Origem da venda inválida."; an app order without
    //    app id or name "Selecione o aplicativo do pedido."; a counter sale with an app id, an
    //    app name (even empty), paid in the app or with an app payment "Recebimento por
    //    aplicativo requer origem App."; an app order paid in the app with a discount, a
    //    surcharge, other than one app payment or a paid sum other than the net total "Pedido
    //    pago no aplicativo exige recebimento integral sem ajustes."; an app order paid on
    //    delivery with an app payment "Pagamento na entrega exige forma de pagamento
    //    selecionada.";
    //  - then the payments, in whole cents: paid sum below the net total (or `paidAmount` not
    //    finite) "ERROR_SALE_PAID_INSUFFICIENT"; with a cash payment, change other than paid
    //    minus net or above the cash paid (or not finite) "ERROR_SALE_CHANGE_INVALID_FOR_PAYMENT";
    //    without one, a paid sum other than the net total or a change other than zero
    //    "ERROR_SALE_CHANGE_INVALID_FOR_ELECTRONIC".
    // So the amounts a sale keeps (payments less change) equal its net total to the cent.
    // `paidAmount` is not compared with the payments.
    explicit Sale(SaleFields fields);

    // A stored `sale` row (with "receipt_number" from its join) and its lines and payments, with
    // the fallbacks of rows written by earlier versions: operator from "user_id" or "op-001" and
    // "username" or "Operador Padrão"; "paid_amount", "change_amount", "created_at" and
    // "client_name" beside their current columns; a null "sync_status" takes a text in "status";
    // a sale without payment rows gets one payment "pay-" + id of the paid amount in the method
    // of "payment_method". A missing or mistyped column raises FormatError naming it; the row then
    // passes through the constructor.
    static Sale fromRow(const StoredRow &row, QList<SaleItem> items, QList<SalePayment> payments);
    // The same row as its map.
    static Sale
    fromMap(const nlohmann::ordered_json &row, QList<SaleItem> items, QList<SalePayment> payments);
    // The 42 keys of a sale, repeated ones included, in their fixed order; absent values null.
    nlohmann::ordered_json toMap() const;

    // A copy with the given fields replaced, checked again; `receiptNumber` is kept.
    Sale copyWith(const SaleChanges &changes) const;

    // Total less discount plus surcharge, never below zero, rounded to cents.
    double netTotal() const;
    // The customer name trimmed, or "Consumidor Final" when there is none.
    QString customerDisplayName() const;
    // The method of the first payment (cash without payments): the sale's main method.
    PaymentMethod paymentMethod() const;

    const QString &id() const { return m_fields.id; }
    const std::optional<qint64> &receiptNumber() const { return m_fields.receiptNumber; }
    const QString &operatorId() const { return m_fields.operatorId; }
    const QString &operatorName() const { return m_fields.operatorName; }
    const std::optional<QString> &userId() const { return m_fields.userId; }
    const std::optional<QString> &discountAuthorizedBy() const
    {
        return m_fields.discountAuthorizedBy;
    }
    const std::optional<QString> &discountAuthorizedByName() const
    {
        return m_fields.discountAuthorizedByName;
    }
    const std::optional<QString> &canceledBy() const { return m_fields.canceledBy; }
    const std::optional<QString> &canceledByName() const { return m_fields.canceledByName; }
    const std::optional<QString> &cancelReason() const { return m_fields.cancelReason; }
    const std::optional<QString> &cancellationOperatorId() const
    {
        return m_fields.cancellationOperatorId;
    }
    const std::optional<QString> &cancellationOperatorName() const
    {
        return m_fields.cancellationOperatorName;
    }
    const std::optional<TimePoint> &discountAuthorizedAt() const
    {
        return m_fields.discountAuthorizedAt;
    }
    const std::optional<TimePoint> &cancellationAuthorizedAt() const
    {
        return m_fields.cancellationAuthorizedAt;
    }
    const QList<SaleItem> &items() const { return m_fields.items; }
    double totalAmount() const { return m_fields.totalAmount; }
    double discountValue() const { return m_fields.discountValue; }
    double surchargeValue() const { return m_fields.surchargeValue; }
    const QList<SalePayment> &payments() const { return m_fields.payments; }
    double paidAmount() const { return m_fields.paidAmount; }
    double changeAmount() const { return m_fields.changeAmount; }
    const std::optional<QString> &customerId() const { return m_fields.customerId; }
    const std::optional<QString> &customerName() const { return m_fields.customerName; }
    const std::optional<QString> &customerDocument() const { return m_fields.customerDocument; }
    const std::optional<QString> &customerPhone() const { return m_fields.customerPhone; }
    const std::optional<QString> &branchOwnerId() const { return m_fields.branchOwnerId; }
    SaleStatus status() const { return m_fields.status; }
    qint64 saleStatus() const { return m_fields.saleStatus; }
    const std::optional<TimePoint> &cancelDate() const { return m_fields.cancelDate; }
    TimePoint createdAt() const { return m_fields.createdAt; }
    const std::optional<QString> &productionServiceType() const
    {
        return m_fields.productionServiceType;
    }
    const std::optional<QString> &productionTableNumber() const
    {
        return m_fields.productionTableNumber;
    }
    const std::optional<QString> &productionNotes() const { return m_fields.productionNotes; }
    const QString &origin() const { return m_fields.origin; }
    const std::optional<QString> &appId() const { return m_fields.appId; }
    const std::optional<QString> &appName() const { return m_fields.appName; }
    bool appPaid() const { return m_fields.appPaid; }
    const SaleFields &fields() const { return m_fields; }

    // Over the sale's own values; the receipt number, the user id, the discount and cancellation
    // audit fields, the branch owner, the lines and the payments take no part.
    friend bool operator==(const Sale &a, const Sale &b);

private:
    void checkOrigin(bool anyAppPayment) const;
    void checkPayments(bool anyCashPayment) const;

    SaleFields m_fields;
};

size_t qHash(const Sale &sale, size_t seed = 0) noexcept;

// The number a sale is shown by: its receipt number when above zero, else a stable number from
// 100000 to 999999 made from the sale id.
qint64 saleDisplayNumber(const std::optional<qint64> &receiptNumber, const QString &saleId);
// That number as "#" + at least six digits: "#000042", "#1234567".
QString formatarNumeroVenda(const std::optional<qint64> &receiptNumber, const QString &saleId);
// The display number a history search finds a sale by: the search without one leading "#", read
// as a decimal integer; none when it is not one.
std::optional<qint64> saleSearchNumber(const QString &search);
// An app order, or a sale with an app, food-voucher or voucher payment: the sync leaves it out.
bool saleNeedsPaymentMapping(const Sale &sale);

} // namespace pellacorda

/*
 * Builds sales from a valid sample, changes one thing at a time and compares the outcome with an
 * expected text or value. The tables hold small functions that alter the sample's fields; a loop
 * applies each one to a fresh copy, so rows don't influence each other. The first tests cover the
 * constructor's rules and the values derived from a sale, the later ones the way to a stored map
 * and back, including rows with older columns. Copying and reading run through the same rules as
 * construction, so their failures carry the same texts. The line items and payments travel beside
 * the map, not inside it.
 */
#include "features/pdv/domain/sale.h"

#include "support/failure_of.h"
#include "support/sale_fixture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <limits>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

// NaN makes every ordered comparison false, so a rule written as "refuse when below zero" would
// let it through. The rows that use it demand a refusal by the rule of the field they change.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// An ordered_json iterates in insertion order, so comparing this list with an expected one checks
// the order of the keys as well as their presence.
QStringList keysOf(const Json &map)
{
    QStringList keys;
    for (const auto &[key, value] : map.items())
        keys.append(QString::fromStdString(key));
    return keys;
}

// Sets the amounts of a sale without discount or surcharge.
void setNet(SaleFields &f, double net)
{
    // The payments stay as they were. A caller that moves the net away from the sample's 95 has to
    // use payWith as well, or the payment rules refuse the sale.
    f.totalAmount = net;
    f.discountValue = 0;
    f.surchargeValue = 0;
}

// Keeps the paid amount equal to the sum of the payments, so that a row breaks only the rule it
// names. The change is taken as given and not derived, which lets rows pass a wrong one.
void payWith(SaleFields &f, QList<SalePayment> payments, double change = 0)
{
    double paid = 0;
    for (const SalePayment &payment : payments)
        paid += payment.value();
    // The list is moved from here, so the sum above has to be complete before this line.
    f.payments = std::move(payments);
    f.paidAmount = paid;
    f.changeAmount = change;
}

// Leaves the payments and amounts alone. On the bare sample, paid by Pix, the result is valid with
// paidInApp false and refused with true.
void makeAppOrder(SaleFields &f, bool paidInApp)
{
    f.origin = SaleOrigin::app;
    f.appId = QStringLiteral("app-1");
    f.appName = QStringLiteral("iFood");
    f.appPaid = paidInApp;
}

// Each row alters a valid sale and names the first failure expected. Where a change breaks several
// rules at once, the text also fixes which rule speaks first: with both the id and the operator id
// cleared, the id is reported.
TEST(SaleTest, ConstructorChecksTheRulesOfASaleInOrder)
{
    struct Row
    {
        const char *name;
        // A std::function is needed because some rows capture the names below and others capture
        // nothing, which gives each lambda a type of its own.
        std::function<void(SaleFields &)> change;
        const char *failure; // the text form; empty when the sale is valid
    };
    // These constants and the helper below are captured by reference in the rows, so they must
    // stay in a scope that outlives the loop calling them.
    const PaymentMethod cash = PaymentMethod::cash;
    const PaymentMethod pix = PaymentMethod::pix;
    const PaymentMethod debit = PaymentMethod::debitCard;
    const PaymentMethod credit = PaymentMethod::creditCard;
    const PaymentMethod app = PaymentMethod::app;
    // The second payment gets its own id, so the two payments of a sale differ in more than method
    // and value.
    const auto two = [](PaymentMethod a, double x, PaymentMethod b, double y) {
        return QList<SalePayment>{salePayment(a, x), salePayment(b, y, QStringLiteral("pay-2"))};
    };
    // The sample has a total of 100, a discount of 10 and a surcharge of 5, so 95 is due and Pix
    // pays exactly that. Changes to one amount therefore often upset the payment too: a surcharge
    // of -1 leaves 94 due against 95 paid. The expected text is still the surcharge one, which
    // means the amount rules run before the payment rules.
    const Row rows[] = {
        {"the sample is valid", [](SaleFields &) {}, ""},
        {"blank id", [](SaleFields &f) { f.id = QStringLiteral(" "); },
         "Invalid argument(s): ERROR_SALE_ID_EMPTY"},
        {"the id comes before the operator",
         [](SaleFields &f) { f.id.clear(), f.operatorId.clear(); },
         "Invalid argument(s): ERROR_SALE_ID_EMPTY"},
        {"blank operator id", [](SaleFields &f) { f.operatorId = QStringLiteral("\t"); },
         "Invalid argument(s): ERROR_SALE_OPERATOR_EMPTY"},
        {"blank operator name", [](SaleFields &f) { f.operatorName.clear(); },
         "Invalid argument(s): ERROR_SALE_OPERATOR_EMPTY"},
        {"no lines", [](SaleFields &f) { f.items.clear(); },
         "Invalid argument(s): ERROR_SALE_ITEMS_EMPTY"},
        {"a total of zero", [](SaleFields &f) { f.totalAmount = 0; },
         "Invalid argument(s): ERROR_SALE_TOTAL_NEGATIVE"},
        {"a total that is not a number", [](SaleFields &f) { f.totalAmount = notANumber; },
         "Invalid argument(s): ERROR_SALE_TOTAL_NEGATIVE"},
        {"an infinite total", [](SaleFields &f) { f.totalAmount = infinity; },
         "Invalid argument(s): ERROR_SALE_TOTAL_NEGATIVE"},
        {"a negative discount", [](SaleFields &f) { f.discountValue = -0.01; },
         "Invalid argument(s): ERROR_SALE_DISCOUNT_NEGATIVE"},
        {"a discount that is not a number", [](SaleFields &f) { f.discountValue = notANumber; },
         "Invalid argument(s): ERROR_SALE_DISCOUNT_NEGATIVE"},
        {"a negative surcharge", [](SaleFields &f) { f.surchargeValue = -1; },
         "Invalid argument(s): ERROR_SALE_SURCHARGE_INVALID"},
        {"a surcharge that is not a number", [](SaleFields &f) { f.surchargeValue = notANumber; },
         "Invalid argument(s): ERROR_SALE_SURCHARGE_INVALID"},
        {"an infinite surcharge", [](SaleFields &f) { f.surchargeValue = infinity; },
         "Invalid argument(s): ERROR_SALE_SURCHARGE_INVALID"},
        {"a discount above the total",
         [](SaleFields &f) { f.totalAmount = 10, f.discountValue = 10.01, f.surchargeValue = 0; },
         "Invalid argument(s): ERROR_SALE_DISCOUNT_TOO_HIGH"},
        {"a discount of the whole total leaves nothing to pay",
         [](SaleFields &f) {
             // Net is 10 - 10 + 0 = 0. The discount may equal the total but not pass it, as the
             // row before shows with 10.01.
             f.totalAmount = 10, f.discountValue = 10, f.surchargeValue = 0;
             // An empty payment list is accepted here because nothing is due; the paid amount
             // becomes 0.
             payWith(f, {});
         },
         ""},
        {"an unknown origin", [](SaleFields &f) { f.origin = QStringLiteral("Store"); },
         "Invalid argument(s): Origem da venda inválida."},
        {"an app order without app name",
         [](SaleFields &f) { makeAppOrder(f, false), f.appName = QStringLiteral(" "); },
         "Invalid argument(s): Selecione o aplicativo do pedido."},
        {"an app order without app id",
         [](SaleFields &f) { makeAppOrder(f, false), f.appId.reset(); },
         "Invalid argument(s): Selecione o aplicativo do pedido."},
        {"a counter sale with an app payment",
         [&](SaleFields &f) { payWith(f, {salePayment(app, 95)}); },
         "Invalid argument(s): Recebimento por aplicativo requer origem App."},
        {"a counter sale with an empty app name", [](SaleFields &f) { f.appName = QString(); },
         "Invalid argument(s): Recebimento por aplicativo requer origem App."},
        {"a counter sale paid in an app", [](SaleFields &f) { f.appPaid = true; },
         "Invalid argument(s): Recebimento por aplicativo requer origem App."},
        {"an app order paid in the app in full",
         [&](SaleFields &f) {
             // The sample's discount and surcharge have to go first, because a sale paid in the
             // app accepts no adjustments. What remains is one app payment of 95 for a total of
             // 95.
             makeAppOrder(f, true), setNet(f, 95);
             payWith(f, {salePayment(app, 95)});
         },
         ""},
        {"an app order paid in the app two cents over",
         [&](SaleFields &f) {
             makeAppOrder(f, true), setNet(f, 95);
             // The excess is reported by the app rule and not as an overpayment, so the app rule
             // comes before the general change rules.
             payWith(f, {salePayment(app, 95.02)});
         },
         "Invalid argument(s): Pedido pago no aplicativo exige recebimento integral sem ajustes."},
        {"an app order paid in the app one cent short",
         [&](SaleFields &f) {
             makeAppOrder(f, true), setNet(f, 95);
             // A single cent is enough for a refusal: the amount must match in full, with no
             // tolerance of a cent.
             payWith(f, {salePayment(app, 94.99)});
         },
         "Invalid argument(s): Pedido pago no aplicativo exige recebimento integral sem ajustes."},
        {"an app order paid in the app with a second payment",
         [&](SaleFields &f) {
             makeAppOrder(f, true), setNet(f, 95);
             // 90 + 5 covers the 95 in full, so the refusal comes from the second payment and not
             // from the amount.
             payWith(f, two(app, 90, pix, 5));
         },
         "Invalid argument(s): Pedido pago no aplicativo exige recebimento integral sem ajustes."},
        {"an app order paid in the app with a discount",
         [&](SaleFields &f) {
             // 95.01 - 0.01 leaves 95, which the app payment covers exactly. The discount alone
             // causes the refusal, even at one cent.
             makeAppOrder(f, true), setNet(f, 95.01), f.discountValue = 0.01;
             payWith(f, {salePayment(app, 95)});
         },
         "Invalid argument(s): Pedido pago no aplicativo exige recebimento integral sem ajustes."},
        {"an app order paid in the app by Pix", [](SaleFields &f) { makeAppOrder(f, true); },
         "Invalid argument(s): Pedido pago no aplicativo exige recebimento integral sem ajustes."},
        {"an app order paid on delivery with an app payment",
         [&](SaleFields &f) {
             makeAppOrder(f, false);
             // The 95 would match the net, so it is the method that is refused: an order paid on
             // delivery can't carry an app payment.
             payWith(f, {salePayment(app, 95)});
         },
         "Invalid argument(s): Pagamento na entrega exige forma de pagamento selecionada."},
        {"an app order paid on delivery in cash",
         [&](SaleFields &f) {
             // An order paid on delivery may keep the discount and surcharge. The net stays 95,
             // and cash of 100 less a change of 5 settles it.
             makeAppOrder(f, false);
             payWith(f, {salePayment(cash, 100)}, 5);
         },
         ""},
        {"Pix one cent short", [&](SaleFields &f) { payWith(f, {salePayment(pix, 94.99)}); },
         "Invalid argument(s): ERROR_SALE_PAID_INSUFFICIENT"},
        {"Pix two cents short", [&](SaleFields &f) { payWith(f, {salePayment(pix, 94.98)}); },
         "Invalid argument(s): ERROR_SALE_PAID_INSUFFICIENT"},
        {"Pix 49.99 on 50.00",
         [&](SaleFields &f) { setNet(f, 50), payWith(f, {salePayment(pix, 49.99)}); },
         "Invalid argument(s): ERROR_SALE_PAID_INSUFFICIENT"},
        {"Pix 20.00 and debit 30.01 on 50.01, whose binary sum is not 50.01",
         [&](SaleFields &f) { setNet(f, 50.01), payWith(f, two(pix, 20, debit, 30.01)); }, ""},
        {"a paid amount that is not a number", [](SaleFields &f) { f.paidAmount = notANumber; },
         "Invalid argument(s): ERROR_SALE_PAID_INSUFFICIENT"},
        {"cash with its change", [&](SaleFields &f) { payWith(f, {salePayment(cash, 100)}, 5); },
         ""},
        {"cash with a change two cents short",
         [&](SaleFields &f) { payWith(f, {salePayment(cash, 100)}, 4.98); },
         "Invalid argument(s): ERROR_SALE_CHANGE_INVALID_FOR_PAYMENT"},
        {"cash with a change one cent short",
         [&](SaleFields &f) { payWith(f, {salePayment(cash, 100)}, 4.99); },
         "Invalid argument(s): ERROR_SALE_CHANGE_INVALID_FOR_PAYMENT"},
        {"cash and credit card with the change of both",
         [&](SaleFields &f) { payWith(f, two(cash, 50, credit, 50), 5); }, ""},
        {"a card overpayment handed back out of less cash",
         [&](SaleFields &f) { setNet(f, 10), payWith(f, two(cash, 5, credit, 100), 95); },
         "Invalid argument(s): ERROR_SALE_CHANGE_INVALID_FOR_PAYMENT"},
        {"a change that is not a number",
         [&](SaleFields &f) { payWith(f, {salePayment(cash, 100)}, notANumber); },
         "Invalid argument(s): ERROR_SALE_CHANGE_INVALID_FOR_PAYMENT"},
        {"an infinite change without cash", [](SaleFields &f) { f.changeAmount = infinity; },
         "Invalid argument(s): ERROR_SALE_CHANGE_INVALID_FOR_PAYMENT"},
        {"a debit card overpayment", [&](SaleFields &f) { payWith(f, {salePayment(debit, 100)}); },
         "Invalid argument(s): ERROR_SALE_CHANGE_INVALID_FOR_ELECTRONIC"},
        {"change without cash", [](SaleFields &f) { f.changeAmount = 0.01; },
         "Invalid argument(s): ERROR_SALE_CHANGE_INVALID_FOR_ELECTRONIC"},
        {"a negative change without cash", [](SaleFields &f) { f.changeAmount = -5; },
         "Invalid argument(s): ERROR_SALE_CHANGE_INVALID_FOR_ELECTRONIC"},
        {"the paid amount is not compared with the payments",
         [](SaleFields &f) { f.paidAmount = 1; }, ""},
    };
    // Together the payment rows fix how money is compared. Pix of 49.99 on 50 fails, while 20 +
    // 30.01 on 50.01 passes although the binary sum is slightly off, so amounts are compared by
    // the cent and not within a margin of one. Change must be exact and come out of the cash
    // received: 50 cash and 50 credit may return 5, but 5 cash and 100 credit may not return 95.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh sample for each row, since the change function edits the fields in place.
        SaleFields fields = sampleSaleFields();
        row.change(fields);
        // The braces matter: as a statement, Sale(fields); would declare a variable called fields
        // and never build a sale from the outer one. The expected text goes through fromUtf8
        // because several messages hold accented letters.
        EXPECT_EQ(failureTextOf([&] { Sale{fields}; }), QString::fromUtf8(row.failure));
    }
}

TEST(SaleTest, DerivedValues)
{
    const Sale sample(sampleSaleFields());
    // 100 - 10 + 5. An exact comparison is fine here because these values have no binary
    // remainder.
    EXPECT_EQ(sample.netTotal(), 95.0);
    EXPECT_EQ(sample.customerDisplayName(), QStringLiteral("Consumidor Final"));
    EXPECT_EQ(sample.paymentMethod(), PaymentMethod::pix);

    SaleFields fields = sampleSaleFields();
    fields.totalAmount = 10.1;
    fields.discountValue = 0;
    fields.surchargeValue = 0.2; // 10.299999999999999 in binary
    // The surrounding spaces must be gone from the display name, and a name made of spaces alone,
    // used further down, counts as no name.
    fields.customerName = QStringLiteral("  Maria  ");
    // Paid with 10.3, the rounded net. The sale is accepted although the raw sum of 10.1 and 0.2
    // lies just below it.
    payWith(fields, {salePayment(PaymentMethod::debitCard, 10.3)});
    const Sale rounded(fields);
    // EXPECT_EQ compares doubles bit for bit in effect, so this passes only if netTotal rounds the
    // sum to cents; 10.299999999999999 would fail.
    EXPECT_EQ(rounded.netTotal(), 10.3);
    EXPECT_EQ(rounded.customerDisplayName(), QStringLiteral("Maria"));

    fields.customerName = QStringLiteral("   ");
    fields.totalAmount = 10;
    fields.discountValue = 10;
    fields.surchargeValue = 0;
    // The discount takes the whole total, so the sale is valid without payments. This is the case
    // in which paymentMethod has no first payment to report and falls back to cash.
    payWith(fields, {});
    const Sale free(fields);
    EXPECT_EQ(free.netTotal(), 0.0);
    EXPECT_EQ(free.customerDisplayName(), QStringLiteral("Consumidor Final"));
    EXPECT_EQ(free.paymentMethod(), PaymentMethod::cash);
}

// A positive receipt number is shown padded to six digits and is not cut when longer. With none,
// zero or a negative one, the number is derived from the sale id.
TEST(SaleTest, DisplayNumbers)
{
    struct Row
    {
        std::optional<qint64> receiptNumber;
        QString saleId;
        QString text;
    };
    // The upper and lower case forms of the same id must give one number, so the letter case of a
    // stored id doesn't change what is displayed. An empty id is allowed and gives the lowest
    // derived number, 100000.
    const Row rows[] = {
        {42, QStringLiteral("abc"), QStringLiteral("#000042")},
        {1234567, QStringLiteral("abc"), QStringLiteral("#1234567")},
        {std::nullopt, QStringLiteral("abc"), QStringLiteral("#196354")},
        {std::nullopt, QStringLiteral("ABC"), QStringLiteral("#196354")},
        {0, QStringLiteral("abc"), QStringLiteral("#196354")},
        {-5, QStringLiteral("abc"), QStringLiteral("#196354")},
        {std::nullopt, QString(), QStringLiteral("#100000")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(formatarNumeroVenda(row.receiptNumber, row.saleId), row.text);
    }
    // A long id stays within six digits.
    const qint64 number =
        saleDisplayNumber(std::nullopt, QStringLiteral("9f1c2d3e-4b5a-4c6d-8e7f-0123456789ab"));
    // With these bounds a derived number has six digits without any padding, whatever the length
    // of the id.
    EXPECT_GE(number, 100000);
    EXPECT_LE(number, 999999);
}

// The answer depends on the origin and on the payments. The app order in the table keeps the
// sample's Pix payment, which needs no mapping in a counter sale, so there the origin alone
// decides.
TEST(SaleTest, PaymentMappingIsNeededForAppOrdersAndVouchers)
{
    struct Row
    {
        const char *name;
        std::function<void(SaleFields &)> change;
        bool needed;
    };
    const Row rows[] = {
        {"a counter sale by Pix", [](SaleFields &) {}, false},
        {"an app order paid on delivery", [](SaleFields &f) { makeAppOrder(f, false); }, true},
        {"a food voucher",
         [](SaleFields &f) { payWith(f, {salePayment(PaymentMethod::foodVoucher, 95)}); }, true},
        {"a voucher beside cash",
         [](SaleFields &f) {
             // 45 + 50 settles the net of 95. The voucher is deliberately second, so looking at
             // the first payment only would give the wrong answer.
             payWith(f, {salePayment(PaymentMethod::cash, 45),
                         salePayment(PaymentMethod::voucher, 50, QStringLiteral("pay-2"))});
         },
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SaleFields fields = sampleSaleFields();
        row.change(fields);
        EXPECT_EQ(saleNeedsPaymentMapping(Sale(fields)), row.needed);
    }
}

// Every field set, with values that differ from their fallbacks.
SaleFields fullSaleFields()
{
    // The app fields keep the sample's values, because a counter sale with an app name is refused.
    // The read-back test builds an app order of its own for them.
    SaleFields f = sampleSaleFields();
    f.receiptNumber = 17;
    f.userId = QStringLiteral("account-1");
    f.discountAuthorizedBy = QStringLiteral("adm-1");
    f.discountAuthorizedByName = QStringLiteral("Beto Gerente");
    f.canceledBy = QStringLiteral("adm-2");
    f.canceledByName = QStringLiteral("Carla Gerente");
    f.cancelReason = QStringLiteral("Cliente desistiu");
    f.cancellationOperatorId = QStringLiteral("op-8");
    f.cancellationOperatorName = QStringLiteral("Davi");
    // The two authorisation times, the cancel date and the creation time all differ, so a value
    // written to the wrong column shows up in the dump: 14:02, 15:07, 16:07 and 14:07.
    f.discountAuthorizedAt = fixedSaleTime() - std::chrono::minutes(5);
    f.cancellationAuthorizedAt = fixedSaleTime() + std::chrono::hours(1);
    // 50 + 50 less a change of 5 settles the net of 95. The paid amount of 100 thus differs from
    // the net, and two methods show which one is written as the sale's own.
    payWith(f,
            {salePayment(PaymentMethod::cash, 50),
             salePayment(PaymentMethod::creditCard, 50, QStringLiteral("pay-2"))},
            5);
    f.customerId = QStringLiteral("c-1");
    f.customerName = QStringLiteral("Maria");
    f.customerDocument = QStringLiteral("12345678909");
    f.customerPhone = QStringLiteral("(11) 98888-7777");
    f.branchOwnerId = QStringLiteral("branch-1");
    // Two separate states: this one is written to sync_status as text, the next one to status as
    // the number 3.
    f.status = SaleStatus::synced;
    f.saleStatus = SaleState::cancelled;
    f.cancelDate = fixedSaleTime() + std::chrono::hours(2);
    f.productionServiceType = QStringLiteral("Mesa");
    f.productionTableNumber = QStringLiteral("12");
    f.productionNotes = QStringLiteral("Sem cebola");
    return f;
}

// The key list reports a missing or misplaced key clearly; the dump then fixes the values and
// their JSON types as well, such as 100.0 for an amount against 0 for the app flag.
TEST(SaleTest, ToMapWritesTheFortyTwoKeysInOrder)
{
    const Json map = Sale(fullSaleFields()).toMap();
    // The receipt number is absent although the sale has one, 17; storedRowOf adds it for reading.
    // Several values appear under two keys, such as paid_value and paid_amount, and both must be
    // written.
    const QStringList keys = {
        "id",
        "user_id",
        "discount_authorized_by",
        "discount_authorized_by_name",
        "canceled_by",
        "canceled_by_name",
        "cancel_reason",
        "cancellation_operator_id",
        "cancellation_operator_name",
        "discount_authorized_at",
        "cancellation_authorized_at",
        "operator_id",
        "operator_name",
        "total_amount",
        "discount_value",
        "surcharge_value",
        "payment_method",
        "paid_value",
        "paid_amount",
        "change",
        "change_amount",
        "client_id",
        "client_name",
        "customer_name",
        "customer_document",
        "client_phone",
        "cpf_cnpj",
        "branch_owner_id",
        "production_service_type",
        "production_table_number",
        "production_notes",
        "origin",
        "app_id",
        "app_name",
        "app_paid",
        "status",
        "cancel_date",
        "sync_status",
        "is_active",
        "invoice_type",
        "created_date",
        "created_at",
    };
    EXPECT_EQ(keysOf(map), keys);
    // The payment method written is that of the first payment, cash, although a card payment
    // follows it.
    EXPECT_EQ(map.dump(),
              R"({"id":"sale-1","user_id":"account-1","discount_authorized_by":"adm-1",)"
              R"("discount_authorized_by_name":"Beto Gerente","canceled_by":"adm-2",)"
              R"("canceled_by_name":"Carla Gerente","cancel_reason":"Cliente desistiu",)"
              R"("cancellation_operator_id":"op-8","cancellation_operator_name":"Davi",)"
              R"("discount_authorized_at":"2026-03-05T14:02:09.123456",)"
              R"("cancellation_authorized_at":"2026-03-05T15:07:09.123456",)"
              R"("operator_id":"op-7","operator_name":"Ana Caixa","total_amount":100.0,)"
              R"("discount_value":10.0,"surcharge_value":5.0,"payment_method":"cash",)"
              R"("paid_value":100.0,"paid_amount":100.0,"change":5.0,"change_amount":5.0,)"
              R"("client_id":"c-1","client_name":"Maria","customer_name":"Maria",)"
              R"("customer_document":"12345678909","client_phone":"(11) 98888-7777",)"
              R"("cpf_cnpj":"12345678909","branch_owner_id":"branch-1",)"
              R"("production_service_type":"Mesa","production_table_number":"12",)"
              R"("production_notes":"Sem cebola","origin":"store","app_id":null,)"
              R"("app_name":null,"app_paid":0,"status":3,)"
              R"("cancel_date":"2026-03-05T16:07:09.123456","sync_status":"synced",)"
              R"("is_active":1,"invoice_type":2,"created_date":"2026-03-05T14:07:09.123456",)"
              R"("created_at":"2026-03-05T14:07:09.123456"})");

    // Without a user id the operator's is written; absent values are nulls.
    const Json plain = Sale(sampleSaleFields()).toMap();
    EXPECT_EQ(plain["user_id"], "op-7");
    // The map is const, and nlohmann's operator[] on a const object requires the key to exist.
    // These checks therefore rely on absent values being written as nulls and not left out.
    EXPECT_TRUE(plain["client_name"].is_null());
    EXPECT_TRUE(plain["cancel_date"].is_null());
    EXPECT_EQ(plain["status"], 2);
    EXPECT_EQ(plain["sync_status"], "pending_sync");
}

// Completes toMap to the row that fromMap expects. Without the added column a sale would come back
// with no receipt number.
Json storedRowOf(const Sale &sale)
{
    Json row = sale.toMap();
    // Both branches are Json, so a sale without a number gets a null in its column, and fromMap
    // has to take that as absent.
    row["receipt_number"] = sale.receiptNumber() ? Json(*sale.receiptNumber()) : Json();
    return row;
}

TEST(SaleTest, FromMapReadsBackWhatToMapWrote)
{
    const Sale sale(fullSaleFields());
    // Lines and payments are handed over separately because the map holds neither, apart from the
    // method of the first payment.
    const Sale read = Sale::fromMap(storedRowOf(sale), sale.items(), sale.payments());
    EXPECT_EQ(read, sale);
    EXPECT_EQ(read.toMap(), sale.toMap()); // every field, also those outside equality
    // The receipt number lies outside both equality and the map, and lines and payments lie
    // outside equality, so the checks above would miss their loss.
    EXPECT_EQ(read.receiptNumber(), 17);
    EXPECT_EQ(read.items(), sale.items());
    EXPECT_EQ(read.payments(), sale.payments());

    SaleFields appFields = sampleSaleFields();
    makeAppOrder(appFields, true);
    setNet(appFields, 95);
    payWith(appFields, {salePayment(PaymentMethod::app, 95)});
    const Sale appOrder(appFields);
    // No payments are passed, so the sale must rebuild one from its own columns: method app, value
    // 95. Anything else would be refused, since an order paid in the app needs exactly one app
    // payment for the full total.
    const Sale appRead = Sale::fromMap(storedRowOf(appOrder), appOrder.items(), {});
    EXPECT_EQ(appRead, appOrder);
    EXPECT_TRUE(appRead.appPaid());
    EXPECT_EQ(appRead.appName(), QStringLiteral("iFood"));
    EXPECT_FALSE(appRead.receiptNumber());
}

// A row in the form of earlier versions: only the oldest columns.
Json legacyRow()
{
    // The amounts are whole JSON numbers, which must be accepted as numeric. The paid amount and
    // creation time are present only under their second names, without paid_value or created_date.
    return {
        {"id", "old-1"},           {"total_amount", 30}, {"paid_amount", 30},
        {"payment_method", "pix"}, {"status", nullptr},  {"created_at", "2024-03-05T14:07:09.123"},
    };
}

TEST(SaleTest, FromMapReadsRowsOfEarlierVersions)
{
    // One line is needed because a sale without lines is refused, also when it is read from a row.
    const QList<SaleItem> items = {sampleSaleItem(QStringLiteral("old-1"))};

    const Sale oldest = Sale::fromMap(legacyRow(), items, {});
    // With neither operator_id nor user_id in the row, a fixed default operator is filled in,
    // since the constructor refuses a blank one.
    EXPECT_EQ(oldest.operatorId(), QStringLiteral("op-001"));
    EXPECT_EQ(oldest.operatorName(), QStringLiteral("Operador Padrão"));
    EXPECT_EQ(oldest.paidAmount(), 30);
    EXPECT_EQ(oldest.changeAmount(), 0);
    EXPECT_EQ(oldest.discountValue(), 0);
    EXPECT_EQ(oldest.surchargeValue(), 0);
    // A null status says nothing about either state, so the sale counts as not yet synced and as
    // confirmed.
    EXPECT_EQ(oldest.status(), SaleStatus::pendingSync);
    EXPECT_EQ(oldest.saleStatus(), SaleState::confirmed);
    EXPECT_EQ(oldest.origin(), SaleOrigin::store);
    EXPECT_FALSE(oldest.appPaid());
    EXPECT_EQ(oldest.createdAt(), *parseIsoTimestamp(QStringLiteral("2024-03-05T14:07:09.123")));
    EXPECT_EQ(oldest.customerDisplayName(), QStringLiteral("Consumidor Final"));
    // Without payment rows the sale is paid by its own column, in full.
    EXPECT_EQ(oldest.payments(), QList<SalePayment>{SalePayment({
                                     .id = QStringLiteral("pay-old-1"),
                                     .saleId = QStringLiteral("old-1"),
                                     .method = PaymentMethod::pix,
                                     .value = 30,
                                 })});

    // This row is edited step by step and read three times, so each read also sees the earlier
    // changes. Their order matters.
    Json row = legacyRow();
    row["payment_method"] = nullptr;
    row["user_id"] = "u-9";
    row["username"] = "Zé";
    // Text in status is taken as the sync state. It says nothing about cancellation, so the sale
    // state stays confirmed.
    row["status"] = "synced";
    row["change_amount"] = 0.0;
    row["client_name"] = "   ";
    row["cpf_client"] = "12345678909";
    row["cnpj_client"] = "11222333000181";
    const Sale older = Sale::fromMap(row, items, {});
    // A null payment method gives cash, where the untouched row gave Pix.
    EXPECT_EQ(older.payments().first().method(), PaymentMethod::cash);
    // The user id serves as operator id when that column is missing, and still fills its own
    // field.
    EXPECT_EQ(older.operatorId(), QStringLiteral("u-9"));
    EXPECT_EQ(older.userId(), QStringLiteral("u-9"));
    EXPECT_EQ(older.operatorName(), QStringLiteral("Zé"));
    EXPECT_EQ(older.status(), SaleStatus::synced);
    EXPECT_EQ(older.saleStatus(), SaleState::confirmed);
    EXPECT_EQ(older.customerDisplayName(), QStringLiteral("Consumidor Final"));
    // Both documents are present and the one in cpf_client wins; once it is erased below,
    // cnpj_client is used.
    EXPECT_EQ(older.customerDocument(), QStringLiteral("12345678909"));

    row.erase("cpf_client");
    EXPECT_EQ(Sale::fromMap(row, items, {}).customerDocument(), QStringLiteral("11222333000181"));
    // The current columns win over the older ones.
    row["sync_status"] = "pending_sync";
    row["paid_value"] = 30.0;
    row["paid_amount"] = 99.0;
    row["operator_id"] = "op-1";
    row["operator_name"] = "Ana";
    // The older columns are still in the row with other values: status says "synced", user_id
    // "u-9" and paid_amount 99. Had 99 been taken, the paid amount would not match the total of
    // 30.
    const Sale current = Sale::fromMap(row, items, {});
    EXPECT_EQ(current.status(), SaleStatus::pendingSync);
    EXPECT_EQ(current.paidAmount(), 30);
    EXPECT_EQ(current.operatorId(), QStringLiteral("op-1"));
    EXPECT_EQ(current.operatorName(), QStringLiteral("Ana"));
}

// The failures come from two stages. Missing columns and wrong JSON types are reported with the
// column's name, while a well-typed value that breaks a rule gives the same "Invalid argument(s)"
// text as direct construction.
TEST(SaleTest, FromMapRefusesMalformedRows)
{
    struct Row
    {
        const char *name;
        std::function<void(Json &)> change;
        const char *failure;
    };
    // Types are checked strictly: 3.0 is refused as a sale state because JSON holds it as a
    // floating number, and "1" is refused as an app flag. A null counts as absent. A paid amount
    // of 0 isn't taken as "no payment": it gives a payment of zero, which is refused. A discount
    // of 31 fails against the total of 30.
    const Row rows[] = {
        {"no total", [](Json &r) { r.erase("total_amount"); },
         "Campo total_amount da venda ausente."},
        {"no paid amount", [](Json &r) { r["paid_amount"] = nullptr; },
         "Campo paid_value ou paid_amount da venda ausente."},
        {"no created time", [](Json &r) { r.erase("created_at"); },
         "Campo created_date ou created_at da venda ausente."},
        {"a total as text", [](Json &r) { r["total_amount"] = "30"; },
         "Campo total_amount da venda deve ser numérico."},
        {"an operator id as a number", [](Json &r) { r["operator_id"] = 7; },
         "Campo operator_id da venda deve ser texto."},
        {"a created time that is not a time", [](Json &r) { r["created_at"] = "ontem"; },
         "Campo created_at da venda deve ser data e hora ISO-8601."},
        {"a receipt number as text", [](Json &r) { r["receipt_number"] = "12"; },
         "Campo receipt_number da venda deve ser inteiro."},
        {"an app flag as text", [](Json &r) { r["app_paid"] = "1"; },
         "Campo app_paid da venda deve ser numérico."},
        {"a sale state that is not whole", [](Json &r) { r["status"] = 3.0; },
         "Campo status da venda deve ser inteiro."},
        {"an unknown payment method", [](Json &r) { r["payment_method"] = "cheque"; },
         "Invalid argument(s): ERROR_INVALID_PAYMENT_METHOD"},
        {"an unknown sync state", [](Json &r) { r["sync_status"] = "SYNCED"; },
         "Invalid argument(s): ERROR_INVALID_SALE_STATUS"},
        {"a row that breaks a rule", [](Json &r) { r["discount_value"] = 31; },
         "Invalid argument(s): ERROR_SALE_DISCOUNT_TOO_HIGH"},
        {"a paid amount of zero gives a payment of zero", [](Json &r) { r["paid_amount"] = 0; },
         "Invalid argument(s): O valor do pagamento deve ser maior que zero."},
        {"not an object", [](Json &r) { r = Json::array(); },
         "Registro da venda deve ser um objeto."},
    };
    const QList<SaleItem> items = {sampleSaleItem(QStringLiteral("old-1"))};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Starting from the sparse row means a change to one column can't be masked by a newer
        // column with the same meaning.
        Json stored = legacyRow();
        row.change(stored);
        EXPECT_EQ(failureTextOf([&] { Sale::fromMap(stored, items, {}); }),
                  QString::fromUtf8(row.failure));
    }
}

TEST(SaleTest, CopyWithReplacesTheGivenFieldsAndChecksAgain)
{
    const Sale sale(fullSaleFields());
    const TimePoint cancelled = fixedSaleTime() + std::chrono::hours(3);
    // Designated initialisers must follow the order in which the members are declared, so new ones
    // can't be added just anywhere. Members left out keep the value of the original sale.
    const Sale copy = sale.copyWith({
        .cancelDate = cancelled,
        .customerName = QStringLiteral("João"),
        .saleStatus = SaleState::confirmed,
        .status = SaleStatus::pendingSync,
    });
    EXPECT_EQ(copy.cancelDate(), cancelled);
    EXPECT_EQ(copy.customerName(), QStringLiteral("João"));
    EXPECT_EQ(copy.saleStatus(), SaleState::confirmed);
    EXPECT_EQ(copy.status(), SaleStatus::pendingSync);
    EXPECT_EQ(copy.receiptNumber(), 17);
    EXPECT_EQ(copy.customerId(), QStringLiteral("c-1"));
    EXPECT_EQ(copy.payments(), sale.payments());
    EXPECT_EQ(copy.discountAuthorizedBy(), sale.discountAuthorizedBy());
    // Comparing the maps also covers fields that equality ignores, such as the audit ones.
    EXPECT_EQ(sale.copyWith({}).toMap(), sale.toMap());

    // An empty list counts as given, unlike a member left out, so it replaces the lines and the
    // constructor's rule then refuses the copy.
    EXPECT_EQ(failureTextOf([&] { sale.copyWith({.items = QList<SaleItem>{}}); }),
              QStringLiteral("Invalid argument(s): ERROR_SALE_ITEMS_EMPTY"));
}

// Two sales can be equal and still differ in lines, payment ids, receipt number or audit fields.
// Code that must notice such changes can't rely on == alone.
TEST(SaleTest, EqualityAndHashCoverTheSaleButNotItsLinesPaymentsOrAudit)
{
    const Sale sale(fullSaleFields());
    struct Row
    {
        const char *name;
        std::function<void(SaleFields &)> change;
        bool equal;
    };
    const Row rows[] = {
        {"another receipt number", [](SaleFields &f) { f.receiptNumber = 99; }, true},
        {"another user and audit",
         [](SaleFields &f) {
             // The comma expressions change three fields in one row; all of them must be ignored
             // for the sales to stay equal.
             f.userId.reset(), f.canceledBy = QStringLiteral("x"), f.branchOwnerId.reset();
         },
         true},
        {"other lines",
         [](SaleFields &f) {
             f.items = {sampleSaleItem(), sampleSaleItem(QStringLiteral("sale-2"))};
         },
         true},
        {"another payment id",
         [](SaleFields &f) {
             // Methods, values and change match the full sale, so only the payment ids differ and
             // the amounts compared by equality stay the same.
             payWith(f,
                     {salePayment(PaymentMethod::cash, 50, QStringLiteral("x")),
                      salePayment(PaymentMethod::creditCard, 50, QStringLiteral("y"))},
                     5);
         },
         true},
        {"another creation time",
         [](SaleFields &f) { f.createdAt += std::chrono::microseconds(1); }, false},
        {"another customer phone", [](SaleFields &f) { f.customerPhone.reset(); }, false},
        {"another sale state", [](SaleFields &f) { f.saleStatus = SaleState::confirmed; }, false},
        {"another kitchen note", [](SaleFields &f) { f.productionNotes.reset(); }, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SaleFields fields = fullSaleFields();
        row.change(fields);
        const Sale other(fields);
        EXPECT_EQ(other == sale, row.equal);
        if (row.equal) {
            // Equal sales must hash alike under the same seed, or hash containers would miss them.
            // Unequal ones aren't checked, since a collision is allowed.
            EXPECT_EQ(qHash(other, 3), qHash(sale, 3));
        }
    }
}

} // namespace
} // namespace pellacorda

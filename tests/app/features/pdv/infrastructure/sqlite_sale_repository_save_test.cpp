/*
 * Saves sales through the repository into a database held by a fixture and compares what the
 * tables then hold, as text, with values worked out by hand. The tests share one pattern: open a
 * cash session, build a sale's fields, take a snapshot of the rows, save, then compare rows or the
 * failure's text. Refused and interrupted saves are checked against that snapshot, and a following
 * save shows that no receipt number was used up. The last tests turn to reading: a plain
 * row-by-row reading serves as the reference that the repository's reads must equal, in their
 * results and in their failures.
 */
#include "core/domain/errors.h"
#include "core/storage/row_maps.h"
#include "support/failure_of.h"
#include "support/sale_store_fixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::saleLine;
using fixtures::salePaymentOf;
using fixtures::SaleStoreFixture;

// The part before the first dash, 7f3c2a10, comes back in the reason of the cash movements, so
// changing this id means changing those texts too.
const QString kSale = QStringLiteral("7f3c2a10-0000-4000-8000-000000000001");

// Two products, one of them on the kitchen ticket, paid by credit card in three instalments and
// in cash with change, for a customer whose name the checkout left blank.
SaleFields ticketSale(SaleStoreFixture &f)
{
    // The opening stocks of 10 and 5 are what the later balances count from: 10 - 2 = 8 and 5 -
    // 1.5 = 3.5. Only this product is on the kitchen ticket, and its code 77 is expected in the
    // ticket's payload.
    f.addProduct(QStringLiteral("lanche"), QStringLiteral("UN"), 10, true, "77");
    f.addProduct(QStringLiteral("suco"), QStringLiteral("L"), 5);
    f.addCustomer(QStringLiteral("c-1"), "Carla Souza", "11988887777", "12345678909");
    // The spaces around the trade name are deliberate input: the ticket is expected to carry it
    // trimmed. The second issuer has no trade name and is not the one the sale names, so a ticket
    // that took the wrong branch would show a different company.
    f.addIssuer("b-1", "Boa Vista Ltda", " Lanchonete Boa Vista ", 0);
    f.addIssuer("b-0", "Matriz", nullptr, 1);
    SaleFields sale = fixtures::counterSale(kSale);
    // The lines are listed with i-2 before i-1, and the payments below with pay-b before pay-a.
    // The tables are expected to keep this order while the fingerprint sorts by id, so putting
    // them in id order here would hide the difference. The total is 2 x 15 + 1.5 x 4 = 36.
    sale.items = {saleLine(kSale, QStringLiteral("i-2"), QStringLiteral("lanche"),
                           QStringLiteral("X-Burger"), 2, 15),
                  saleLine(kSale, QStringLiteral("i-1"), QStringLiteral("suco"),
                           QStringLiteral("Suco de laranja"), 1.5, 4)};
    sale.totalAmount = 36;
    sale.payments = {salePaymentOf(QStringLiteral("pay-b"), PaymentMethod::creditCard, 20, 3),
                     salePaymentOf(QStringLiteral("pay-a"), PaymentMethod::cash, 20)};
    // Paid 20 + 20 = 40, less 4 of change, gives the total of 36. The three amounts have to agree,
    // or the save refuses the sale.
    sale.paidAmount = 40;
    sale.changeAmount = 4;
    sale.customerId = QStringLiteral("c-1");
    // Spaces rather than an empty text: the save has to treat a blank name as absent and take the
    // customer's own, while the fingerprint still shows the two spaces.
    sale.customerName = QStringLiteral("  ");
    sale.branchOwnerId = QStringLiteral("b-1");
    sale.productionNotes = QStringLiteral("sem cebola");
    return sale;
}

TEST(SqliteSaleRepositorySaveTest, EveryTableHoldsTheSaleColumnByColumn)
{
    SaleStoreFixture f;
    f.openSession();
    const SaleFields sale = ticketSale(f);
    f.save(sale);

    // The fingerprint is taken from the sale as the caller gave it, with the blank customer name.
    // The row below holds the filled-in name next to this same fingerprint, which is what lets a
    // repeated save of the caller's sale be recognised.
    const QString fingerprint = SqliteSaleRepository::fingerprint(Sale(sale));
    EXPECT_EQ(
        f.rowsOf("sale"),
        QStringList{QStringLiteral(
                        "id=%1|code=<null>|user_id=adm-1|operator_name=Ana|"
                        "created_date=2026-03-05T14:07:09.123456|"
                        "confirmed_date=2026-03-05T14:07:09.123456|cancel_date=<null>|is_active=1|"
                        "branch_owner_id=b-1|status=2|discount_value=0.0|surcharge_value=0.0|"
                        "total_amount=36.0|paid_value=40.0|change=4.0|notes=<null>|"
                        "invoice_type=2|cpf_cnpj=12345678909|client_id=c-1|"
                        "client_name=Carla Souza|client_phone=11988887777|"
                        "payment_method=creditCard|stock_fingerprint=%2|sync_status=pending_sync|"
                        "production_service_type=<null>|production_table_number=<null>|"
                        "production_notes=sem cebola|operator_id=adm-1|"
                        "discount_authorized_by=<null>|discount_authorized_by_name=<null>|"
                        "discount_authorized_at=<null>|canceled_by=<null>|"
                        "canceled_by_name=<null>|cancel_reason=<null>|"
                        "cancellation_operator_id=<null>|cancellation_operator_name=<null>|"
                        "cancellation_authorized_at=<null>|customer_name=Carla Souza|"
                        "customer_document=12345678909|origin=store|app_id=<null>|"
                        "app_name=<null>|app_paid=0")
                        .arg(kSale, fingerprint)});
    // The first sale of a fresh store gets number 1. The number lives in its own table, and the
    // ticket's order_number repeats it as text.
    EXPECT_EQ(f.rowsOf("sale_receipt_number"),
              QStringList{QStringLiteral("number=1|sale_id=") + kSale});
    EXPECT_EQ(f.rowsOf("sale_item"),
              (QStringList{QStringLiteral("id=i-2|sale_id=%1|sellable_id=lanche|"
                                          "product_id=lanche|product_name=X-Burger|"
                                          "quantity=2.0|item_sale_price=15.0|total_price=30.0")
                               .arg(kSale),
                           QStringLiteral("id=i-1|sale_id=%1|sellable_id=suco|product_id=suco|"
                                          "product_name=Suco de laranja|quantity=1.5|"
                                          "item_sale_price=4.0|total_price=6.0")
                               .arg(kSale)}));
    // The payment rows keep what was handed over, so the cash payment stays at 20 here. The change
    // is taken off only in the cash movements further down.
    EXPECT_EQ(f.rowsOf("payment"),
              (QStringList{QStringLiteral("id=pay-b|sale_id=%1|payment_method_id=creditCard|"
                                          "value=20.0|paid_value=20.0|installments=3|status=1|"
                                          "created_date=2026-03-05T14:07:09.123456|"
                                          "machine_name=<null>")
                               .arg(kSale),
                           QStringLiteral("id=pay-a|sale_id=%1|payment_method_id=cash|"
                                          "value=20.0|paid_value=20.0|installments=1|status=1|"
                                          "created_date=2026-03-05T14:07:09.123456|"
                                          "machine_name=<null>")
                               .arg(kSale)}));

    // The movements' ids are new UUIDs; everything else is fixed.
    QStringList movements = f.rowsOf("cash_movement");
    // The size is asserted before the loop rewrites the texts, so a missing or extra movement
    // stops the test here instead of showing up as a long text difference.
    ASSERT_EQ(movements.size(), 2);
    for (QString &movement : movements) {
        // The first field of the row is "id=" and the UUID; section cuts the field out and mid(3)
        // drops the three characters of "id=".
        const QString id = movement.section(QLatin1Char('|'), 0, 0).mid(3);
        EXPECT_TRUE(
            QRegularExpression(
                QStringLiteral(
                    "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                .match(id)
                .hasMatch())
            << id.toStdString();
        // Once its form has been checked, the random id gives way to a fixed text, so that the
        // whole row can be compared exactly.
        movement.replace(id, QStringLiteral("<uuid>"));
    }
    // The movement's time is 14:07:10.000, not the sale's 14:07:09.123456: the two stamps are
    // separate, and a movement that copied the sale's date would fail here.
    const QString movementTail =
        QStringLiteral("|reference_id=%1|created_at=2026-03-05T14:07:10.000|"
                       "reverses_movement_id=<null>|operator_id=<null>|operator_name=<null>|"
                       "authorized_by=<null>|authorized_by_name=<null>|audit_source=<null>|"
                       "payment_label=<null>")
            .arg(kSale);
    // The card payment enters whole and the cash payment less the change, 20 - 4 = 16, so the
    // movements add up to the sale's 36. The reason holds the start of the sale's id, and the
    // instalments are added only for the card.
    EXPECT_EQ(movements,
              (QStringList{QStringLiteral("id=<uuid>|session_id=cx-1|type=sale|amount=20.0|"
                                          "payment_method=creditCard|"
                                          "reason=Venda #7f3c2a10 • Crédito 3x|"
                                          "category_id=<null>|category_name=<null>") +
                               movementTail,
                           QStringLiteral("id=<uuid>|session_id=cx-1|type=sale|amount=16.0|"
                                          "payment_method=cash|reason=Venda #7f3c2a10|"
                                          "category_id=<null>|category_name=<null>") +
                               movementTail}));

    // Quantities are written off as negative thousandths: 2 units become -2000 and 1.5 litres
    // -1500. The id is built from the kind, the sale and the product, so it is the same whenever
    // the same write-off is made. The single arg call fills both places marked %1.
    EXPECT_EQ(f.rowsOf("stock_movement"),
              (QStringList{QStringLiteral("id=[\"sale\",\"%1\",\"lanche\"]|sale_id=%1|"
                                          "product_id=lanche|kind=sale|delta_millis=-2000|"
                                          "unit_name=UN|created_at=2026-03-05T14:07:09.123456")
                               .arg(kSale),
                           QStringLiteral("id=[\"sale\",\"%1\",\"suco\"]|sale_id=%1|"
                                          "product_id=suco|kind=sale|delta_millis=-1500|"
                                          "unit_name=L|created_at=2026-03-05T14:07:09.123456")
                               .arg(kSale)}));
    // The inner query sorts the products so that the joined text has a fixed order. The product
    // the sale does not contain, arroz, keeps its 20.
    EXPECT_EQ(f.valueOf("SELECT group_concat(id || '=' || stock_quantity, ' ') FROM "
                        "(SELECT * FROM product ORDER BY id)"),
              "arroz=20.0 lanche=8.0 suco=3.5");

    // The ticket: the ticket product's line only, frozen with the branch's trade name.
    EXPECT_EQ(f.valueOf("SELECT status || ' ' || attempt_count || ' ' || "
                        "COALESCE(printing_started_at, last_printed_at, last_error, pdf_path, "
                        "'-') FROM production_order"),
              "pending 0 -");
    // The payload is compared as one text, so the order of the keys and the form of the numbers
    // (2.0, not 2) count as well. The customer's name is the filled-in one, the company name has
    // lost its outer spaces, and generated_at comes from the fixture's clock rather than from the
    // sale.
    EXPECT_EQ(f.valueOf("SELECT payload FROM production_order WHERE sale_id = '" +
                        kSale.toStdString() + "'"),
              R"({"version":1,"sale_id":")" + kSale.toStdString() +
                  R"(","company_name":"Lanchonete Boa Vista","order_number":"1",)"
                  R"("sale_created_at":"2026-03-05T14:07:09.123456","operator_name":"Ana",)"
                  R"("customer_name":"Carla Souza","generated_at":")" +
                  utcIsoTimestamp(f.now).toStdString() +
                  R"(","items":[{"product_id":"lanche","product_code":"77","name":"X-Burger",)"
                  R"("quantity":2.0,"unit":"UN"}],"service_type":null,"table_number":null,)"
                  R"("notes":"sem cebola"})");
}

TEST(SqliteSaleRepositorySaveTest, TheFingerprintLeavesOutAuditSyncAndCustomerSnapshot)
{
    // No cash session is opened: the fingerprint is a static function of the sale alone and reads
    // nothing from the store. That is why the customer's name stays as two spaces and the phone
    // and document stay null, although the customer has been added.
    SaleStoreFixture f;
    const SaleFields sale = ticketSale(f);
    // The expected text lists i-1 before i-2 and pay-a before pay-b, the reverse of the sale's own
    // order. Sorting by id makes the fingerprint independent of the order in which lines and
    // payments were entered.
    EXPECT_EQ(
        SqliteSaleRepository::fingerprint(Sale(sale)).toStdString(),
        R"({"sale":{"id":")" + kSale.toStdString() +
            R"(","user_id":"adm-1","operator_id":"adm-1","operator_name":"Ana",)"
            R"("total_amount":36.0,"discount_value":0.0,"surcharge_value":0.0,)"
            R"("payment_method":"creditCard","paid_value":40.0,"paid_amount":40.0,"change":4.0,)"
            R"("change_amount":4.0,"client_id":"c-1","client_name":"  ","client_phone":null,)"
            R"("cpf_cnpj":null,"branch_owner_id":"b-1","production_service_type":null,)"
            R"("production_table_number":null,"production_notes":"sem cebola","is_active":1,)"
            R"("invoice_type":2,"created_date":"2026-03-05T14:07:09.123456",)"
            R"("created_at":"2026-03-05T14:07:09.123456"},"items":[)"
            R"({"id":"i-1","sale_id":")" +
            kSale.toStdString() +
            R"(","sellable_id":"suco","product_id":"suco","product_name":"Suco de laranja",)"
            R"("item_sale_price":4.0,"unit_price":4.0,"quantity":1.5,"total_price":6.0},)"
            R"({"id":"i-2","sale_id":")" +
            kSale.toStdString() +
            R"(","sellable_id":"lanche","product_id":"lanche","product_name":"X-Burger",)"
            R"("item_sale_price":15.0,"unit_price":15.0,"quantity":2.0,"total_price":30.0}],)"
            R"("payments":[{"id":"pay-a","sale_id":")" +
            kSale.toStdString() +
            R"(","payment_method_id":"cash","value":20.0,"paid_value":20.0,"installments":1,)"
            R"("status":1},{"id":"pay-b","sale_id":")" +
            kSale.toStdString() +
            R"(","payment_method_id":"creditCard","value":20.0,"paid_value":20.0,)"
            R"("installments":3,"status":1}]})");

    // The copy differs in the authoriser, the authorisation time, the status and the cancel
    // reason. If any of them entered the fingerprint, a sale that was merely synced or audited
    // would look like a different one when saved again.
    SaleFields audited = sale;
    audited.discountAuthorizedBy = QStringLiteral("adm-9");
    audited.status = SaleStatus::synced;
    audited.discountAuthorizedAt = f.now;
    audited.cancelReason = QStringLiteral("engano");
    EXPECT_EQ(SqliteSaleRepository::fingerprint(Sale(audited)),
              SqliteSaleRepository::fingerprint(Sale(sale)));
}

TEST(SqliteSaleRepositorySaveTest, SavingTheSameSaleAgainWritesNothing)
{
    SaleStoreFixture f;
    f.openSession();
    const SaleFields sale = ticketSale(f);
    f.save(sale);
    // The snapshot is taken after the first save, so the comparison below covers rows added by the
    // second save as well as rows changed by it.
    const QStringList stored = f.everyRow();

    // The checkout saves again after a failure it could not see; the customer's values that the
    // first save filled in and a synced state are not a new content.
    SaleFields again = sale;
    again.status = SaleStatus::synced;
    f.save(again);
    EXPECT_EQ(f.everyRow(), stored);
    // A repeated save must not draw a new receipt number either: the sale keeps number 1.
    EXPECT_EQ(f.sales.getSaleById(kSale)->receiptNumber(), 1);

    // The changed sale is consistent in itself: the line becomes 1.5 x 4.5 = 6.75, the total
    // 36.75, and 20 + 20.75 - 4 = 36.75. So the refusal can come only from the id being already in
    // use with other content, not from amounts that disagree.
    SaleFields other = sale;
    other.items[1] = saleLine(kSale, QStringLiteral("i-1"), QStringLiteral("suco"),
                              QStringLiteral("Suco de laranja"), 1.5, 4.5);
    other.totalAmount = 36.75;
    other.paidAmount = 40.75;
    other.payments[1] = salePaymentOf(QStringLiteral("pay-a"), PaymentMethod::cash, 20.75);
    EXPECT_EQ(failureOf([&] { f.save(other); }),
              QStringLiteral("StateError: Identificador de venda já utilizado por outro "
                             "conteúdo ou histórico."));
    // Status 3 marks the stored sale as cancelled. The sale saved next is identical to the first
    // one, so without a check of the stored status it would pass as a harmless repetition.
    f.database().exec("UPDATE sale SET status = 3");
    const QStringList cancelled = f.everyRow();
    EXPECT_EQ(failureOf([&] { f.save(sale); }),
              QStringLiteral("StateError: Esta venda já foi cancelada e não pode ser regravada."));
    EXPECT_EQ(f.everyRow(), cancelled);
}

// Each refusal comes before the first write: nothing of the sale, no receipt number.
TEST(SqliteSaleRepositorySaveTest, RefusalsLeaveNothingBehind)
{
    // One refusal: arrange receives a fresh store with an open session and a valid sale, and
    // spoils one or the other. The failure is the exact text expected both from the save and from
    // the validation alone.
    struct Case
    {
        const char *name;
        std::function<void(SaleStoreFixture &, SaleFields &)> arrange;
        QString failure;
        // Run after the refusal and before the next sale. The default does nothing; only a case
        // that disturbs the store for every later sale, such as the closed session, has to undo
        // it.
        const char *restore = "SELECT 1"; // what the next sale needs back
    };
    // Builds a line at the fixed price of 10, with an id joined from the sale and the product. The
    // name is decoded as UTF-8 because names such as "Feijão" have accents; the product ids are
    // plain ASCII, where Latin-1 gives the same text.
    const auto line = [](const SaleFields &sale, const char *product, const char *name,
                         double quantity) {
        return saleLine(sale.id, sale.id + QLatin1String(product), QString::fromLatin1(product),
                        QString::fromUtf8(name), quantity, 10);
    };
    const QList<Case> cases = {
        {"a cancelled sale", [](SaleStoreFixture &, SaleFields &s) { s.saleStatus = 3; },
         QStringLiteral("StateError: Somente vendas confirmadas podem gerar uma nova baixa.")},
        {"no open session",
         [](SaleStoreFixture &f, SaleFields &) {
             f.database().exec("UPDATE cash_session SET status = 'closed'");
         },
         QStringLiteral("StateError: Caixa fechado. Abra o caixa antes de registrar vendas."),
         "UPDATE cash_session SET status = 'open'"},
        {"a product deactivated after the first line",
         [&](SaleStoreFixture &f, SaleFields &s) {
             // The bad product goes on the second line, after a valid one. A save that checked and
             // wrote line by line would have stored something before reaching it. The total and
             // the payment are raised to 20 so that the amounts still agree.
             f.addProduct(QStringLiteral("feijao"), QStringLiteral("UN"), 5);
             f.database().exec("UPDATE product SET is_active = 0 WHERE id = 'feijao'");
             s.items.append(line(s, "feijao", "Feijão 1kg", 1));
             s.totalAmount = 20;
             s.paidAmount = 20;
             s.payments = {salePaymentOf(QStringLiteral("p"), PaymentMethod::pix, 20)};
         },
         QStringLiteral("StateError: Produto Feijão 1kg não está disponível para venda.")},
        {"an unknown product",
         [&](SaleStoreFixture &, SaleFields &s) { s.items = {line(s, "sumiu", "Sumiu", 1)}; },
         QStringLiteral("StateError: Produto Sumiu não está disponível para venda.")},
        {"a fraction of a unit product",
         [&](SaleStoreFixture &, SaleFields &s) {
             // Half a unit at 10 makes 5, and total, paid amount and payment all follow it. The
             // fraction is then the only thing wrong with the sale.
             s.items = {line(s, "arroz", "Arroz", 0.5)};
             s.totalAmount = 5;
             s.paidAmount = 5;
             s.payments = {salePaymentOf(QStringLiteral("p"), PaymentMethod::pix, 5)};
         },
         QStringLiteral("FormatError: Este produto não aceita quantidades fracionadas.")},
        {"a ten-thousandth of a kilogram",
         [&](SaleStoreFixture &f, SaleFields &s) {
             // Stock is counted in thousandths, and 0.0005 kg would be half of one. Kilograms do
             // take fractions, so this case reaches the limit on decimals instead of the refusal
             // of fractions above.
             f.addProduct(QStringLiteral("queijo"), QStringLiteral("KG"), 5);
             s.items.append(line(s, "queijo", "Queijo", 0.0005));
         },
         QStringLiteral("FormatError: Informe uma quantidade com até 3 casas decimais.")},
        {"a discount nobody authorised",
         [](SaleStoreFixture &, SaleFields &s) {
             // The discount of 1 leaves 9 of 10 to pay, and the payment matches it. What is
             // missing is only the authoriser; the next case names one, and the expected message
             // changes accordingly.
             s.discountValue = 1;
             s.paidAmount = 9;
             s.payments = {salePaymentOf(QStringLiteral("p"), PaymentMethod::pix, 9)};
         },
         QStringLiteral("StateError: O desconto precisa de autorização administrativa.")},
        {"an authoriser who is not an administrator",
         [](SaleStoreFixture &, SaleFields &s) {
             s.discountValue = 1;
             s.discountAuthorizedBy = QStringLiteral("operator-default");
             s.paidAmount = 9;
             s.payments = {salePaymentOf(QStringLiteral("p"), PaymentMethod::pix, 9)};
         },
         QStringLiteral("StateError: O administrador autorizador não está mais ativo.")},
        {"an operator who is no longer active",
         [](SaleStoreFixture &, SaleFields &s) { s.operatorId = QStringLiteral("seller-gone"); },
         QStringLiteral("StateError: O operador não está mais ativo.")},
        {"kept amounts off the net by a cent",
         [](SaleStoreFixture &, SaleFields &s) {
             // The records count 9.015 as 902 cents, less 5 of change: the net's 897. The
             // drawer would keep 9.015 - 0.05, which rounds to 8.96.
             s.items = {saleLine(s.id, s.id + QStringLiteral("-i1"), QStringLiteral("arroz"),
                                 QStringLiteral("Arroz"), 1, 8.97)};
             s.totalAmount = 8.97;
             s.paidAmount = 9.015;
             s.changeAmount = 0.05;
             s.payments = {salePaymentOf(QStringLiteral("p1"), PaymentMethod::cash, 9.015)};
         },
         QStringLiteral("StateError: Pagamentos da venda não conferem com o total.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaleStoreFixture f;
        f.openSession();
        // This sale takes receipt number 1, so the number given to the sale after the refusal
        // tells whether the refused one used up a number.
        f.save(fixtures::counterSale(QStringLiteral("first")));
        SaleFields sale = fixtures::counterSale(QStringLiteral("refused"));
        c.arrange(f, sale);
        // Taken after arrange, which may itself add products or change rows; taken earlier, the
        // comparison would blame the save for those changes.
        const QStringList before = f.everyRow();
        EXPECT_EQ(failureOf([&] { f.save(sale); }), c.failure);
        // The validation on its own must give the same failure as the save, so that a caller can
        // ask beforehand and get the answer the save would give. The rows are compared after both
        // calls, which covers the validation as well.
        EXPECT_EQ(failureOf([&] { f.sales.validateSaleForSave(Sale(sale)); }), c.failure);
        EXPECT_EQ(f.everyRow(), before);
        f.database().exec(c.restore);
        f.save(fixtures::counterSale(QStringLiteral("next")));
        // The refused sale came between numbers 1 and 2 and left no gap.
        EXPECT_EQ(f.sales.getSaleById(QStringLiteral("next"))->receiptNumber(), 2);
    }
}

// A failure at any write rolls back every row of the sale, the receipt number included.
TEST(SqliteSaleRepositorySaveTest, AFailureAtAnyWriteStoresNothingOfTheSale)
{
    // The tables the save inserts into, each made to fail in turn. A new table written by the save
    // needs its name here to be covered.
    for (const char *table : {"sale", "sale_receipt_number", "production_order", "sale_item",
                              "payment", "cash_movement", "stock_movement"}) {
        SCOPED_TRACE(table);
        SaleStoreFixture f;
        f.openSession();
        f.save(fixtures::counterSale(QStringLiteral("first")));
        // Building the sale adds products, a customer and issuers to the store, so it has to come
        // before the snapshot.
        const SaleFields sale = ticketSale(f);
        const QStringList before = f.everyRow();
        // A temporary trigger belongs to one connection and leaves the main schema as it was, so
        // it acts only on writes made through the connection the fixture hands out. RAISE(ABORT)
        // undoes just the failing statement; the rows written before it go only if the save rolls
        // back its transaction.
        f.database().exec(std::string("CREATE TEMP TRIGGER fail BEFORE INSERT ON main.") + table +
                          " BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
        EXPECT_EQ(failureOf([&] { f.save(sale); }), QStringLiteral("other: disco cheio"));
        f.database().exec("DROP TRIGGER fail");
        EXPECT_EQ(f.everyRow(), before);
        // The very same sale is saved once the trigger is gone. It gets number 2, so the failed
        // attempt left neither a number nor a trace that would make the id count as used.
        f.save(sale);
        EXPECT_EQ(f.sales.getSaleById(kSale)->receiptNumber(), 2);
    }
    SaleStoreFixture f;
    f.openSession();
    const SaleFields sale = ticketSale(f);
    const QStringList before = f.everyRow();
    // The stock balance changes by an update, which the insert triggers above do not reach. The
    // condition lets the update of lanche through and stops that of suco, the sale's second
    // product.
    f.database().exec("CREATE TEMP TRIGGER fail BEFORE UPDATE ON main.product "
                      "WHEN NEW.id = 'suco' BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    EXPECT_EQ(failureOf([&] { f.save(sale); }), QStringLiteral("other: disco cheio"));
    EXPECT_EQ(f.everyRow(), before);
    // And so does the invoice's write that the save runs before its commit.
    f.database().exec("DROP TRIGGER fail");
    // The callback runs inside the save's transaction: it already sees the one sale row, which the
    // comparison afterwards must no longer find. Its exception has to reach the caller unchanged,
    // since the expected text is the one thrown here.
    EXPECT_EQ(failureOf([&] {
                  f.sales.saveSaleWithOpenCash(Sale(sale), [&] {
                      EXPECT_EQ(f.valueOf("SELECT COUNT(*) FROM sale"), "1");
                      throw StateError(QStringLiteral("NFC-e não registrada."));
                  });
              }),
              QStringLiteral("StateError: NFC-e não registrada."));
    EXPECT_EQ(f.everyRow(), before);
}

TEST(SqliteSaleRepositorySaveTest, ChangeIsTakenFromTheCashPaymentsInOrder)
{
    struct Case
    {
        const char *name;
        QList<SalePayment> payments;
        double change;
        QStringList movements; // method and amount of each
    };
    // Both cases keep a net of 95. In the first, 5 of change comes off the cash payment, 50 - 5 =
    // 45, and the card stays at 50. In the second, the change of 8 uses up the first 3 entirely,
    // which then makes no movement, and the remaining 5 comes off the next: 100 - 5 = 95.
    const QList<Case> cases = {
        {"cash and card",
         {salePaymentOf(QStringLiteral("p1"), PaymentMethod::cash, 50),
          salePaymentOf(QStringLiteral("p2"), PaymentMethod::creditCard, 50)},
         5,
         {QStringLiteral("cash 45.0"), QStringLiteral("creditCard 50.0")}},
        {"a cash payment used up by change",
         {salePaymentOf(QStringLiteral("p1"), PaymentMethod::cash, 3),
          salePaymentOf(QStringLiteral("p2"), PaymentMethod::cash, 100)},
         8,
         {QStringLiteral("cash 95.0")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaleStoreFixture f;
        f.openSession();
        SaleFields sale = fixtures::counterSale(QStringLiteral("s"));
        // Ten at 10 make 100, and less the discount of 10 plus the surcharge of 5 the net is 95.
        // That equals the payments less the change in both cases: 100 - 5 and 103 - 8.
        sale.items = {saleLine(sale.id, QStringLiteral("i"), QStringLiteral("arroz"),
                               QStringLiteral("Arroz"), 10, 10)};
        sale.totalAmount = 100;
        sale.discountValue = 10;
        sale.surchargeValue = 5;
        sale.discountAuthorizedBy = QStringLiteral("adm-1");
        sale.payments = c.payments;
        // Cleared first because the sale from the fixture already has a paid amount, and the loop
        // adds to it.
        sale.paidAmount = 0;
        for (const SalePayment &payment : c.payments)
            sale.paidAmount += payment.value();
        sale.changeAmount = c.change;
        f.save(sale);
        QStringList movements;
        // Ordering by rowid gives the movements in the order they were inserted, which is the
        // order the cases expect.
        SQLite::Statement query(f.database(),
                                "SELECT payment_method, amount FROM cash_movement ORDER BY rowid");
        while (query.executeStep())
            movements.append(QString::fromStdString(query.getColumn(0).getString() + " " +
                                                    query.getColumn(1).getString()));
        EXPECT_EQ(movements, c.movements);
        // A payment used up by change loses its cash movement but keeps its payment row, so this
        // count follows the payments and not the movements.
        EXPECT_EQ(f.valueOf("SELECT COUNT(*) FROM payment"), std::to_string(c.payments.size()));
    }
}

TEST(SqliteSaleRepositorySaveTest, LinesOfOneProductMakeOneWriteOff)
{
    SaleStoreFixture f;
    f.openSession();
    f.addProduct(QStringLiteral("queijo"), QStringLiteral("KG"), 10);
    SaleFields sale = fixtures::counterSale(QStringLiteral("s"));
    // Two lines of the same product: 1.5 + 2.25 = 3.75 kg, at 10 each 37.5.
    sale.items = {saleLine(sale.id, QStringLiteral("a"), QStringLiteral("queijo"),
                           QStringLiteral("Queijo"), 1.5, 10),
                  saleLine(sale.id, QStringLiteral("b"), QStringLiteral("queijo"),
                           QStringLiteral("Queijo"), 2.25, 10)};
    sale.totalAmount = 37.5;
    sale.paidAmount = 37.5;
    sale.payments = {salePaymentOf(QStringLiteral("p"), PaymentMethod::debitCard, 37.5)};
    f.save(sale);
    // group_concat would put a comma between two movements, so the bare -3750 shows both the sum
    // and that there is a single row.
    EXPECT_EQ(f.valueOf("SELECT group_concat(delta_millis) FROM stock_movement"), "-3750");
    EXPECT_EQ(f.valueOf("SELECT stock_quantity FROM product WHERE id = 'queijo'"), "6.25");
    // The product was added without being put on the kitchen ticket, so the sale makes no
    // production order at all, not even an empty one.
    EXPECT_EQ(f.valueOf("SELECT COUNT(*) FROM production_order"), "0");
}

TEST(SqliteSaleRepositorySaveTest, AppOrdersAndCustomersAsTheSaleCarriesThem)
{
    SaleStoreFixture f;
    f.openSession();
    f.addCustomer(QStringLiteral("c-1"), "Carla Souza", "11988887777", "12345678909");
    SaleFields app = fixtures::counterSale(QStringLiteral("app"));
    app.origin = QStringLiteral("app");
    app.appId = QStringLiteral("ifood");
    app.appName = QStringLiteral("iFood");
    app.appPaid = true;
    app.payments = {salePaymentOf(QStringLiteral("p"), PaymentMethod::app, 10)};
    app.customerId = QStringLiteral("c-1");
    // This name is not blank, so it must stay as given. The phone and the document are not set,
    // and the row is expected to take those two from the customer's record.
    app.customerName = QStringLiteral("Cliente do app");
    f.save(app);
    // The payment method says only that an app was used; the label next to it carries the app's
    // display name from the sale, not its id.
    EXPECT_EQ(f.valueOf("SELECT payment_method || ' ' || payment_label FROM cash_movement"),
              "app iFood");
    EXPECT_EQ(f.valueOf("SELECT client_name || '|' || client_phone || '|' || cpf_cnpj || '|' || "
                        "origin || '|' || app_name || '|' || app_paid FROM sale"),
              "Cliente do app|11988887777|12345678909|app|iFood|1");
}

TEST(SqliteSaleRepositorySaveTest, DiscountsNeedAnAuthoriserWhoMayStillAdminister)
{
    SaleStoreFixture f;
    f.openSession();
    // States the ground for what follows: with no row among the operators, adm-1 must still be
    // accepted as an authoriser.
    ASSERT_EQ(f.valueOf("SELECT COUNT(*) FROM operators"), "0");
    SaleFields own = fixtures::counterSale(QStringLiteral("own"));
    own.discountValue = 1;
    own.discountAuthorizedBy = QStringLiteral("adm-1");
    own.discountAuthorizedByName = QStringLiteral("Ana");
    own.discountAuthorizedAt = f.now;
    own.paidAmount = 9;
    own.payments = {salePaymentOf(QStringLiteral("p"), PaymentMethod::pix, 9)};
    f.save(own);

    // A salesperson's discount carries the administrator whose credentials the dialog checked.
    f.operatorSession.bindSalesperson();
    // The sale is a copy of the accepted one under a new id, because the old id with other content
    // would be refused for that reason first. The expected message concerns the authoriser and not
    // the operator, so the refusal is due to web-admin.
    EXPECT_EQ(failureOf([&] {
                  SaleFields sale = own;
                  sale.id = QStringLiteral("seller");
                  sale.operatorId = QStringLiteral("seller-1");
                  sale.userId = sale.operatorId;
                  sale.discountAuthorizedBy = QStringLiteral("web-admin");
                  f.save(sale);
              }),
              QStringLiteral("StateError: O administrador autorizador não está mais ativo."));
    // Only the administrator's own sale is stored; the refused one left no row.
    EXPECT_EQ(f.valueOf("SELECT group_concat(id) FROM sale"), "own");
}

TEST(SqliteSaleRepositorySaveTest, ReadsGiveTheStoredSales)
{
    SaleStoreFixture f;
    f.openSession();
    f.addCustomer(QStringLiteral("c-1"), "Carla Souza", "11988887777", "12345678909");
    SaleFields first = fixtures::counterSale(QStringLiteral("first"));
    SaleFields second = fixtures::counterSale(QStringLiteral("second"));
    second.createdAt = first.createdAt + std::chrono::minutes(1);
    // The surcharge raises what is due from 10 to 12, so the payment follows. It also matters
    // further down, where it keeps this sale out of those marked as synced.
    second.surchargeValue = 2;
    second.paidAmount = 12;
    second.payments = {salePaymentOf(QStringLiteral("p"), PaymentMethod::pix, 12)};
    SaleFields third = fixtures::counterSale(QStringLiteral("third"));
    third.createdAt = first.createdAt + std::chrono::minutes(2);
    // Saved out of order on purpose: second gets number 1, first number 2 and third number 3.
    // Creation time and receipt number then disagree, so the tests below can tell which of them a
    // list is sorted by.
    for (const SaleFields &sale : {second, first, third})
        f.save(sale);
    // A row of an earlier version without its customer's name is completed when read.
    f.database().exec("UPDATE sale SET client_id = 'c-1', client_name = NULL WHERE id = 'third'");

    const std::optional<Sale> read = f.sales.getSaleById(QStringLiteral("first"));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, Sale(first));
    EXPECT_EQ(read->receiptNumber(), 2);
    EXPECT_EQ(read->items(), Sale(first).items());
    EXPECT_EQ(read->payments().size(), 1);
    // An unknown id gives an empty result, not an exception.
    EXPECT_FALSE(f.sales.getSaleById(QStringLiteral("none")));

    QStringList order;
    for (const Sale &sale : f.sales.getAllSales())
        order.append(sale.id() + QLatin1Char('#') + QString::number(*sale.receiptNumber()));
    // Newest creation first: third, second, first. Sorting by number would have put first#2 ahead
    // of second#1.
    EXPECT_EQ(order, (QStringList{QStringLiteral("third#3"), QStringLiteral("second#1"),
                                  QStringLiteral("first#2")}));
    EXPECT_EQ(f.sales.getAllSales().front().customerName(), QStringLiteral("Carla Souza"));

    // An empty list has to be accepted and change nothing; first and second must still be there to
    // be marked by the next call.
    f.sales.markSalesAsSynced({});
    f.sales.markSalesAsSynced({QStringLiteral("first"), QStringLiteral("second")});
    order.clear();
    // The pending sales come oldest first, the opposite of the full list, and without their
    // receipt numbers.
    for (const Sale &sale : f.sales.getPendingSales()) {
        EXPECT_FALSE(sale.receiptNumber());
        order.append(sale.id());
    }
    // The sale with a surcharge stays pending: the sync never uploads it.
    EXPECT_EQ(order, (QStringList{QStringLiteral("second"), QStringLiteral("third")}));

    // SQLite accepts a text in a numeric column, so the mistake is found only on reading. It must
    // be reported as a format failure instead of being read as zero.
    f.database().exec("UPDATE sale SET total_amount = 'dez' WHERE id = 'third'");
    EXPECT_TRUE(failureOf([&] { f.sales.getAllSales(); }).startsWith(QStringLiteral("Format")));
}

// The plain reading the store's own must match: each row as its map, each sale's lines and
// payments by their own query.
Sale mappedSale(SQLite::Database &database, const QString &id)
{
    // Runs a query for one sale and turns each row into a record with the function given. The
    // list's element type is deduced from that function's result; the call inside decltype is not
    // executed.
    const auto recordsOf = [&](const char *sql, auto fromMap) {
        SQLite::Statement query(database, sql);
        query.bind(1, id.toStdString());
        QList<decltype(fromMap(nlohmann::ordered_json()))> records;
        while (query.executeStep())
            records.append(fromMap(rowOf(query)));
        return records;
    };
    // The left join keeps sales that have no receipt number, such as the rows the next test
    // inserts by hand; an inner join would not find them.
    SQLite::Statement sale(database, R"sql(
        SELECT s.*, r.number AS receipt_number
        FROM sale s LEFT JOIN sale_receipt_number r ON r.sale_id = s.id WHERE s.id = ?
    )sql");
    sale.bind(1, id.toStdString());
    // Not an ASSERT, because that macro returns without a value and so cannot be used in a
    // function that returns a sale.
    EXPECT_TRUE(sale.executeStep());
    return Sale::fromMap(
        rowOf(sale),
        recordsOf("SELECT * FROM sale_item WHERE sale_id = ? ORDER BY rowid", SaleItem::fromMap),
        recordsOf("SELECT * FROM payment WHERE sale_id = ? ORDER BY rowid", SalePayment::fromMap));
}

// Lines and payments are compared apart from the sale's own map. The receipt number is left to the
// caller: pending sales are read without it and still have to pass here.
void expectSameSale(const Sale &read, const Sale &mapped)
{
    SCOPED_TRACE(mapped.id().toStdString());
    EXPECT_EQ(read.toMap(), mapped.toMap());
    EXPECT_EQ(read.items(), mapped.items());
    EXPECT_EQ(read.payments(), mapped.payments());
}

// Rows of every shape earlier versions left, read whole or one by one, as their maps read; the
// lines of other sales, even broken ones, take no part.
TEST(SqliteSaleRepositorySaveTest, EveryReadGivesWhatTheRowsMapsGive)
{
    SaleStoreFixture f;
    f.openSession();
    f.addProduct(QStringLiteral("agua"), QStringLiteral("L"), 5);
    SaleFields saved = fixtures::counterSale(QStringLiteral("saved"));
    // The extra line costs 0.125 x 4 = 0.5, which is what the total and the paid amount are raised
    // by. The quantity has three decimals, the most a save accepts.
    saved.items.append(saleLine(QStringLiteral("saved"), QStringLiteral("a-0"),
                                QStringLiteral("agua"), QStringLiteral("Água"), 0.125, 4));
    saved.totalAmount += 0.5;
    saved.paidAmount += 0.5;
    saved.payments = {salePaymentOf(QStringLiteral("p"), PaymentMethod::cash, saved.paidAmount)};
    f.save(saved);
    // Written directly, since the repository would not store such rows: a status given as text,
    // dates with a space, an offset or a Z, no receipt numbers, and a sale without payments. Line
    // x-1 belongs to no stored sale, and b-1 holds its sale's id as a blob, which SQLite does not
    // count as equal to the same text. Both have an unreadable quantity, so a read that picked
    // them up would fail.
    f.database().exec(R"sql(
        INSERT INTO sale (id, user_id, created_date, status, total_amount, paid_value,
                          payment_method, sync_status, cancel_date, client_name)
        VALUES ('legacy', 'u-9', '2026-03-05 08:00:00', 'synced', 30, 30, 'pix', 'pending_sync',
                '2026-03-06T10:00:00.5-03:00', 'Zé'),
               ('utc', 'u-9', '2026-03-05T11:00:00Z', 3, 12.5, 12.5, 'debitCard', 'synced',
                '2026-03-05T12:00:00.123456', NULL);
        INSERT INTO sale_item (id, sale_id, sellable_id, product_id, product_name, quantity,
                               item_sale_price, total_price)
        VALUES ('l-2', 'legacy', 'p-2', 'p-2', 'Feijão', 2, 10, 20),
               ('l-1', 'legacy', 'p-1', 'p-1', 'Arroz', 1, 10, 10),
               ('u-1', 'utc', 'p-1', 'p-1', 'Arroz', 1.25, 10, 12.5),
               ('x-1', 'gone', 'p-1', 'p-1', 'Arroz', 'muito', 1, 1),
               ('b-1', CAST('utc' AS BLOB), 'p-1', 'p-1', 'Arroz', 'muito', 1, 1);
        INSERT INTO payment (id, sale_id, payment_method_id, value, paid_value, installments,
                             created_date)
        VALUES ('u-p', 'utc', 'debitCard', 12.5, 12.5, 1, '2026-03-05T11:00:00Z');
    )sql");

    const QList<Sale> all = f.sales.getAllSales();
    ASSERT_EQ(all.size(), 3);
    for (const Sale &sale : all) {
        const Sale mapped = mappedSale(f.database(), sale.id());
        // Dereferenced without a check because the id has just come from the full list.
        const Sale one = *f.sales.getSaleById(sale.id());
        expectSameSale(sale, mapped);
        expectSameSale(one, mapped);
        EXPECT_EQ(sale.receiptNumber(), mapped.receiptNumber());
        EXPECT_EQ(one.receiptNumber(), mapped.receiptNumber());
    }
    // The pending sales are read without their numbers.
    const QList<Sale> pending = f.sales.getPendingSales();
    // The saved and the legacy sale; the third is already marked as synced.
    ASSERT_EQ(pending.size(), 2);
    for (const Sale &sale : pending)
        expectSameSale(sale, mappedSale(f.database(), sale.id()));

    // A mistyped column is named alike.
    for (const char *change :
         {"UPDATE sale SET total_amount = 'dez' WHERE id = 'utc'",
          "UPDATE sale SET total_amount = 12.5, created_date = 5 WHERE id = 'utc'",
          "UPDATE sale SET created_date = '2026-03-05T11:00:00Z', "
          "cancel_date = '05/03/2026' WHERE id = 'utc'",
          "UPDATE sale SET cancel_date = NULL WHERE id = 'utc'; "
          "UPDATE sale_item SET quantity = X'31' WHERE id = 'u-1'"}) {
        // The changes build on one another: each first puts right the column spoiled by the one
        // before and then spoils its own, so a single column is wrong at a time. Their order
        // therefore matters.
        SCOPED_TRACE(change);
        f.database().exec(change);
        const QString failure = failureOf([&] { mappedSale(f.database(), QStringLiteral("utc")); });
        // Pins the reference first. If the plain reading did not fail, or failed in some other
        // way, the equalities below could hold without showing that the column is named.
        EXPECT_TRUE(failure.startsWith(QStringLiteral("FormatError: Campo ")))
            << failure.toStdString();
        // One unreadable sale makes the reading of the whole list fail, with the same text as
        // reading that sale alone; it is not silently left out.
        EXPECT_EQ(failureOf([&] { f.sales.getAllSales(); }), failure);
        EXPECT_EQ(failureOf([&] { f.sales.getSaleById(QStringLiteral("utc")); }), failure);
    }
}

} // namespace
} // namespace pellacorda

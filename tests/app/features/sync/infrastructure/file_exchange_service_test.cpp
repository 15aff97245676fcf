/*
 * Reads product lists from JSON text and writes sales as CSV and JSON, comparing results and error
 * texts exactly in most cases. On import, the list is found first and each element is then built
 * into a product from its top level and its nested `sellable`; one refused element fails the whole
 * call. On export, both formats start from the same sample sale, which shows where they treat the
 * same value differently.
 */
#include "features/sync/infrastructure/file_exchange_service.h"

#include "support/failure_of.h"
#include "support/sale_fixture.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

QList<Product> parsed(const QString &text)
{
    return FileExchangeService().parseProductsFromJson(text);
}

TEST(FileExchangeService, ReadsTheThreeListFormsAndRefusesAnyOther)
{
    const QString product = QStringLiteral(R"({"id": 42, "name": "Café", "price": 9.5})");
    // In the last form `results` is a number, so the reader must go on to `products` instead of
    // failing at the first known key. The numeric id 42 comes out as text in each form.
    for (const QString &text :
         {QStringLiteral("[%1]").arg(product), QStringLiteral(R"({"results": [%1]})").arg(product),
          QStringLiteral(R"({"products": [%1]})").arg(product),
          QStringLiteral(R"({"results": 1, "products": [%1]})").arg(product)}) {
        SCOPED_TRACE(text.toStdString());
        const QList<Product> products = parsed(text);
        ASSERT_EQ(products.size(), 1);
        EXPECT_EQ(products[0].id(), "42");
        EXPECT_EQ(products[0].name(), "Café");
        EXPECT_EQ(products[0].price(), 9.5);
    }
    for (const QString &text :
         {QStringLiteral(R"({"items": []})"), QStringLiteral(R"("text")"), QStringLiteral("7")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(failureOf([&] { parsed(text); }), "FormatError: ERROR_SYNC_FILE_FORMAT_INVALID");
    }
    // Text that is not JSON gives the same kind of error as a wrong form, but only its start is
    // compared here.
    EXPECT_TRUE(failureOf([] { parsed(QStringLiteral("{not json")); }).startsWith("FormatError"));
    EXPECT_TRUE(parsed(QStringLiteral("[]")).isEmpty());
    // Elements and `sellable` must be objects.
    EXPECT_TRUE(failureOf([] { parsed(QStringLiteral("[1]")); }).startsWith("StateError"));
    EXPECT_TRUE(failureOf([] {
                    parsed(QStringLiteral(R"([{"id": "1", "name": "a", "sellable": []}])"));
                }).startsWith("StateError"));
}

TEST(FileExchangeService, BuildsEachProductFromTheTopLevelAndItsSellable)
{
    // Precedence differs by field: the first product takes its id from the top level, but its name
    // from `sellable` although the top level has one. Stock is accepted as an object with a
    // quantity or as text, and `true` counts as 0.
    const QList<Product> products = parsed(QStringLiteral(R"([
        {"id": "a", "sellable": {"id": "x", "name": "Suco", "barcode": "789", "price": "12,50",
                                 "cost": " 7,25 ", "wholesale_price": "abc", "unit": "KG",
                                 "ncm": "22021000", "cfop": "5102"},
         "name": "ignored", "cfop": null, "stock": {"quantity": 3}},
        {"id": "b", "name": "Pão", "sellable_barcode": "123", "price": 1, "cost": "x",
         "unit": {"code": "PC"}, "current_stock": "3", "wholesale_min_quantity": 10},
        {"id": "c", "name": "Sal", "price": "", "stock": true}
    ])"));
    ASSERT_EQ(products.size(), 3);
    const Product &juice = products[0];
    EXPECT_EQ(juice.id(), "a");
    EXPECT_EQ(juice.name(), "Suco");
    EXPECT_EQ(juice.barcode(), "789");
    // A decimal comma reads in the price as it does in the cost.
    EXPECT_EQ(juice.price(), 12.5);
    EXPECT_EQ(juice.costPrice(), 7.25);
    // Unreadable optional numbers do not stop the import: this wholesale price becomes empty, and
    // the cost "x" of the next product becomes 0.
    EXPECT_EQ(juice.wholesalePrice(), std::nullopt);
    EXPECT_EQ(juice.unit(), "KG");
    EXPECT_EQ(juice.stock(), 3);
    EXPECT_EQ(juice.ncm(), "22021000");
    // The top level's null wins over the sellable's code.
    EXPECT_EQ(juice.cfop(), "");

    const Product &bread = products[1];
    EXPECT_EQ(bread.barcode(), "123");
    EXPECT_EQ(bread.costPrice(), 0);
    // A unit given as an object is not read, so it falls back to UN just like a missing one.
    EXPECT_EQ(bread.unit(), "UN");
    EXPECT_EQ(bread.stock(), 3);
    EXPECT_EQ(bread.wholesaleMinQuantity(), 10);

    // An empty price text counts as 0, unlike a text with letters, which fails the import.
    EXPECT_EQ(products[2].price(), 0);
    EXPECT_EQ(products[2].unit(), "UN");
    EXPECT_EQ(products[2].stock(), 0);
}

TEST(FileExchangeService, APriceTextThatIsNoNumberFailsTheWholeImport)
{
    // The first product is valid, yet the call throws and returns no list. The message names the
    // product and repeats the text, so a user can find the entry.
    EXPECT_EQ(
        failureOf([] {
            parsed(QStringLiteral(
                R"([{"id": "1", "name": "Ok", "price": 2}, {"id": "2", "name": "Bolo", "price": "doze"}])"));
        }),
        "FormatError: Preço inválido no produto \"Bolo\": \"doze\".");
    // A product the catalog refuses fails the import with its own reason.
    EXPECT_EQ(failureOf([] { parsed(QStringLiteral(R"([{"name": "Sem id", "price": 1}])")); }),
              "ArgumentError: ERROR_PRODUCT_ID_EMPTY");
}

// The semicolon is also the CSV separator, and a leading equals sign would start a formula in a
// spreadsheet. Both values therefore show whether the export protects its texts.
Sale exportedSale()
{
    SaleFields fields = sampleSaleFields();
    fields.operatorName = QStringLiteral("Maria; Souza");
    fields.customerDocument = QStringLiteral("=123");
    return Sale(fields);
}

TEST(FileExchangeService, ExportsCsvWithDefusedQuotedTexts)
{
    // The expected times are local ones, so the zone is fixed before the export, or the result
    // would depend on the computer.
    fixtures::ScopedTimeZone zone("America/Sao_Paulo");
    SaleFields big = sampleSaleFields();
    big.id = QStringLiteral("sale-2");
    // The total is subtotal minus discount plus surcharge: 100 - 100 + 0 gives 0.00 here, and 100
    // - 10 + 5 gives 95.00 for the other sale. With nothing due, the 20 paid comes back as change.
    big.discountValue = 100;
    big.surchargeValue = 0;
    big.payments = {salePayment(PaymentMethod::cash, 20)};
    big.paidAmount = 20;
    big.changeAmount = 20;
    big.saleStatus = SaleState::cancelled;
    // The punctuation must disappear in the export, leaving only the digits.
    big.customerDocument = QStringLiteral("12.345.678/0001-95");

    const QString csv = FileExchangeService().exportSalesToCsv({exportedSale(), Sale(big)});

    EXPECT_EQ(csv, QStringLiteral(
                       "ID;Data;Status;Subtotal;Desconto;Acrescimo;Total;Valor Pago;Troco;Forma de "
                       "Pagamento;Operador;Qtd Itens;CPF/CNPJ Cliente\n"
                       "sale-1;2026-03-05T14:07:09.123456;CONFIRMADA;100.00;10.00;5.00;95.00;95.00;"
                       "0.00;Pix;\"Maria; Souza\";1;\"'=123\"\n"
                       "sale-2;2026-03-05T14:07:09.123456;CANCELADA;100.00;100.00;0.00;0.00;20.00;"
                       "20.00;Dinheiro;\"Ana Caixa\";1;\"12345678000195\"\n"));
    // Without sales the header line is still written, with its line break.
    EXPECT_EQ(FileExchangeService().exportSalesToCsv({}).count(u'\n'), 1);
}

TEST(FileExchangeService, ExportsJsonIndentedWithKeysInOrder)
{
    fixtures::ScopedTimeZone zone("America/Sao_Paulo");
    EXPECT_EQ(FileExchangeService().exportSalesToJson({}), "[]");
    // The whole text is compared, so key order, two-space indentation and forms such as 100.0 are
    // part of the format. The customer document stays "=123" here, because the apostrophe is added
    // only in the CSV.
    EXPECT_EQ(FileExchangeService().exportSalesToJson({exportedSale()}), QStringLiteral(R"([
  {
    "id": "sale-1",
    "created_at": "2026-03-05T14:07:09.123456",
    "sale_status": 2,
    "total_amount": 100.0,
    "discount_value": 10.0,
    "surcharge_value": 5.0,
    "net_total": 95.0,
    "paid_amount": 95.0,
    "change_amount": 0.0,
    "payment_method": "pix",
    "operator_id": "op-7",
    "operator_name": "Maria; Souza",
    "customer_document": "=123",
    "sync_status": "pendingSync",
    "cancel_date": null,
    "items": [
      {
        "item_id": "item-1",
        "product_id": "p-1",
        "product_name": "Arroz 5kg",
        "unit_price": 50.0,
        "quantity": 2.0,
        "total_price": 100.0
      }
    ]
  }
])"));
}

} // namespace
} // namespace pellacorda

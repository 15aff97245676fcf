/*
 * Checks a sale's payments and the audit record of a cancelled sale. Payments are tested for the
 * constructor's rules, the stored row form with its older columns, and copying, equality and log
 * text. The rule tests take the fields of a valid object, spoil them and compare the failure text,
 * where an empty text means success. Writing a row needs a time from the caller, and a fixed one
 * keeps the expected text stable.
 */
#include "features/pdv/domain/sale_payment.h"

#include "features/pdv/domain/sale_cancellation_audit.h"
#include "support/failure_of.h"
#include "support/sale_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

TEST(SalePaymentTest, ConstructorChecksTheRulesOfAPaymentInOrder)
{
    struct Row
    {
        const char *name;
        std::function<void(SalePaymentFields &)> change;
        const char *failure;
    };
    const char *valueRule = "Invalid argument(s): O valor do pagamento deve ser maior que zero.";
    const char *creditOnly =
        "Invalid argument(s): Parcelamento só é permitido no Cartão de Crédito.";
    const char *range = "Invalid argument(s): O número de parcelas deve estar entre 1 e 99.";
    // Sets both fields together, since more than one instalment is accepted for a credit card but
    // not for the other methods tried here.
    const auto credit = [](SalePaymentFields &f, qint64 installments) {
        f.method = PaymentMethod::creditCard;
        f.installments = installments;
    };
    // The order of the last two checks shows in the rows: 3 instalments by debit card fail as
    // "credit only", but 100 by Pix fail on the range, so the range is tested first. Its ends are
    // 1 and 99, hence the rows with 0, 99 and 100. A payment may exist before its sale, so a
    // missing sale id is valid.
    const Row rows[] = {
        {"the sample is valid", [](SalePaymentFields &) {}, ""},
        {"blank id", [](SalePaymentFields &f) { f.id = QStringLiteral("  "); },
         "Invalid argument(s): O id do pagamento não pode ser vazio."},
        {"a value of zero", [](SalePaymentFields &f) { f.value = 0; }, valueRule},
        {"a negative value", [](SalePaymentFields &f) { f.value = -1; }, valueRule},
        {"a value that is not a number",
         [](SalePaymentFields &f) { f.value = std::numeric_limits<double>::quiet_NaN(); },
         valueRule},
        {"an infinite value",
         [](SalePaymentFields &f) { f.value = std::numeric_limits<double>::infinity(); },
         valueRule},
        {"3 instalments by debit card",
         [](SalePaymentFields &f) { f.method = PaymentMethod::debitCard, f.installments = 3; },
         creditOnly},
        {"99 instalments by credit card", [&](SalePaymentFields &f) { credit(f, 99); }, ""},
        {"100 instalments by credit card", [&](SalePaymentFields &f) { credit(f, 100); }, range},
        {"no instalments by credit card", [&](SalePaymentFields &f) { credit(f, 0); }, range},
        {"100 instalments by Pix", [](SalePaymentFields &f) { f.installments = 100; }, range},
        {"no sale yet", [](SalePaymentFields &f) { f.saleId.reset(); }, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // New fields for each row, so one change does not leak into the next. The sample is a Pix
        // payment of 95 with a valid sale id.
        SalePaymentFields fields = salePayment(PaymentMethod::pix, 95).fields();
        row.change(fields);
        // Braces again make this an object built from fields, where parentheses would declare a
        // variable of that name.
        EXPECT_EQ(failureTextOf([&] { SalePayment{fields}; }), QString::fromUtf8(row.failure));
    }
}

TEST(SalePaymentTest, RowMapsAndTheirOlderColumns)
{
    const SalePayment card({
        .id = QStringLiteral("pay-3"),
        .saleId = QStringLiteral("sale-1"),
        .method = PaymentMethod::creditCard,
        .value = 95,
        .paymentMethodId = QStringLiteral("credit_card"),
        .machineName = QStringLiteral("Stone"),
        .installments = 3,
    });
    // The time passed in becomes created_date. The amount is written twice, as value and as
    // paid_value.
    const Json map = card.toMap(fixedSaleTime());
    EXPECT_EQ(map.dump(), R"({"id":"pay-3","sale_id":"sale-1","payment_method_id":"credit_card",)"
                          R"("machine_name":"Stone","value":95.0,"paid_value":95.0,)"
                          R"("installments":3,"status":1,)"
                          R"("created_date":"2026-03-05T14:07:09.123456"})");
    const SalePayment read = SalePayment::fromMap(map);
    EXPECT_EQ(read, card);
    // Checked apart from the equality above, which ignores this text and so would not notice its
    // loss.
    EXPECT_EQ(read.paymentMethodId(), QStringLiteral("credit_card"));

    // Without a stored text the method's is written, and no machine column.
    const Json plain = salePayment(PaymentMethod::pix, 95).toMap(fixedSaleTime());
    EXPECT_EQ(plain["payment_method_id"], "pix");
    EXPECT_FALSE(plain.contains("machine_name"));

    // A null payment_method_id gives way to the older payment_method, and a missing value to
    // paid_value. Null instalments count as one payment. The stored method text stays empty, since
    // "Debito" came from the older column and is used just to find the method.
    const SalePayment older = SalePayment::fromMap({
        {"id", "pay-old"},
        {"payment_method_id", nullptr},
        {"payment_method", "Debito"},
        {"paid_value", 12.5},
        {"installments", nullptr},
    });
    EXPECT_EQ(older.method(), PaymentMethod::debitCard);
    EXPECT_EQ(older.value(), 12.5);
    EXPECT_EQ(older.installments(), 1);
    EXPECT_FALSE(older.saleId());
    EXPECT_FALSE(older.paymentMethodId());
    // With no method column at all the payment is read as cash, whereas an unknown text such as
    // "ted" below is an error and does not become cash.
    EXPECT_EQ(SalePayment::fromMap({{"id", "p"}, {"value", 1}}).method(), PaymentMethod::cash);

    EXPECT_EQ(failureTextOf([] {
                  SalePayment::fromMap({{"id", "p"}, {"value", 1}, {"payment_method_id", "ted"}});
              }),
              QStringLiteral("Invalid argument(s): ERROR_INVALID_PAYMENT_METHOD"));
    EXPECT_EQ(failureTextOf([] {
                  SalePayment::fromMap({{"id", "p"}});
              }),
              QStringLiteral("Campo value ou paid_value do pagamento ausente."));
    // 2.5 instalments are refused, not cut down to 2.
    EXPECT_EQ(failureTextOf([] {
                  SalePayment::fromMap({{"id", "p"}, {"value", 1}, {"installments", 2.5}});
              }),
              QStringLiteral("Campo installments do pagamento deve ser inteiro."));
}

TEST(SalePaymentTest, CopyEqualityAndLogText)
{
    SalePaymentFields fields = salePayment(PaymentMethod::pix, 95).fields();
    // Models a payment taken before its sale has an id; copyWith then fills that id in and returns
    // a new object, leaving this one unbound.
    fields.saleId.reset();
    const SalePayment unbound(fields);
    const SalePayment bound = unbound.copyWith(QStringLiteral("sale-1"));
    EXPECT_EQ(bound.saleId(), QStringLiteral("sale-1"));
    EXPECT_NE(bound, unbound);
    EXPECT_EQ(bound, salePayment(PaymentMethod::pix, 95));

    fields = bound.fields();
    // The stored method text is left out of equality and of the hash, so "PIX" and no text give
    // equal payments. The machine name does count, as the next change shows.
    fields.paymentMethodId = QStringLiteral("PIX");
    EXPECT_EQ(SalePayment(fields), bound);
    EXPECT_EQ(qHash(SalePayment(fields)), qHash(bound));
    fields.machineName = QStringLiteral("Cielo");
    EXPECT_NE(SalePayment(fields), bound);

    // A whole amount keeps one decimal, 95.0, and 30.1 is not padded to two.
    EXPECT_EQ(bound.toString(),
              QStringLiteral("SalePayment(id: pay-1, method: pix, value: 95.0, installments: 1)"));
    EXPECT_EQ(salePayment(PaymentMethod::foodVoucher, 30.1).toString(),
              QStringLiteral("SalePayment(id: pay-1, method: foodVoucher, value: 30.1, "
                             "installments: 1)"));
}

TEST(SaleCancellationAuditTest, EveryTextIsRequired)
{
    // A lambda rather than a shared object, so that each blank below is applied to a complete,
    // unspoiled record.
    const auto audit = [] {
        return SaleCancellationAuditFields{
            .authorizerId = QStringLiteral("adm-1"),
            .authorizerName = QStringLiteral("Beto"),
            .operatorId = QStringLiteral("op-1"),
            .operatorName = QStringLiteral("Ana"),
            .reason = QStringLiteral("Cliente desistiu"),
            .authorizedAt = fixedSaleTime(),
        };
    };
    EXPECT_EQ(SaleCancellationAudit(audit()).reason(), QStringLiteral("Cliente desistiu"));
    // One entry per text field, mixing cleared texts with spaces and a tab, because whitespace
    // alone counts as blank. All five lead to the same message, so a failure does not tell which
    // field was empty.
    const std::function<void(SaleCancellationAuditFields &)> blanks[] = {
        [](auto &f) { f.authorizerId.clear(); }, [](auto &f) { f.authorizerName = " "; },
        [](auto &f) { f.operatorId.clear(); },   [](auto &f) { f.operatorName = "\t"; },
        [](auto &f) { f.reason = "   "; },
    };
    for (const auto &blank : blanks) {
        SaleCancellationAuditFields fields = audit();
        blank(fields);
        EXPECT_EQ(failureTextOf([&] { SaleCancellationAudit{fields}; }),
                  QStringLiteral("Invalid argument(s): Informe operador, administrador e motivo "
                                 "do cancelamento."));
    }
}

} // namespace
} // namespace pellacorda

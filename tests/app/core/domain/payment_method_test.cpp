/*
 * Covers the three ways a payment method crosses between enum and text: reading a stored text,
 * writing the member's name and label, and building the key under which a stored payment is
 * counted. Reading is strict and throws on an unknown text, whereas the key function maps such a
 * text to "other".
 */
#include "core/domain/payment_method.h"

#include "support/failure_of.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(PaymentMethodTest, FromStringReadsStoredTextsAndOlderSpellingsOnly)
{
    struct Row
    {
        const char *text;
        std::optional<PaymentMethod> method; // none: refused
    };
    // Letter case does not matter, but accents and blanks do: DEBITO is read, while crédito and a
    // pix with a leading blank are refused. Underscore spellings are accepted for the two cards
    // only, so food_voucher fails although foodVoucher is read.
    const Row rows[] = {
        {"cash", PaymentMethod::cash},
        {"Dinheiro", PaymentMethod::cash},
        {"creditCard", PaymentMethod::creditCard},
        {"CREDIT_CARD", PaymentMethod::creditCard},
        {"Credito", PaymentMethod::creditCard},
        {"debitcard", PaymentMethod::debitCard},
        {"debit_card", PaymentMethod::debitCard},
        {"DEBITO", PaymentMethod::debitCard},
        {"pix", PaymentMethod::pix},
        {"App", PaymentMethod::app},
        {"foodVoucher", PaymentMethod::foodVoucher},
        {"voucher", PaymentMethod::voucher},
        {"crédito", std::nullopt},
        {" pix", std::nullopt},
        {"food_voucher", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        const QString text = QString::fromUtf8(row.text);
        if (row.method) {
            EXPECT_EQ(paymentMethodFromString(text), *row.method);
        } else {
            // The expected text includes the prefix that ArgumentError puts before its message, so
            // this also pins the kind of error.
            EXPECT_EQ(failureTextOf([&] { paymentMethodFromString(text); }),
                      QStringLiteral("Invalid argument(s): ERROR_INVALID_PAYMENT_METHOD"));
        }
    }
}

TEST(PaymentMethodTest, EveryMemberReadsBackFromItsStoredTextAndHasItsLabel)
{
    const QString labels[] = {
        QStringLiteral("Dinheiro"),         QStringLiteral("Cartão de Crédito"),
        QStringLiteral("Cartão de Débito"), QStringLiteral("Pix"),
        QStringLiteral("Aplicativo"),       QStringLiteral("Alimentação"),
        QStringLiteral("Voucher"),
    };
    // Labels are matched by position, so a member added to allPaymentMethods needs its label at
    // the same index above.
    for (std::size_t i = 0; i < allPaymentMethods.size(); ++i) {
        const PaymentMethod method = allPaymentMethods.at(i);
        SCOPED_TRACE(paymentMethodName(method).toStdString());
        EXPECT_EQ(paymentMethodFromString(paymentMethodName(method)), method);
        EXPECT_EQ(paymentMethodLabel(method), labels[i]);
    }
}

TEST(PaymentMethodTest, PaymentKeysNameTheAppAndSetUnknownTextsApart)
{
    struct Row
    {
        const char *name;
        QString storedMethod;
        std::optional<QString> appName;
        QString key;
    };
    // The key is built from the member, not from the stored spelling: credit_card and creditCard
    // share one key. An app payment adds the app's name, as in app:iFood, and falls back to the
    // label Aplicativo when the name is absent or blank.
    const Row rows[] = {
        {"cash", QStringLiteral("cash"), std::nullopt, QStringLiteral("cash")},
        {"an older spelling gives the member's key", QStringLiteral("credit_card"), std::nullopt,
         QStringLiteral("creditCard")},
        {"the app name of an app payment", QStringLiteral("app"), QStringLiteral("iFood"),
         QStringLiteral("app:iFood")},
        {"an app payment without app name", QStringLiteral("app"), std::nullopt,
         QStringLiteral("app:Aplicativo")},
        {"a blank app name", QStringLiteral("app"), QStringLiteral("  "),
         QStringLiteral("app:Aplicativo")},
        {"the app name only counts for app payments", QStringLiteral("pix"),
         QStringLiteral("iFood"), QStringLiteral("pix")},
        {"an unknown text", QStringLiteral("cheque"), std::nullopt, QStringLiteral("other")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(paymentKeyOfStoredMethod(row.storedMethod, row.appName), row.key);
    }
}

} // namespace
} // namespace pellacorda

/*
 * Checks the editable draft between stored payment settings and what an operator changes. A draft
 * starts from settings, takes edits through its setters, and toSettings turns it back into
 * settings or gives nullopt when its contents cannot be stored. The tables pair an edit with its
 * expected result, and each row edits a fresh draft of the defaults, so rows do not influence one
 * another. The remaining checks cover how the minimum is read and shown and how the summary lines
 * follow the edits.
 */
#include "features/settings/ui/payment_settings_draft.h"

#include <gtest/gtest.h>

#include <functional>

namespace pellacorda {
namespace {

using Edit = std::function<void(PaymentSettingsDraft &)>;

// The edit keeps the pointer and not a copy of the text, so the text must outlive it. The string
// literals used below do.
const Edit typeMinimum(const char *text)
{
    return [text](PaymentSettingsDraft &draft) { draft.setMinimumText(QString::fromUtf8(text)); };
}

TEST(PaymentSettingsDraftTest, refusesWhatCannotBeStored)
{
    struct Row
    {
        const char *name;
        Edit edit;
    } rows[] = {
        {"a thousands separator", typeMinimum("1.000,00")},
        {"text that is not a number", typeMinimum("dez")},
        {"an empty amount", typeMinimum("")},
        {"a negative amount", typeMinimum("-5")},
        {"an infinite amount", typeMinimum("inf")},
        {"no method but App offered",
         [](PaymentSettingsDraft &draft) {
             // Leaves App as the single active method, which is not enough, just as an active list
             // of "app" alone falls back when read from JSON.
             for (PaymentMethod method : allPaymentMethods)
                 draft.setActive(method, method == PaymentMethod::app);
         }},
        {"instalments on without a count, credit switched off afterwards",
         [](PaymentSettingsDraft &draft) {
             // The defaults allow 2 and 3, so removing both leaves no count. Switching credit off
             // does not lift the refusal, because the instalment switch itself is still on.
             draft.setInstallments(true);
             draft.setPartAllowed(2, false);
             draft.setPartAllowed(3, false);
             draft.setActive(PaymentMethod::creditCard, false);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        PaymentSettingsDraft draft(PaymentSettings::defaults());
        row.edit(draft);
        // The setters accept the bad contents; the refusal comes when the draft is turned into
        // settings.
        EXPECT_EQ(draft.toSettings(), std::nullopt);
    }
}

TEST(PaymentSettingsDraftTest, readsTheMinimumWithACommaAndShowsItWithTwoDecimals)
{
    // A comma and a point both work as the decimal mark, so "7.25" is read as 7.25. "1000,00" is
    // accepted while "1.000,00" is refused in the test above.
    struct Row
    {
        const char *typed;
        double stored;
        const char *shownNextTime;
    } rows[] = {
        {"12,5", 12.5, "12,50"},        {"0", 0.0, "0,00"},     {"-0", 0.0, "0,00"},
        {"1000,00", 1000.0, "1000,00"}, {"7.25", 7.25, "7,25"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.typed);
        PaymentSettingsDraft draft(PaymentSettings::defaults());
        draft.setMinimumText(QString::fromUtf8(row.typed));
        const std::optional<PaymentSettings> settings = draft.toSettings();
        // Stops the test here when there are no settings, since the lines below dereference the
        // optional.
        ASSERT_TRUE(settings.has_value());
        EXPECT_EQ(settings->minimum(), row.stored);
        // Negative zero compares equal to 0.0, so the check above would let it through. The sign
        // bit tells them apart for the row that types "-0".
        EXPECT_FALSE(std::signbit(settings->minimum()));
        EXPECT_EQ(PaymentSettingsDraft(*settings).minimumText(),
                  QString::fromUtf8(row.shownNextTime));
    }
}

TEST(PaymentSettingsDraftTest, keepsTheInstalmentFieldsAsTheyAreEvenWithCreditOff)
{
    PaymentSettingsDraft draft(PaymentSettings::defaults());
    draft.setInstallments(true);
    draft.setPartAllowed(12, true);
    draft.setActive(PaymentMethod::creditCard, false);
    // Position 6 is the last of the seven methods in the default order, where App stands.
    draft.move(6, 0); // App first
    draft.setExtra(QStringLiteral("notes"), true);
    const std::optional<PaymentSettings> settings = draft.toSettings();
    ASSERT_TRUE(settings.has_value());
    EXPECT_TRUE(settings->installments());
    // 12 joins the default 2 and 3. Switching credit off removes it from the active methods but
    // leaves the instalment switch and the counts as edited.
    EXPECT_EQ(settings->parts(), (QList<int>{2, 3, 12}));
    EXPECT_EQ(settings->active(), (QList<PaymentMethod>{PaymentMethod::cash, PaymentMethod::pix,
                                                        PaymentMethod::debitCard}));
    EXPECT_EQ(settings->order().first(), PaymentMethod::app);
    EXPECT_EQ(settings->extras(), QStringList{QStringLiteral("notes")});
}

TEST(PaymentSettingsDraftTest, summarisesActiveMethodsInstalmentsAndInactiveOnes)
{
    // Boleto and Transferência are not among the seven methods that can be switched, yet they are
    // listed as inactive. The two counts therefore add up to nine in each row, as in 4 and 5 or 7
    // and 2.
    struct Row
    {
        const char *name;
        Edit edit;
        QStringList summary;
    } rows[] = {
        {"the defaults",
         [](PaymentSettingsDraft &) {},
         {"Formas ativas: 4 • Dinheiro, Pix, Débito, Crédito", "Parcelamento • Desativado",
          "Formas inativas: 5 • Alimentação, Voucher, App, Boleto, Transferência"}},
        {"every method active",
         [](PaymentSettingsDraft &draft) {
             for (PaymentMethod method : allPaymentMethods)
                 draft.setActive(method, true);
         },
         {"Formas ativas: 7 • Dinheiro, Pix, Débito, Crédito, Alimentação, Voucher, App",
          "Parcelamento • Desativado", "Formas inativas: 2 • Boleto, Transferência"}},
        {"instalments of 12, 3 and 2 from the amount as typed",
         [](PaymentSettingsDraft &draft) {
             // 2 is taken out and put back after 12, yet the summary lists 2x, 3x, 12x, so the
             // order of the edits does not show. The amount appears as typed, "15,5", and not as
             // "15,50".
             draft.setInstallments(true);
             draft.setPartAllowed(2, false);
             draft.setPartAllowed(12, true);
             draft.setPartAllowed(2, true);
             draft.setMinimumText(QStringLiteral("15,5"));
         },
         {"Formas ativas: 4 • Dinheiro, Pix, Débito, Crédito",
          "Parcelamento • 2x, 3x, 12x (sem juros) • Mínimo R$ 15,5",
          "Formas inativas: 5 • Alimentação, Voucher, App, Boleto, Transferência"}},
        {"instalments on but credit off",
         [](PaymentSettingsDraft &draft) {
             // Instalments depend on credit, so the summary calls them off although their switch
             // is still on in the draft.
             draft.setInstallments(true);
             draft.setActive(PaymentMethod::creditCard, false);
         },
         {"Formas ativas: 3 • Dinheiro, Pix, Débito", "Parcelamento • Desativado",
          "Formas inativas: 6 • Crédito, Alimentação, Voucher, App, Boleto, Transferência"}},
        {"nothing active, in the order dragged",
         [](PaymentSettingsDraft &draft) {
             for (PaymentMethod method : allPaymentMethods)
                 draft.setActive(method, false);
             // Moves cash from the first place to the last of the seven, so Dinheiro is listed
             // after App but still ahead of the two fixed entries.
             draft.move(0, 6);
         },
         {"Formas ativas: 0", "Parcelamento • Desativado",
          "Formas inativas: 9 • Pix, Débito, Crédito, Alimentação, Voucher, App, Dinheiro, "
          "Boleto, Transferência"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        PaymentSettingsDraft draft(PaymentSettings::defaults());
        row.edit(draft);
        QStringList summary;
        for (const SummaryRow &line : draft.summary())
            summary.append(line.text());
        EXPECT_EQ(summary, row.summary);
    }
}

} // namespace
} // namespace pellacorda

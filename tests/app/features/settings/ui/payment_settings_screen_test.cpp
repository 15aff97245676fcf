/*
 * Drives the payment settings dialog with simulated mouse and keyboard input and checks both what
 * it shows and what reaches the preferences. The fixture opens the dialog on a window, finds
 * widgets by object name and offers the gestures and readings that the tests share. Its open() has
 * to run before the helpers that look inside the dialog, because they go through the pointer it
 * sets. The tests follow the working copy through editing, saving, refusal, cancelling and a
 * failed write, often opening the dialog a second time to see what was kept.
 */
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/toggle_switch.h"
#include "features/settings/ui/payment_settings_screen.h"
#include "support/dialog_outcome.h"
#include "support/pdv_settings_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::settle;

// The payment settings dialog over this computer's settings in a preferences file, opened on a
// window of the counter's size, for an administrator.
class PaymentDialog : public fixtures::PdvSettingsFixture
{
public:
    // With `unwritable` set, the tests expect a save to fail.
    explicit PaymentDialog(bool unwritable = false) : PdvSettingsFixture(unwritable)
    {
        ApplicationTheme::apply(AppTheme::lightTheme());
        window.resize(1366, 768);
        window.show();
    }

    // Can be called again after the dialog has closed: it replaces both the outcome and the
    // pointer with those of the new dialog. The assertion on failure leaves this method, not the
    // test that called it.
    void open()
    {
        outcome = fixtures::startDialog(PaymentSettingsScreen::show(settings, &window));
        settle();
        dialog = window.findChild<PaymentSettingsScreen *>();
        ASSERT_NE(dialog, nullptr);
    }
    // Searches from the window because `dialog` is not cleared when the dialog closes.
    bool isOpen() { return window.findChild<PaymentSettingsScreen *>() != nullptr; }

    // A missing widget is reported by its name and null is returned, without stopping the test.
    // Callers use the result directly, so they must ask for widgets that exist.
    template <typename T = QWidget> T *find(const QString &name)
    {
        auto *widget = dialog->findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // Ends with settle(), like the other gestures, so that a test can check the result on its next
    // line.
    void click(QWidget *widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    void press(const QString &name) { click(find(name)); }
    // This is a toggle: the result depends on whether the method was on before. From the defaults,
    // pressing cash switches it off and pressing App switches it on.
    void switchMethod(PaymentMethod method)
    {
        press(QStringLiteral("payment_method_switch_") + paymentMethodName(method));
    }
    void typeMinimum(const QString &text)
    {
        // The old amount is selected and deleted first, or the new text would be added to it. The
        // field is disabled while instalments are off, so tests press the instalment switch before
        // typing.
        QLineEdit *field = find<QLineEdit>(QStringLiteral("installment_minimum"));
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        settle();
    }
    // Drags the method's handle and drops it over the middle of `target`'s row.
    void drag(PaymentMethod method, PaymentMethod target)
    {
        QWidget *handle =
            find(QStringLiteral("payment_method_handle_") + paymentMethodName(method));
        QWidget *over = find(QStringLiteral("payment_method_") + paymentMethodName(target));
        const QPoint start = handle->rect().center();
        // The row's geometry is in its parent's coordinates, while the mouse events below need
        // positions relative to the handle. Mapping from the parent to the handle joins the two.
        QPoint end = handle->mapFrom(over->parentWidget(), over->geometry().center());
        // Past the middle of the target, so the dragged row lands on its place.
        end.ry() +=
            over->geometry().top() > handle->mapTo(over->parentWidget(), start).y() ? 4 : -4;
        // All three events go to the handle, even when the pointer is over another row, because Qt
        // keeps sending mouse events to the widget on which the button was pressed.
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        QTest::mouseMove(handle, end);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, end);
        settle();
    }
    QString summary(const char *name)
    {
        // The label may hold rich text, so the markup is removed and tests compare only the words.
        return QTextDocumentFragment::fromHtml(find<QLabel>(QString::fromLatin1(name))->text())
            .toPlainText();
    }
    QStringList previewTiles()
    {
        QStringList tiles;
        const QWidget *preview = find(QStringLiteral("payment_preview"));
        // Only direct children count, so widgets nested inside a tile are not mistaken for tiles.
        QList<QWidget *> found = preview->findChildren<QWidget *>(
            QRegularExpression(QStringLiteral("^preview_tile_")), Qt::FindDirectChildrenOnly);
        // findChildren does not sort by place on the screen. Comparing y before x gives reading
        // order, row by row and from left to right.
        std::sort(found.begin(), found.end(), [](QWidget *a, QWidget *b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        for (QWidget *tile : found)
            tiles.append(tile->objectName().mid(QStringLiteral("preview_tile_").size()));
        return tiles;
    }
    // The notice along the dialog's foot, or nothing.
    QString notice()
    {
        // Does not use find(), which would report a failure, because having no notice is a valid
        // answer here.
        auto *bar = dialog->findChild<QWidget *>(QStringLiteral("snack_bar"));
        if (!bar || !bar->isVisible())
            return {};
        return bar->findChild<QLabel *>(QStringLiteral("snack_bar_text"))->text();
    }
    // Gives nullopt as long as nothing has been stored, which the tests use to show that a save
    // did not happen.
    std::optional<QString> storedJson() { return stored(LocalPdvSettingsStore::paymentsKey); }

    QWidget window;
    std::shared_ptr<fixtures::DialogOutcome<bool>> outcome;
    // Set by open() and not owned here; it is valid only while that dialog exists.
    PaymentSettingsScreen *dialog = nullptr;
};

// The same text is expected for each kind of refused input, so it does not tell which field is at
// fault.
const QString refusal = QStringLiteral("Confira o valor mínimo, as parcelas e os meios ativos.");

TEST(PaymentSettingsScreenTest, opensOnTheStoredSettingsWithTheirPreviewAndSummary)
{
    PaymentDialog f;
    f.open();
    EXPECT_EQ(f.dialog->windowTitle(), QStringLiteral("Configuração de Pagamentos"));
    EXPECT_EQ(f.find<QLineEdit>(QStringLiteral("installment_minimum"))->text(),
              QStringLiteral("10,00"));
    // The default counts are 2 and 3, so their chips are checked and that of 4 is not, even though
    // instalments are off.
    EXPECT_TRUE(f.find<QPushButton>(QStringLiteral("installment_chip_2"))->isChecked());
    EXPECT_TRUE(f.find<QPushButton>(QStringLiteral("installment_chip_3"))->isChecked());
    EXPECT_FALSE(f.find<QPushButton>(QStringLiteral("installment_chip_4"))->isChecked());
    // Instalments are off, so their counts cannot be edited; credit is on, so they can be
    // switched on.
    EXPECT_TRUE(f.find(QStringLiteral("installments_switch"))->isEnabled());
    EXPECT_FALSE(f.find(QStringLiteral("installment_chip_2"))->isEnabled());
    EXPECT_FALSE(f.find(QStringLiteral("installment_minimum"))->isEnabled());
    EXPECT_EQ(f.find<QLabel>(QStringLiteral("payment_method_badge_voucher"))->text(),
              QStringLiteral("Inativo"));
    EXPECT_EQ(f.previewTiles(), (QStringList{"cash", "pix", "debitCard", "creditCard"}));
    EXPECT_TRUE(f.find(QStringLiteral("preview_tile_cash"))->property("highlighted").toBool());
    EXPECT_EQ(f.summary("summary_installments"), QStringLiteral("Parcelamento • Desativado"));
    // The instalment panel opens expanded, and its header folds and unfolds it.
    f.press(QStringLiteral("installments_header"));
    // The chip is looked up again while folded, so folding hides it and does not remove it.
    EXPECT_FALSE(f.find(QStringLiteral("installment_chip_2"))->isVisible());
    f.press(QStringLiteral("installments_header"));
    EXPECT_TRUE(f.find(QStringLiteral("installment_chip_2"))->isVisible());

    // Every method on: two rows of tiles, four then three, the first still highlighted.
    for (PaymentMethod method :
         {PaymentMethod::foodVoucher, PaymentMethod::voucher, PaymentMethod::app})
        f.switchMethod(method);
    // These three were off, so one press each switched them on, and they follow the four default
    // methods in the stored order.
    EXPECT_EQ(f.previewTiles(), (QStringList{"cash", "pix", "debitCard", "creditCard",
                                             "foodVoucher", "voucher", "app"}));
    EXPECT_GT(f.find(QStringLiteral("preview_tile_foodVoucher"))->y(),
              f.find(QStringLiteral("preview_tile_cash"))->y());
    EXPECT_EQ(f.summary("summary_inactive"),
              QStringLiteral("Formas inativas: 2 • Boleto, Transferência"));

    // Credit off: its instalment switch cannot be used.
    f.switchMethod(PaymentMethod::creditCard);
    EXPECT_FALSE(f.find(QStringLiteral("installments_switch"))->isEnabled());
    EXPECT_EQ(f.find<QLabel>(QStringLiteral("payment_method_badge_creditCard"))->text(),
              QStringLiteral("Inativo"));
}

TEST(PaymentSettingsScreenTest, savesTheWorkingCopyAndShowsItTheNextTime)
{
    PaymentDialog f;
    f.open();
    // Has to come first, since the chips and the minimum cannot be edited while instalments are
    // off.
    f.press(QStringLiteral("installments_switch"));
    // Adds 4 to the 2 and 3 that are already chosen, which gives the stored [2,3,4].
    f.press(QStringLiteral("installment_chip_4"));
    f.typeMinimum(QStringLiteral("12,5"));
    f.press(QStringLiteral("extra_switch_notes"));
    // An inactive method dragged to the top: the order changes, the preview does not.
    f.drag(PaymentMethod::voucher, PaymentMethod::cash);
    EXPECT_EQ(f.previewTiles(), (QStringList{"cash", "pix", "debitCard", "creditCard"}));
    // The summary repeats the amount as typed. Once saved and opened again, the field shows it
    // with two decimals, "12,50".
    EXPECT_EQ(f.summary("summary_installments"),
              QStringLiteral("Parcelamento • 2x, 3x, 4x (sem juros) • Mínimo R$ 12,5"));
    f.press(QStringLiteral("payment_settings_save"));

    EXPECT_FALSE(f.isOpen());
    EXPECT_TRUE(f.outcome->finished);
    // The exact text is compared. Voucher now leads the order but is missing from the active list,
    // so moving a method does not activate it, and the typed comma is stored as a point.
    EXPECT_EQ(
        f.storedJson(),
        QStringLiteral(
            R"({"order":["voucher","cash","pix","debitCard","creditCard","foodVoucher","app"],)"
            R"("active":["cash","pix","debitCard","creditCard"],"installments":true,)"
            R"("parts":[2,3,4],"minimum":12.5,"extras":["notes"]})"));
    // The settings object in memory has the new value as well, without being loaded again.
    EXPECT_EQ(f.settings.paymentSettings().minimum(), 12.5);

    // A second dialog, built from the saved settings, has to show the same edits, with voucher
    // above cash.
    f.open();
    EXPECT_EQ(f.find<QLineEdit>(QStringLiteral("installment_minimum"))->text(),
              QStringLiteral("12,50"));
    EXPECT_TRUE(f.find<QPushButton>(QStringLiteral("installment_chip_4"))->isChecked());
    EXPECT_TRUE(f.find<ToggleSwitch>(QStringLiteral("extra_switch_notes"))->isChecked());
    EXPECT_LT(f.find(QStringLiteral("payment_method_voucher"))->y(),
              f.find(QStringLiteral("payment_method_cash"))->y());
}

TEST(PaymentSettingsScreenTest, refusesInvalidInputWithOneNoticeAndStaysOpen)
{
    struct Row
    {
        const char *name;
        std::function<void(PaymentDialog &)> edit;
    } rows[] = {
        {"every method off but App",
         [](PaymentDialog &f) {
             // Four of these presses switch a default method off and the last switches App on,
             // which leaves App as the only active one.
             for (PaymentMethod method :
                  {PaymentMethod::cash, PaymentMethod::pix, PaymentMethod::debitCard,
                   PaymentMethod::creditCard, PaymentMethod::app})
                 f.switchMethod(method);
         }},
        {"a thousands separator",
         [](PaymentDialog &f) {
             f.press(QStringLiteral("installments_switch"));
             f.typeMinimum(QStringLiteral("1.000,00"));
         }},
        {"instalments on without a count, then credit off",
         [](PaymentDialog &f) {
             // Credit goes off last because the instalment switch cannot be used without it. With
             // chips 2 and 3 unchecked no count is left, and switching credit off does not make
             // that valid.
             f.press(QStringLiteral("installments_switch"));
             f.press(QStringLiteral("installment_chip_2"));
             f.press(QStringLiteral("installment_chip_3"));
             f.switchMethod(PaymentMethod::creditCard);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        PaymentDialog f;
        f.open();
        row.edit(f);
        f.press(QStringLiteral("payment_settings_save"));
        EXPECT_TRUE(f.isOpen());
        EXPECT_EQ(f.notice(), refusal);
        // The refused input never reached the preferences, and the save button works again for
        // another try.
        EXPECT_EQ(f.storedJson(), std::nullopt);
        EXPECT_TRUE(f.find(QStringLiteral("payment_settings_save"))->isEnabled());
    }
}

TEST(PaymentSettingsScreenTest, addsACountFromTwoToNinetyNineOnly)
{
    // `beyondChips` is the text expected for counts that have no chip of their own. 4 has a chip
    // and checks it, while 12 has none and appears as "12x".
    struct Row
    {
        const char *typed;
        bool closes;
        QString beyondChips;
        bool chipOfFour;
    } rows[] = {
        {"1", false, {}, false},
        {"100", false, {}, false},
        {"doze", false, {}, false},
        {"4", true, {}, true},
        {"12", true, QStringLiteral("12x"), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.typed);
        PaymentDialog f;
        f.open();
        // Counts can only be edited while instalments are on.
        f.press(QStringLiteral("installments_switch"));
        f.press(QStringLiteral("add_installment_button"));
        auto *ask = f.dialog->findChild<QDialog *>(QStringLiteral("add_installment_dialog"));
        ASSERT_NE(ask, nullptr);
        auto *field = ask->findChild<QLineEdit *>(QStringLiteral("installment_count_input"));
        EXPECT_EQ(field->placeholderText(), QStringLiteral("De 2 a 99"));
        QTest::keyClicks(field, QString::fromUtf8(row.typed));
        f.click(ask->findChild<QPushButton *>(QStringLiteral("add_installment_confirm")));
        // Searches again and does not use `ask`, which may no longer exist after an accepted
        // count.
        const bool stillAsking =
            f.dialog->findChild<QDialog *>(QStringLiteral("add_installment_dialog")) != nullptr;
        EXPECT_EQ(stillAsking, !row.closes);
        // A refused count leaves the question open. Escape closes that small dialog alone, and the
        // payment dialog behind it must still be open at the end of the row.
        if (stillAsking) {
            QTest::keyClick(ask, Qt::Key_Escape);
            settle();
        }
        EXPECT_EQ(f.find<ElidedLabel>(QStringLiteral("installment_counts_beyond"))->fullText(),
                  row.beyondChips);
        EXPECT_EQ(f.find<QPushButton>(QStringLiteral("installment_chip_4"))->isChecked(),
                  row.chipOfFour);
        EXPECT_TRUE(f.isOpen());
    }
}

TEST(PaymentSettingsScreenTest, closingWithoutSavingStoresNothing)
{
    for (const char *button : {"payment_settings_close", "payment_settings_cancel"}) {
        SCOPED_TRACE(button);
        PaymentDialog f;
        f.open();
        // Makes a real edit, so that closing has something to discard.
        f.switchMethod(PaymentMethod::app);
        f.press(QString::fromLatin1(button));
        EXPECT_FALSE(f.isOpen());
        EXPECT_EQ(f.storedJson(), std::nullopt);
        EXPECT_EQ(f.settings.paymentSettings(), PaymentSettings::defaults());
        // A new dialog shows App switched off, so the abandoned edit did not survive in the
        // settings either.
        f.open();
        EXPECT_FALSE(
            f.find<ToggleSwitch>(QStringLiteral("payment_method_switch_app"))->isChecked());
    }
}

TEST(PaymentSettingsScreenTest, whileSavingNothingCanBeEditedAndAFailureGivesTheEditsBack)
{
    // Covers two ways for a save to fail: the store cannot write, or the operator lost the right
    // to administer after the dialog was opened.
    struct Row
    {
        const char *name;
        bool unwritable;
        bool salesperson;
    } rows[] = {
        {"the preferences cannot be written", true, false},
        {"the operator may not administer", false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        PaymentDialog f(row.unwritable);
        f.open();
        // The role changes only now, with the dialog already open, so the refusal comes from
        // saving and not from opening.
        if (row.salesperson)
            f.operators.bindSalesperson();
        f.switchMethod(PaymentMethod::app);
        // Must be set before the save is pressed, or the write could finish before the locked
        // controls are checked.
        f.store.holding = true;
        f.press(QStringLiteral("payment_settings_save"));
        // For a salesperson the failure arrives although the store is still holding, so that row
        // has no waiting state to check.
        if (!row.salesperson) {
            // The write waits: every control is held, and Escape does not close.
            EXPECT_TRUE(f.dialog->isSaving());
            for (const char *name :
                 {"payment_settings_save", "payment_settings_cancel", "payment_settings_close",
                  "payment_method_switch_cash", "installments_switch", "extra_switch_customer"}) {
                SCOPED_TRACE(name);
                EXPECT_FALSE(f.find(QString::fromLatin1(name))->isEnabled());
            }
            EXPECT_FALSE(f.find(QStringLiteral("payment_method_handle_cash"))->isVisible());
            QTest::keyClick(f.dialog, Qt::Key_Escape);
            settle();
            EXPECT_TRUE(f.isOpen());
            // Lets the held write go on, and it then fails because the preferences cannot be
            // written.
            f.store.open();
            settle();
        }
        EXPECT_TRUE(f.isOpen());
        EXPECT_EQ(f.notice(), QStringLiteral("Não foi possível salvar a configuração."));
        EXPECT_TRUE(f.find(QStringLiteral("payment_settings_save"))->isEnabled());
        EXPECT_TRUE(f.find(QStringLiteral("payment_method_handle_cash"))->isVisible());
        // The edit is still on the screen while the settings keep their old value, so the operator
        // can try again without repeating it.
        EXPECT_TRUE(f.find<ToggleSwitch>(QStringLiteral("payment_method_switch_app"))->isChecked());
        EXPECT_EQ(f.settings.paymentSettings(), PaymentSettings::defaults());
    }
}

} // namespace
} // namespace pellacorda

/*
 * Exercises the settings page: where its cards go, who sees the payment section, how the PDV mode
 * is saved, and how the payment dialog opens over it. The fixture puts the settings, and usually
 * an operator session, into a provider tree, and build() then creates the page from that tree. A
 * test has to call build() before looking for widgets, and can hold the store to observe the page
 * while a load or save is pending. The checks compare the page with the stored mode and expect the
 * mark to move only once a load or save has succeeded.
 */
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/utils/provider_tree.h"
#include "features/settings/ui/payment_settings_screen.h"
#include "features/settings/ui/settings_screen.h"
#include "support/dialog_outcome.h"
#include "support/pdv_settings_fixture.h"
#include "support/screenshots.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::settle;

// `none` leaves the operator session out of the provider tree altogether, which is different from
// a session without rights.
enum class Operator { administrator, salesperson, none };

// The settings page over this computer's PDV settings in a preferences file, in a window of its
// own, for an administrator unless told otherwise.
class Hub : public fixtures::PdvSettingsFixture
{
public:
    explicit Hub(Operator who = Operator::administrator, bool unwritable = false)
        : PdvSettingsFixture(unwritable)
    {
        ApplicationTheme::apply(AppTheme::lightTheme());
        // The role is set before the page exists, so a test sees it from the first drawing on.
        if (who == Operator::salesperson)
            operators.bindSalesperson();
        if (who != Operator::none)
            tree.addValue(operators.session);
        tree.addValue(settings);
    }

    void build(const SettingsCards &cards = {})
    {
        screen = new SettingsScreen(tree, cards, &window);
        window.resize(1286, 704);
        // The window has no layout to size its child, so the page is given the window's size by
        // hand.
        screen->resize(window.size());
        window.show();
        settle();
    }

    template <typename T = QWidget> T *find(const QString &name)
    {
        auto *widget = window.findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // Also used on disabled cards, where the click is expected to have no effect.
    void tap(PdvMode mode)
    {
        QTest::mouseClick(find<QPushButton>(QStringLiteral("pdv_mode_") + pdvModeName(mode)),
                          Qt::LeftButton);
        settle();
    }
    // The mode whose card carries the checked radio mark; none when no card or both do.
    std::optional<PdvMode> markedMode()
    {
        const bool touch = find<QRadioButton>(QStringLiteral("pdv_mode_touch_radio"))->isChecked();
        const bool market =
            find<QRadioButton>(QStringLiteral("pdv_mode_supermarket_radio"))->isChecked();
        if (touch == market)
            return std::nullopt;
        return touch ? PdvMode::touch : PdvMode::supermarket;
    }
    QString errorLine()
    {
        auto *line = find<QLabel>(QStringLiteral("pdv_mode_error"));
        // A hidden line reads as an empty text, so a row that expects no error compares with an
        // empty string.
        return line->isVisible() ? line->text() : QString();
    }
    bool cardsEnabled()
    {
        return find<QPushButton>(QStringLiteral("pdv_mode_touch"))->isEnabled() &&
               find<QPushButton>(QStringLiteral("pdv_mode_supermarket"))->isEnabled();
    }
    std::optional<QString> storedMode() { return stored(LocalPdvSettingsStore::modeKey); }

    // Declared before the window, so it is destroyed after it and outlives the page that was built
    // with it.
    ProviderTree tree;
    QWidget window;
    SettingsScreen *screen = nullptr;
};

TEST(SettingsScreenTest, placesEachGivenCardInItsPlaceAndDrawsNothingForTheOthers)
{
    Hub hub;
    // Returns a function that makes the card, not the card itself. The label carries the same text
    // as its object name, by which the test finds it.
    const auto card = [](const char *name) {
        return [name]() -> QWidget * {
            auto *label = new QLabel(QString::fromLatin1(name));
            label->setObjectName(QString::fromLatin1(name));
            return label;
        };
    };
    hub.build({.issuer = card("issuer_card"),
               .nfce = card("nfce_card"),
               .operators = card("operators_card"),
               .printer = card("printer_card")});
    // The expected order from top to bottom. The mode and payment sections belong to the page
    // itself and stand between the given cards.
    const QStringList top = {"issuer_card",    "nfce_card",       "pdv_mode_section",
                             "operators_card", "payment_section", "printer_card"};
    // Compares each entry with the one before it, hence the start at 1; five comparisons cover the
    // six entries.
    for (qsizetype i = 1; i < top.size(); ++i) {
        SCOPED_TRACE(top[i].toStdString());
        EXPECT_LT(hub.find(top[i - 1])->y(), hub.find(top[i])->y());
    }

    // With a single card given, the others leave no widget behind and the page's own section still
    // comes before the printer.
    Hub bare;
    bare.build({.printer = card("printer_card")});
    EXPECT_EQ(bare.window.findChild<QWidget *>(QStringLiteral("issuer_card")), nullptr);
    EXPECT_LT(bare.find(QStringLiteral("payment_section"))->y(),
              bare.find(QStringLiteral("printer_card"))->y());
}

TEST(SettingsScreenTest, showsThePaymentSectionOnlyToWhoMayAdministerOrWithoutASession)
{
    struct Row
    {
        const char *name;
        Operator who;
        bool paymentsShown;
    } rows[] = {
        {"administrator", Operator::administrator, true},
        {"salesperson", Operator::salesperson, false},
        {"no operator session among the shared objects", Operator::none, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Hub hub(row.who);
        hub.build();
        // find() expects the section to exist in each row, so for a salesperson it is hidden and
        // not left out.
        EXPECT_EQ(hub.find(QStringLiteral("payment_section"))->isVisible(), row.paymentsShown);
        EXPECT_TRUE(hub.find(QStringLiteral("pdv_mode_touch"))->isVisible());
        EXPECT_TRUE(hub.find(QStringLiteral("pdv_mode_supermarket"))->isVisible());
    }

    // The page follows the operator session as it changes.
    Hub hub;
    // The page is built for an administrator and the role changes afterwards, so the section has
    // to disappear without a new build.
    hub.build();
    hub.operators.bindSalesperson();
    settle();
    EXPECT_FALSE(hub.find(QStringLiteral("payment_section"))->isVisible());
}

TEST(SettingsScreenTest, aTapSavesThatModeAndTheMarkFollowsTheStoredOne)
{
    // `tapped` and `marked` differ only in the failing row: there supermarket is tapped and the
    // mark stays on touch.
    struct Row
    {
        const char *name;
        bool unwritable;
        PdvMode tapped;
        PdvMode marked;
        std::optional<QString> stored;
        QString error;
    } rows[] = {
        {"another mode is saved and marked",
         false,
         PdvMode::supermarket,
         PdvMode::supermarket,
         QStringLiteral("supermarket"),
         {}},
        {"the current mode is saved again and stays marked",
         false,
         PdvMode::touch,
         PdvMode::touch,
         QStringLiteral("touch"),
         {}},
        {"a failed save keeps the old mark and says so", true, PdvMode::supermarket, PdvMode::touch,
         std::nullopt, QStringLiteral("Não foi possível salvar o modo do PDV. Tente novamente.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Hub hub(Operator::administrator, row.unwritable);
        hub.build();
        // Nothing has been stored yet, so touch is the mode the page starts with.
        ASSERT_EQ(hub.markedMode(), PdvMode::touch);
        hub.tap(row.tapped);
        EXPECT_EQ(hub.markedMode(), row.marked);
        // A checkable button can change its own state when clicked. This makes sure that the card
        // agrees with the radio mark, also after a failed save.
        EXPECT_EQ(hub.find<QPushButton>(QStringLiteral("pdv_mode_") + pdvModeName(row.marked))
                      ->isChecked(),
                  true);
        EXPECT_EQ(hub.errorLine(), row.error);
        // The row with the error line also leaves a picture of the page.
        if (row.unwritable) {
            EXPECT_TRUE(
                fixtures::saveScreenshot(hub.window, QStringLiteral("settings_mode_error.png")));
        }
        if (!row.unwritable) {
            EXPECT_EQ(hub.storedMode(), row.stored);
        }
        // Success and failure both have to end the saving state, or the operator could not tap
        // again.
        EXPECT_TRUE(hub.cardsEnabled());
        EXPECT_FALSE(hub.find(QStringLiteral("pdv_mode_progress"))->isVisible());
    }
}

TEST(SettingsScreenTest, whileTheSettingsLoadOrSaveTheBarShowsAndTheCardsDoNotReact)
{
    Hub hub;
    // Written straight to the preferences and different from the touch mode shown at first, so the
    // end of the load can be seen in the mark.
    hub.preferences.setString(LocalPdvSettingsStore::modeKey, QStringLiteral("supermarket"));
    // The store has to hold before the load starts, so that the page is built while the load is
    // still waiting.
    hub.store.holding = true;
    fixtures::startDialog(hub.settings.load());
    hub.build();
    EXPECT_TRUE(hub.find(QStringLiteral("pdv_mode_progress"))->isVisible());
    EXPECT_FALSE(hub.cardsEnabled());
    // The tap must not queue a save behind the load. One waiting operation and a mark still on
    // touch show that it was ignored.
    hub.tap(PdvMode::supermarket);
    EXPECT_EQ(hub.store.waiting(), 1); // the load alone
    EXPECT_EQ(hub.markedMode(), PdvMode::touch);

    // Holding ends before the waiting load is released, so nothing later is held until the test
    // asks for it again.
    hub.store.holding = false;
    hub.store.open();
    settle();
    EXPECT_FALSE(hub.find(QStringLiteral("pdv_mode_progress"))->isVisible());
    EXPECT_EQ(hub.markedMode(), PdvMode::supermarket);
    EXPECT_TRUE(hub.cardsEnabled());

    // The same for a save: the mark stays on supermarket while the write waits and moves to touch
    // only when it is done.
    hub.store.holding = true;
    hub.tap(PdvMode::touch);
    EXPECT_TRUE(hub.find(QStringLiteral("pdv_mode_progress"))->isVisible());
    EXPECT_FALSE(hub.cardsEnabled());
    EXPECT_EQ(hub.markedMode(), PdvMode::supermarket);
    hub.store.holding = false;
    hub.store.open();
    settle();
    EXPECT_EQ(hub.markedMode(), PdvMode::touch);
    EXPECT_EQ(hub.storedMode(), QStringLiteral("touch"));
}

TEST(SettingsScreenTest, theButtonOpensThePaymentDialogOverADimmedPage)
{
    Hub hub;
    hub.build();
    QTest::mouseClick(hub.find<QPushButton>(QStringLiteral("configure_payments_button")),
                      Qt::LeftButton);
    settle();
    auto *dialog = hub.window.findChild<PaymentSettingsScreen *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isModal());
    auto *dimmer = hub.window.findChild<QWidget *>(QStringLiteral("page_dimmer"));
    ASSERT_NE(dimmer, nullptr);
    EXPECT_EQ(dimmer->geometry(), hub.window.rect());
    EXPECT_TRUE(dimmer->isVisible());
    // The page beneath is darker than it is drawn alone.
    const QImage dimmed = hub.window.grab().toImage();
    // Hiding the dimmer gives a second picture of the same page to compare at the same point. The
    // dialog is a window of its own, so neither picture includes it.
    dimmer->hide();
    const QImage plain = hub.window.grab().toImage();
    dimmer->show();
    EXPECT_LT(dimmed.pixelColor(4, 4).lightness(), plain.pixelColor(4, 4).lightness());

    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("payment_settings_cancel")),
                      Qt::LeftButton);
    settle();
    // Closing the dialog has to take the dimmer away too, or the page would stay dark and covered.
    EXPECT_EQ(hub.window.findChild<PaymentSettingsScreen *>(), nullptr);
    EXPECT_EQ(hub.window.findChild<QWidget *>(QStringLiteral("page_dimmer")), nullptr);
}

} // namespace
} // namespace pellacorda

/*
 * Tests the badge that names a terminal's active branch and the dialog that changes it. Most cases
 * build a BranchScreens, store three branches or download them from the fake cloud, open the
 * dialog and either press its buttons or call handleSelectBranch directly. They then compare what
 * the user sees (banners, snack bar, cards) with the awaited answer and with the active issuer,
 * both in the state holder and in the store. Two cases use smaller provider trees to show what
 * happens when a service is not published.
 */
#include "core/storage/background_reader.h"
#include "main/branch_switch/branch_selector_badge.h"
#include "main/branch_switch/branch_selector_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/error_banner.h"
#include "features/auth/application/auth_provider.h"
#include "features/auth/infrastructure/windows_remembered_access_store.h"
#include "features/cash_register/application/cash_register_provider.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/issuer/ui/issuer_form_dialog.h"
#include "features/issuer/ui/warning_banner.h"
#include "features/sync/ui/dialog_salesperson_list_opener.h"
#include "features/sync/ui/salesperson_management_dialog.h"
#include "support/dialog_outcome.h"
#include "support/fake_branch_cloud.h"
#include "support/fake_cash_receipt_printers.h"
#include "support/pdv_fixture.h"
#include "support/screenshots.h"
#include "support/sync_fixture.h"
#include "support/unused_company_lookup.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::startDialog;
using Json = nlohmann::ordered_json;

// The branches of the pictures and of most cases: the head office of São Paulo (active), a
// branch in Campinas and the owner's own shop as a person, without a city.
Issuer branch(const char *id, const char *name, const char *city, bool main, bool individual)
{
    Issuer issuer;
    issuer.id = QString::fromLatin1(id);
    // Names and cities hold letters outside ASCII, as in "São Paulo", and the source literals are
    // UTF-8; the ids are plain ASCII, so Latin-1 is enough for them.
    issuer.name = QString::fromUtf8(name);
    issuer.personType = individual ? IssuerPersonType::pf : IssuerPersonType::pj;
    // The document follows the kind of person: 11 digits for an individual, 14 for a company. b-1
    // and b-2 therefore share one number, and the cards have to be told apart by id.
    issuer.document = individual ? QStringLiteral("12345678909") : QStringLiteral("11222333000181");
    issuer.address.city = QString::fromUtf8(city);
    // Tests the first character of the city, so an empty city leaves the state empty too and the
    // issuer has no place to show.
    issuer.address.state = QString::fromUtf8(*city ? "SP" : "");
    issuer.isMainCompany = main;
    issuer.syncStatus = IssuerSyncStatus::synced;
    return issuer;
}

// Listed in a different order from the dialog's, which puts "Ana Souza" (b-3) ahead of "Padaria
// Central Campinas" (b-2). A dialog that merely kept this order would fail the ordering check.
const QList<Issuer> threeBranches = {
    branch("b-1", "Padaria Central Matriz", "São Paulo", true, false),
    branch("b-2", "Padaria Central Campinas", "Campinas", false, false),
    branch("b-3", "Ana Souza", "", false, true),
};

// The three branches as the backend lists them.
Json cloudBranches()
{
    // The ids, names and documents match threeBranches, so the cases can use the same ids
    // whichever source they fill. The individual carries "individual" with a cpf where the others
    // have "company" with a cnpj, and has no address.
    return Json::array({
        {{"id", "b-1"},
         {"name", "Padaria Central Matriz"},
         {"status", 1},
         {"company", {{"cnpj", "11222333000181"}}},
         {"address", {{"city", "São Paulo"}, {"uf", "SP"}}},
         {"branch", {{"main_company", true}}}},
        {{"id", "b-2"},
         {"name", "Padaria Central Campinas"},
         {"status", 1},
         {"company", {{"cnpj", "11222333000181"}}},
         {"address", {{"city", "Campinas"}, {"uf", "SP"}}},
         {"branch", {{"main_company", false}}}},
        {{"id", "b-3"},
         {"name", "Ana Souza"},
         {"status", 1},
         {"individual", {{"cpf", "12345678909"}}},
         {"branch", {{"main_company", false}}}},
    });
}

// The branch dialog and badge over the program's real state holders on one database file: the
// issuer state, the sync (with the fake cloud), the cash register, the point of sale and the
// catalog, published as the screens find them, over a window of the shop's screen size.
struct BranchScreens : fixtures::SyncFixture
{
    // The base fixture and the members below are complete before this body runs, so the tree is
    // filled with finished objects. The cash session row goes before a case can load it into the
    // cash state.
    BranchScreens()
    {
        // The sync's fixture opens a cash session for its sales; here none is open at first.
        database().exec("DELETE FROM cash_session");
        branchesFromBackend = true;
        ApplicationTheme::apply(AppTheme::lightTheme());
        tree.addValue(operatorSession.session);
        tree.addValue(issuerState);
        tree.addValue(provider());
        tree.addValue(issuerCloud());
        tree.addValue(cashState);
        tree.addValue(pdv);
        tree.addValue(catalogState);
        // The opener receives the very tree it is published in, so the salespersons dialog it
        // opens works with the same state holders as the branch dialog.
        tree.addCreated<SalespersonListOpener>([](ProviderTree &providers) {
            return std::make_unique<DialogSalespersonListOpener>(providers);
        });
        window.resize(1366, 768);
        window.show();
    }

    // `load` false leaves the issuer state as it was, not knowing them yet.
    void storeThreeBranches(bool load = true)
    {
        // Goes straight to the repository, with b-1 as the active branch, and so bypasses the
        // issuer state.
        issuers.saveBranches(threeBranches, QStringLiteral("b-1"));
        if (load)
            awaitTask(issuerState.load());
    }

    // The dialog `show` opened over the window, once it is on screen.
    BranchSelectorDialog *
    openedDialog(std::shared_ptr<fixtures::DialogOutcome<std::optional<Issuer>>> &outcome)
    {
        // show() answers only once the dialog closes, so its task is started here and not awaited.
        // The caller keeps the outcome and checks it after closing the dialog or choosing a
        // branch.
        outcome = startDialog(BranchSelectorDialog::show(tree, &window));
        BranchSelectorDialog *dialog = nullptr;
        // An ASSERT cannot be used in a function that returns a value. On a timeout the failure is
        // recorded and the pointer may be null, which is why callers assert on it before going on.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            dialog = window.findChild<BranchSelectorDialog *>();
            return dialog && dialog->isVisible();
        })) << "no branch dialog";
        // Lets the work set off by the opening run before a case looks at the cards.
        fixtures::settle();
        return dialog;
    }

    QString snackBar() const
    {
        // A missing label gives an empty string, so a case can compare the text without first
        // checking that a snack bar appeared.
        const auto *label = window.findChild<QLabel *>(QStringLiteral("snack_bar_text"));
        return label ? label->text() : QString();
    }

    static QString blockedBanner(QWidget &dialog)
    {
        // The banner is looked up even when nothing blocks the switch, so the widget has to exist
        // from the start. An empty message is how the cases recognise that the switch is free.
        return dialog.findChild<WarningBanner *>(QStringLiteral("branch_switch_blocked_banner"))
            ->message();
    }
    static QString errorBanner(QWidget &dialog)
    {
        return dialog.findChild<ErrorBanner *>(QStringLiteral("branch_selector_error_banner"))
            ->message();
    }

    // Returns null when there is no such button. One case relies on that to show that the current
    // branch cannot be selected again.
    static QPushButton *button(QWidget &dialog, const QString &name)
    {
        return dialog.findChild<QPushButton *>(name);
    }

    // Two steps are needed because the cash state works from what it last loaded: without the load
    // it would go on reporting that no session is open, and the dialog would not block the switch.
    void openCashSession()
    {
        openSession();
        awaitTask(cashState.loadActiveSession());
    }

    // The clock is a callback into the fixture, so the state holders built with it take their time
    // from the fixture's `now` and not from the system.
    IssuerProvider issuerState{operatorSession.session,
                               std::make_unique<fixtures::UnusedCompanyLookup>(), issuers,
                               [this] { return now; }};
    // Declared ahead of the cash repository, which takes it as a constructor argument; members are
    // initialised in the order of their declaration.
    BackgroundReader reads{service()};
    SqliteCashRegisterRepository cashStore{service(), reads};
    fixtures::FakeSessionSummaries summaries;
    fixtures::RecordingOpeningPrinter openingPrinter;
    fixtures::RecordingMovementPrinter movementPrinter;
    fixtures::RecordingClosingPrinter closingPrinter;
    // The same repository is passed for two of the dependencies, so both work on the same stored
    // session. The printers are fakes, so no device is needed.
    CashRegisterProvider cashState{{operatorSession.session, cashStore, cashStore, summaries,
                                    issuers, openingPrinter, movementPrinter, closingPrinter},
                                   [this] { return now; }};
    SqliteProductionOrderRepository orders{service(), [this] { return now; }};
    fixtures::FakeProductionOrderPrinter kitchen;
    ProductionOrderService tickets{kitchen, orders, sales};
    fixtures::FakeReceiptPrinter receipts;
    PdvProvider pdv{{operatorSession.session, issuers, tickets, receipts, receipts, sales},
                    [this] { return now; }};
    CatalogProvider catalogState{operatorSession.session, catalog};
    // The tree comes after the holders it refers to, and the window after the tree. Destruction
    // runs the other way, so the badges and dialogs owned by the window disappear while the tree
    // and its holders still exist.
    ProviderTree tree;
    QWidget window;
};

// The assertion leaves this helper and not the calling test: a missing widget is recorded as a
// failure, and the case then continues without the click.
void click(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

TEST(BranchSelectorBadge, TellsWhoMayChangeTheBranchAndWhatATapDoes)
{
    // The rows follow one rule: only an administrator may change the branch, and a missing
    // operator session counts as not being one. Without a company the text depends on the role as
    // well: a salesperson reads that none is selected, an administrator is invited to register
    // one.
    enum class Who { administrator, salesperson, noSession };
    struct Row
    {
        const char *name;
        Who who;
        bool withBranches;
        QString text;
        QString tooltip;
        bool padlock;
    };
    const Row rows[] = {
        {"a salesperson sees the branch behind a padlock", Who::salesperson, true,
         "Filial: Padaria Central Matriz",
         "Filial ativa neste terminal (somente o gerente pode alterar)", true},
        {"without an operator session nobody may change it", Who::noSession, true,
         "Filial: Padaria Central Matriz",
         "Filial ativa neste terminal (somente o gerente pode alterar)", true},
        {"a salesperson without a company", Who::salesperson, false, "Filial: Não selecionada",
         "Filial ativa neste terminal (somente o gerente pode alterar)", true},
        {"an administrator with branches", Who::administrator, true,
         "Filial: Padaria Central Matriz", "Clique para selecionar ou trocar a filial ativa",
         false},
        {"an administrator without any company", Who::administrator, false, "Cadastrar Emitente",
         "Clique para cadastrar os dados da sua empresa (emitente)", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // New screens for each row, so that neither an operator bound earlier nor a snack bar
        // still on screen can reach the next one.
        BranchScreens screens;
        if (row.withBranches)
            screens.storeThreeBranches();
        // Publishes the issuer state but no operator session. The badge can still name the branch
        // and has to fall back to the locked form.
        ProviderTree withoutSession;
        withoutSession.addValue(screens.issuerState);
        // The administrator rows bind nobody here and still expect the open form, so they rely on
        // the operator the fixture starts with.
        if (row.who == Who::salesperson)
            screens.operatorSession.bindSalesperson();
        auto *badge = new BranchSelectorBadge(
            row.who == Who::noSession ? withoutSession : screens.tree, &screens.window);
        badge->show();

        EXPECT_EQ(badge->text(), row.text);
        EXPECT_EQ(badge->toolTip(), row.tooltip);
        // isVisibleTo asks whether the icon would show along with its badge, whatever the state of
        // the window around it. The padlock and the arrow exclude each other.
        EXPECT_EQ(badge->findChild<QLabel *>(QStringLiteral("branch_selector_lock_icon"))
                      ->isVisibleTo(badge),
                  row.padlock);
        EXPECT_EQ(badge->findChild<QLabel *>(QStringLiteral("branch_selector_dropdown_icon"))
                      ->isVisibleTo(badge),
                  !row.padlock);

        // Only the locked rows are clicked here. What an administrator's click opens is covered by
        // the next case for the issuer form.
        if (row.padlock) {
            click(badge);
            EXPECT_EQ(screens.snackBar(),
                      "Apenas o gerente ou administrador pode trocar de filial.");
            fixtures::settle();
            // Checked after the pending events have run, so a dialog opened with a delay would be
            // noticed too.
            EXPECT_EQ(screens.window.findChild<BranchSelectorDialog *>(), nullptr);
        }
    }
}

TEST(BranchSelectorBadge, AnAdministratorWithoutACompanyGetsTheIssuerForm)
{
    BranchScreens screens;
    // Keeps the remembered access in a temporary folder, away from the real user profile. The
    // store asks for the path through a callback that refers to this object, so the folder is
    // declared first.
    QTemporaryDir folder;
    WindowsRememberedAccessStore remembered{screens.protector, [&folder] { return folder.path(); }};
    AuthProvider authState{remembered, screens.auth, screens.accounts};
    // Published before the badge is clicked, because the form is expected to carry the signed-in
    // account's e-mail.
    screens.tree.addValue(authState);
    ASSERT_TRUE(
        awaitTask(authState.login(screens.cloud.account().email, screens.cloud.account().password,
                                  screens.base(), {}, false)));
    awaitTask(screens.issuerState.load());
    // This is the condition that sends an administrator to the issuer form; with an active issuer
    // the same click would lead to the branch dialog.
    ASSERT_FALSE(screens.issuerState.activeIssuer().has_value());
    auto *badge = new BranchSelectorBadge(screens.tree, &screens.window);

    click(badge);
    IssuerFormDialog *form = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        form = screens.window.findChild<IssuerFormDialog *>();
        return form && form->isVisible();
    }));
    ASSERT_NE(form, nullptr);
    // The form is offered as a first registration but is not mandatory, so the administrator can
    // leave it without registering a company, as reject() does below.
    EXPECT_TRUE(form->form()->options().isOnboarding);
    EXPECT_FALSE(form->form()->options().isMandatory);
    EXPECT_EQ(form->form()->options().userEmail, screens.cloud.account().email);
    EXPECT_EQ(screens.window.findChild<BranchSelectorDialog *>(), nullptr);
    form->reject();
    fixtures::settle();
}

TEST(BranchSelectorDialog, OpensOnTheStoredBranchesWithTheCurrentOneMarked)
{
    BranchScreens screens;
    // Stored after the issuer state last read the store: opening the dialog reads it again.
    screens.storeThreeBranches(false);
    // Confirms that the holder knows none of the branches yet, so the cards below prove that
    // opening the dialog read the store.
    ASSERT_TRUE(screens.issuerState.availableBranches().isEmpty());
    std::shared_ptr<fixtures::DialogOutcome<std::optional<Issuer>>> outcome;
    BranchSelectorDialog *dialog = screens.openedDialog(outcome);
    ASSERT_NE(dialog, nullptr);

    struct Row
    {
        const char *id;
        QString chips;
        QString document;
        bool current;
    };
    // The expected texts also fix the formatting: 11222333000181 is shown as 11.222.333/0001-81
    // and 12345678909 as 123.456.789-09. The city and state follow after a dot only when there is
    // a city.
    const Row rows[] = {
        {"b-1", "Matriz|Pessoa Jurídica|Ativa neste PDV", "CNPJ: 11.222.333/0001-81 • São Paulo/SP",
         true},
        {"b-2", "Filial|Pessoa Jurídica", "CNPJ: 11.222.333/0001-81 • Campinas/SP", false},
        // No city: the document alone.
        {"b-3", "Filial|PF (Gerencial)", "CPF: 123.456.789-09", false},
    };
    QStringList order;
    // The object names begin with branch_card_ and end in the branch id, so collecting them yields
    // the order of the cards without relying on their texts.
    for (QWidget *card :
         dialog->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^branch_card_")))) {
        order << card->objectName();
    }
    // In the order of the issuer state's list: the active branch, then by name.
    EXPECT_EQ(order, (QStringList{"branch_card_b-1", "branch_card_b-3", "branch_card_b-2"}));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.id);
        const QString id = QString::fromLatin1(row.id);
        auto *card = dialog->findChild<QWidget *>(QStringLiteral("branch_card_") + id);
        ASSERT_NE(card, nullptr);
        QStringList chips;
        for (QLabel *label : card->findChildren<QLabel *>()) {
            // Chips are the labels without an object name, plus the badge of the active branch,
            // whose name starts with active_branch. Other named labels, such as the document, are
            // skipped; a new unnamed label on a card would join this list and break the
            // comparison.
            if (label->objectName().isEmpty() || label->objectName().startsWith("active_branch"))
                chips << label->text();
        }
        EXPECT_EQ(chips.join('|'), row.chips);
        EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("branch_document_") + id)->text(),
                  row.document);
        EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("active_branch_badge_") + id) != nullptr,
                  row.current);
        // The current branch offers no way to select it again.
        QPushButton *select =
            BranchScreens::button(*card, QStringLiteral("select_branch_button_") + id);
        EXPECT_EQ(select == nullptr, row.current);
        if (row.current) {
            // In place of the select button, the current branch has a disabled one under another
            // name, which serves as a mark and not as an action.
            QPushButton *chosen =
                BranchScreens::button(*card, QStringLiteral("selected_branch_button_") + id);
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(chosen->text(), "Selecionada");
            EXPECT_FALSE(chosen->isEnabled());
        } else {
            EXPECT_TRUE(select->isEnabled());
        }
    }
    // No cash session, cart item or sync run stands in the way here, so the message is empty.
    EXPECT_EQ(BranchScreens::blockedBanner(*dialog), "");
    // Without a cloud session there is nothing to refresh from.
    EXPECT_FALSE(BranchScreens::button(*dialog, QStringLiteral("refresh_branches_button"))
                     ->isVisibleTo(dialog));

    // The branch's salespersons open over the dialog.
    click(dialog->findChild<QWidget *>(QStringLiteral("branch_dialog_salespersons_button")));
    // Searched for below the dialog and not below the window, which shows that the list belongs to
    // the branch dialog and opens on top of it.
    SalespersonListDialog *salespersons = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        salespersons = dialog->findChild<SalespersonListDialog *>();
        return salespersons && salespersons->isVisible();
    }));
    if (salespersons)
        salespersons->reject();

    click(dialog->findChild<QWidget *>(QStringLiteral("branch_dialog_close_button")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome->finished; }));
    // Closing the dialog without a choice answers with no issuer, which a caller can tell apart
    // from a completed switch.
    EXPECT_EQ(outcome->answer, std::nullopt);
}

TEST(BranchSelectorDialog, ASalespersonIsToldOnlyAdministratorsMayOpenIt)
{
    BranchScreens screens;
    screens.storeThreeBranches();
    screens.operatorSession.bindSalesperson();
    // Started without openedDialog(), since that helper would wait for a dialog that must not
    // appear and record a failure. The refusal ends the task by itself, with no answer.
    auto outcome = startDialog(BranchSelectorDialog::show(screens.tree, &screens.window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome->finished; }));
    EXPECT_EQ(outcome->answer, std::nullopt);
    EXPECT_EQ(screens.snackBar(), "Acesso permitido somente a administradores.");
    EXPECT_EQ(screens.window.findChild<BranchSelectorDialog *>(), nullptr);
}

TEST(BranchSelectorDialog, WhileMoneyOrASaleIsHandledTheBannerSaysWhyAndNoBranchCanBeChosen)
{
    struct Row
    {
        const char *name;
        bool cashOpen;
        bool cartItems;
        QString banner;
    };
    // The first row sets both obstacles and expects the cash message alone, which fixes their
    // priority. A row with an open cash session and an empty cart would not show which one wins.
    const Row rows[] = {
        {"an open cash session comes first, also with items in the cart", true, true,
         "O caixa está aberto. Feche o turno de caixa atual antes de alterar a filial deste "
         "terminal."},
        {"items in the cart", false, true,
         "Há itens no carrinho do PDV. Finalize ou limpe a venda em andamento antes de alterar a "
         "filial."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        BranchScreens screens;
        screens.storeThreeBranches();
        if (row.cashOpen)
            screens.openCashSession();
        if (row.cartItems)
            screens.pdv.addItem(fixtures::cartProduct(QStringLiteral("arroz"), 7.5));
        std::shared_ptr<fixtures::DialogOutcome<std::optional<Issuer>>> outcome;
        BranchSelectorDialog *dialog = screens.openedDialog(outcome);
        ASSERT_NE(dialog, nullptr);

        EXPECT_EQ(BranchScreens::blockedBanner(*dialog), row.banner);
        // b-1 is left out because it is the current branch and has no select button to look up.
        for (const char *id : {"b-2", "b-3"}) {
            EXPECT_FALSE(
                BranchScreens::button(*dialog, QStringLiteral("select_branch_button_") + id)
                    ->isEnabled())
                << id;
        }
        // The cart emptied (and the cash closed) frees the buttons at once.
        screens.pdv.clearCart();
        // The cart reports its own change to the dialog. The session is closed by SQL behind the
        // cash state's back, so that state has to load again before the banner can clear.
        if (row.cashOpen) {
            screens.database().exec("UPDATE cash_session SET status = 'closed'");
            awaitTask(screens.cashState.loadActiveSession());
        }
        EXPECT_EQ(BranchScreens::blockedBanner(*dialog), "");
        EXPECT_TRUE(BranchScreens::button(*dialog, QStringLiteral("select_branch_button_b-2"))
                        ->isEnabled());
        dialog->reject();
    }
}

TEST(BranchSelectorDialog, ASyncRunHoldsTheSwitchUntilItEnds)
{
    using namespace std::chrono_literals;
    BranchScreens screens;
    // Set before the sign-in, so that the branches are in place when the terminal first asks the
    // backend for them.
    screens.cloud.branches = cloudBranches();
    screens.signIn();
    // Holding the products request for 800 ms keeps the run going while the dialog opens and its
    // banner is read. With a much shorter delay the run could be over before the checks.
    screens.cloud.setFault("GET", "/api/v1/products/", {.delay = 800ms});
    screens.provider().requestBackgroundSync();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return screens.provider().status() == SyncStatusState::inProgress; }));
    std::shared_ptr<fixtures::DialogOutcome<std::optional<Issuer>>> outcome;
    BranchSelectorDialog *dialog = screens.openedDialog(outcome);
    ASSERT_NE(dialog, nullptr);

    EXPECT_EQ(BranchScreens::blockedBanner(*dialog),
              "Aguarde a operação em andamento terminar antes de alterar a filial.");
    EXPECT_FALSE(
        BranchScreens::button(*dialog, QStringLiteral("select_branch_button_b-2"))->isEnabled());
    // Waits for the run to end with the dialog still open. The banner and the button then have to
    // change without reopening it.
    ASSERT_TRUE(screens.settled());
    EXPECT_EQ(BranchScreens::blockedBanner(*dialog), "");
    EXPECT_TRUE(
        BranchScreens::button(*dialog, QStringLiteral("select_branch_button_b-2"))->isEnabled());
    dialog->reject();
}

TEST(BranchSelectorDialog, ASwitchRefusedOnItsOwnKeepsTheDialogWithTheReason)
{
    BranchScreens screens;
    screens.storeThreeBranches();
    std::shared_ptr<fixtures::DialogOutcome<std::optional<Issuer>>> outcome;
    BranchSelectorDialog *dialog = screens.openedDialog(outcome);
    ASSERT_NE(dialog, nullptr);

    // The press that came before the cash session opened still reaches the switch.
    screens.openCashSession();
    // Called directly because the button is disabled by now and would swallow a click. The switch
    // therefore has to check the cash session itself and not depend on the button's state.
    awaitTask(dialog->handleSelectBranch(threeBranches[1]));

    EXPECT_EQ(BranchScreens::errorBanner(*dialog),
              "Feche o turno de caixa atual antes de alterar a filial deste terminal.");
    // The selection is over and the dialog is still usable, so the user can close the cash session
    // and try again. The task behind show() has no answer yet.
    EXPECT_FALSE(dialog->isSelecting());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(outcome->finished);
    // Both copies are checked: a refused switch may change neither the branch held in memory nor
    // the one stored for the next start.
    EXPECT_EQ(screens.issuerState.activeIssuer()->id, "b-1");
    EXPECT_EQ(screens.issuers.getActiveIssuer()->id, "b-1");
    dialog->reject();
}

TEST(BranchSelectorDialog, ASwitchFromTheCloudListTellsTheNewBranchAndReloadsTheCatalog)
{
    BranchScreens screens;
    // Adds branch activation to the same fake backend and keeps the ids it was asked to activate,
    // so the test can see that the switch reached the server.
    fixtures::FakeBranchCloud branchCloud{screens.backend, screens.cloud};
    screens.cloud.branches = cloudBranches();
    screens.signIn();
    awaitTask(screens.issuerState.load());
    // Leaves a search text in the catalog before the switch. Its disappearance later is the sign
    // of a full reload.
    awaitTask(screens.catalogState.search(QStringLiteral("arroz")));
    // Created before the switch, so the new name it shows at the end proves that it follows the
    // issuer state without being rebuilt.
    auto *badge = new BranchSelectorBadge(screens.tree, &screens.window);
    // The sign-in has already talked to the backend. Clearing the record means that a branches
    // request found below was caused by opening the dialog.
    screens.backend.clearRequests();

    std::shared_ptr<fixtures::DialogOutcome<std::optional<Issuer>>> outcome;
    BranchSelectorDialog *dialog = screens.openedDialog(outcome);
    ASSERT_NE(dialog, nullptr);
    // With a cloud session the dialog asks the backend for the branches as it opens.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isRefreshing(); }));
    EXPECT_TRUE(BranchScreens::button(*dialog, QStringLiteral("refresh_branches_button"))
                    ->isVisibleTo(dialog));
    EXPECT_TRUE(std::any_of(screens.backend.requests().cbegin(), screens.backend.requests().cend(),
                            [](const fixtures::RecordedRequest &request) {
                                return request.method == "GET" &&
                                       request.path == "/api/v1/branches/";
                            }));
    // The backend's active head office became the terminal's branch at the sign-in.
    EXPECT_EQ(dialog->currentBranchId(), "b-1");
    const QString other = QStringLiteral("b-2");
    const QString otherName = QStringLiteral("Padaria Central Campinas");
    ASSERT_NE(dialog->findChild<QWidget *>(QStringLiteral("branch_card_b-3")), nullptr);

    click(BranchScreens::button(*dialog, QStringLiteral("select_branch_button_") + other));
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome->finished; }));

    ASSERT_TRUE(outcome->answer.has_value());
    EXPECT_EQ(outcome->answer->id, other);
    EXPECT_EQ(screens.snackBar(), QStringLiteral("Filial alterada para %1.").arg(otherName));
    // A completed switch has to agree in four places: the issuer state, the stored active issuer,
    // the branch the sync works for, and the activation sent to the backend. If one were left
    // behind, data could end up under the previous branch.
    EXPECT_EQ(screens.issuerState.activeIssuer()->id, other);
    EXPECT_EQ(screens.issuers.getActiveIssuer()->id, other);
    EXPECT_EQ(screens.provider().config().branchOwnerId(), other);
    // Compared with a list of exactly one id, so a second activation of the same branch would fail
    // too.
    EXPECT_EQ(branchCloud.activatedBranches, QStringList{other});
    // The catalog was loaded again: its search is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screens.catalogState.isLoading(); }));
    EXPECT_EQ(screens.catalogState.searchQuery(), "");
    EXPECT_EQ(badge->text(), QStringLiteral("Filial: ") + otherName);
    // Waits for sync work to finish, so that no run is still using the fake backend when the
    // objects of this test are destroyed.
    EXPECT_TRUE(screens.settled());
}

TEST(BranchSelectorScreenshots, TheBadgeAndTheDialogInBothThemesAtTheShopsScreenSizes)
{
    // Two themes and two sizes give four pictures, with names such as
    // branch-dialog-dark-1366x768.png.
    for (const bool dark : {false, true}) {
        for (const QSize size : {QSize(1366, 768), QSize(1024, 768)}) {
            const QString suffix = QStringLiteral("%1-%2x%3")
                                       .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                       .arg(size.width())
                                       .arg(size.height());
            SCOPED_TRACE(suffix.toStdString());
            BranchScreens screens;
            // Has to follow the construction of the screens, whose constructor applies the light
            // theme and would undo a dark one set earlier.
            ApplicationTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
            screens.window.resize(size);
            screens.cloud.branches = cloudBranches();
            screens.signIn();
            // With the cash open the dialog also carries its warning banner, so both the picture
            // and the height check cover the fuller layout.
            screens.openCashSession();
            std::shared_ptr<fixtures::DialogOutcome<std::optional<Issuer>>> outcome;
            BranchSelectorDialog *dialog = screens.openedDialog(outcome);
            ASSERT_NE(dialog, nullptr);
            // The refresh from the cloud may still be rebuilding the list, so the height and the
            // picture wait until it is over.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isRefreshing(); }));
            // The dialog fits the screen with its three cards.
            EXPECT_LE(dialog->height(), size.height());
            EXPECT_TRUE(fixtures::saveScreenshot(screens.window, {dialog},
                                                 QStringLiteral("branch-dialog-") + suffix +
                                                     QStringLiteral(".png")));
            dialog->reject();
        }
    }
    // The theme applies to the whole application, so it is put back for tests that run later in
    // the same process.
    ApplicationTheme::apply(AppTheme::lightTheme());
}

TEST(BranchSelectorDialog, WithoutTheCloudServiceTheIssuerStateSwitchesAndWithoutEitherNothingDoes)
{
    for (const bool withIssuers : {true, false}) {
        SCOPED_TRACE(withIssuers ? "the issuer state alone" : "no branch service");
        BranchScreens screens;
        screens.storeThreeBranches();
        // Holds the operator session, which the dialog needs to admit an administrator, but no
        // sync or branch cloud. The second pass drops the issuer state as well, so nothing is left
        // that could perform a switch.
        ProviderTree local;
        local.addValue(screens.operatorSession.session);
        if (withIssuers)
            local.addValue(screens.issuerState);
        // Opened by hand because openedDialog() uses the full tree of the screens.
        auto outcome = startDialog(BranchSelectorDialog::show(local, &screens.window));
        BranchSelectorDialog *dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            dialog = screens.window.findChild<BranchSelectorDialog *>();
            return dialog && dialog->isVisible();
        }));

        // A direct call takes the same step in both passes, whether or not a card for b-2 is on
        // screen.
        awaitTask(dialog->handleSelectBranch(threeBranches[1]));
        if (withIssuers) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return outcome->finished; }));
            ASSERT_TRUE(outcome->answer.has_value());
            EXPECT_EQ(outcome->answer->id, "b-2");
            EXPECT_EQ(screens.snackBar(), "Filial alterada para Padaria Central Campinas.");
            // The issuer state alone still writes the choice to the store, so the new branch is
            // kept without a cloud. In the other pass the dialog stays open with its error and the
            // stored branch remains b-1.
            EXPECT_EQ(screens.issuers.getActiveIssuer()->id, "b-2");
        } else {
            EXPECT_EQ(BranchScreens::errorBanner(*dialog), "Serviço de filiais indisponível.");
            EXPECT_EQ(screens.issuers.getActiveIssuer()->id, "b-1");
            dialog->reject();
        }
    }
}

} // namespace
} // namespace pellacorda

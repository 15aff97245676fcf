/*
 * Runs the cash register provider against a real database and checks, step by step, what the
 * provider shows, what the store holds and what the fake printers were asked to print.
 * CashRegisterWorld wires these together and offers short calls for opening, closing, selling and
 * cancelling. Sales go straight to the sale store, and some tests also change sessions behind the
 * provider's back, so its view and the file can differ until it reads again. Failures come in two
 * kinds: some are only thrown, before anything changes, while others also leave a prefixed text in
 * error().
 */
#include "core/storage/background_reader.h"
#include "features/cash_register/application/cash_register_provider.h"

#include "features/auth/domain/operator_failure.h"
#include "features/cash_register/infrastructure/sqlite_cash_register_repository.h"
#include "features/issuer/infrastructure/sqlite_issuer_repository.h"
#include "support/await_task.h"
#include "support/cash_register_fixture.h"
#include "support/cash_register_provider_fixture.h"
#include "support/failure_of.h"
#include "support/fake_cash_receipt_printers.h"
#include "support/notification_log.h"
#include "support/sale_store_fixture.h"
#include "support/scoped_time_zone.h"

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <limits>

namespace pellacorda {
namespace {

using namespace fixtures;

// The text for a session the store no longer holds open. It is compared bare with the thrown
// failure, and with an "Erro ao ..." prefix in front with the provider's error().
const QString sessionGone = QStringLiteral("Bad state: O turno já foi fechado ou não existe.");

// The cash register over a real database file beside the sale store, signed in as an
// administrator, with receipt printers and a summary reader that record and answer as a test
// sets them. One clock serves both stores.
struct CashRegisterWorld : SaleStoreFixture
{
    // Without a saved issuer the provider refuses to open a session, so the company is stored here
    // and a test that wants the refusal clears it again.
    CashRegisterWorld()
    {
        now = at("2026-03-05T08:00:00.000");
        issuers.saveIssuer(shop());
    }

    // The company the shop registered, which a session needs.
    static Issuer shop()
    {
        Issuer issuer;
        issuer.id = QStringLiteral("loja-1");
        issuer.name = QStringLiteral("Padaria Central Ltda");
        issuer.document = QStringLiteral("11222333000181");
        return issuer;
    }

    // Waits for the task to finish and lets its exception through, which is how failureTextOf()
    // can read a refusal from this call.
    CashSession open(double amount = 100) { return awaitTask(provider.openSession(amount)); }
    // Takes the counted cash first, the reverse of closeSession(), so that the notes can be left
    // out.
    CashSession close(double counted, std::optional<QString> notes = std::nullopt)
    {
        return awaitTask(provider.closeSession(std::move(notes), counted));
    }
    // Creates the category through the provider and returns its id, which is what addBleed()
    // expects.
    QString categoryNamed(const QString &name) { return createdCategory(provider, name); }
    // Counts the rows of every session, including the opening float: a session opened with 100 and
    // nothing else gives 1, while one opened with 0 gives none.
    int movementCount()
    {
        return database().execAndGet("SELECT COUNT(*) FROM cash_movement").getInt();
    }

    // A sale of one unit for `total` through the sale store, into the open session.
    void sell(const QString &id, double total, QList<SalePayment> payments, double change = 0)
    {
        // Writes beside the provider, whose active session keeps its old figures until it reads
        // the store again. The change is passed separately and not taken off the paid amount:
        // payments of 50 and 50 for a total of 80.10 give a paid amount of 100 and a change of
        // 19.90.
        SaleFields fields = counterSale(id);
        fields.items = {saleLine(id, id + QStringLiteral("-i1"), QStringLiteral("arroz"),
                                 QStringLiteral("Arroz 5kg"), 1, total)};
        fields.totalAmount = total;
        fields.paidAmount = 0;
        // The sum has to be taken before the payments are moved into the fields, since the list
        // must not be read after that.
        for (const SalePayment &payment : payments)
            fields.paidAmount += payment.value();
        fields.payments = std::move(payments);
        fields.changeAmount = change;
        save(fields);
    }
    void cancel(const QString &saleId)
    {
        // The same administrator stands as operator and authorizer, and the authorization carries
        // the current test clock.
        sales.cancelSaleWithAudit(saleId,
                                  SaleCancellationAudit({.authorizerId = QStringLiteral("adm-1"),
                                                         .authorizerName = QStringLiteral("Ana"),
                                                         .operatorId = QStringLiteral("adm-1"),
                                                         .operatorName = QStringLiteral("Ana"),
                                                         .reason = QStringLiteral("Desistiu"),
                                                         .authorizedAt = now}));
    }

    // The order of these members matters: the reader is needed to build the store, and the
    // provider comes last because it is built from the ones above it and is destroyed before them.
    BackgroundReader reads{service()};
    SqliteCashRegisterRepository store{service(), reads};
    FakeSessionSummaries summaries;
    SqliteIssuerRepository issuers{service()};
    RecordingOpeningPrinter openingPrinter;
    RecordingMovementPrinter movementPrinter;
    RecordingClosingPrinter closingPrinter;
    // The store is passed twice, filling two of the provider's dependencies. The clock reads the
    // member "now" on each call, so a test moves time by assigning to it. The lambda holds this
    // object's address, so the world has to stay where it was built.
    CashRegisterProvider provider{{operatorSession.session, store, store, summaries, issuers,
                                   openingPrinter, movementPrinter, closingPrinter},
                                  [this] { return now; }};
};

// GoogleTest builds a new fixture for each test, so a test starts with its own world. The tests
// that loop over rows use plain TEST and build a world per row, because one row's open session
// would make the next opening fail.
class CashRegisterProviderTest : public ::testing::Test
{
protected:
    CashRegisterWorld world;
    CashRegisterProvider &provider = world.provider;
};

TEST(CashRegisterProviderOpeningTest, OpensWithTheFloatSignedByTheActingOperator)
{
    struct Row
    {
        double amount;
        QStringList movements;
    };
    // A float of zero opens the session without writing a movement, so its list is empty. The
    // other row's text is built below from type, amount and reason.
    const Row rows[] = {
        {150, {QStringLiteral("opening 150 Fundo de troco inicial")}},
        {0, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.amount);
        CashRegisterWorld world;
        const CashSession opened = world.open(row.amount);

        // Read back from the store, so the comparison covers what was written and not just what
        // openSession() returned.
        const CashSession stored = *world.store.getActiveSession();
        EXPECT_EQ(stored.toMap(), opened.toMap());
        EXPECT_EQ(stored.operatorId(), QStringLiteral("adm-1"));
        EXPECT_EQ(stored.operatorName(), QStringLiteral("Ana"));
        EXPECT_EQ(stored.initialAmount(), row.amount);
        QStringList movements;
        for (const CashMovement &movement : stored.movements()) {
            movements << cashMovementTypeName(movement.type()) + QLatin1Char(' ') +
                             QString::number(movement.amount()) + QLatin1Char(' ') +
                             movement.reason().value_or(QString());
        }
        EXPECT_EQ(movements, row.movements);
        EXPECT_TRUE(world.provider.isOpen());
        EXPECT_TRUE(world.provider.isSessionKnown());
        EXPECT_FALSE(world.provider.isLoading());
        EXPECT_FALSE(world.provider.error());
        EXPECT_TRUE(world.provider.salesSummary());
        EXPECT_EQ(world.openingPrinter.printedSessions, QStringList{opened.id()});
    }
}

TEST_F(CashRegisterProviderTest, RefusesToOpenBeforeChangingAnything)
{
    NotificationLog notifications(provider, [] { return QString(); });
    world.issuers.clearAllIssuers();
    EXPECT_EQ(failureTextOf([&] { world.open(); }),
              QStringLiteral("Bad state: Cadastre sua empresa (filial) antes de abrir o caixa."));
    // The company is still missing here, yet the answer is about signing in, so the sign-in check
    // comes before the one for the company.
    world.operatorSession.session.bindCompany(std::nullopt, false, std::nullopt);
    EXPECT_EQ(failureTextOf([&] { world.open(); }), QStringLiteral("Faça login para continuar."));
    // Neither refusal notified a listener or set error(): both were thrown before the provider
    // changed its state.
    EXPECT_TRUE(notifications.lines().isEmpty());
    EXPECT_FALSE(provider.error());
    EXPECT_FALSE(world.store.getActiveSession());

    // Both conditions are restored, so the session that is already open is the one remaining
    // reason to refuse the second call.
    world.operatorSession.bindAdministrator();
    world.issuers.saveIssuer(CashRegisterWorld::shop());
    world.open();
    EXPECT_EQ(failureTextOf([&] { world.open(); }),
              QStringLiteral("Bad state: Já existe um turno de caixa aberto."));
    EXPECT_FALSE(provider.error());
}

TEST_F(CashRegisterProviderTest, OpeningWhileTheFileHoldsAnOpenSessionShowsThatSession)
{
    // Stored directly in the database, so the provider does not know of it and its own check for
    // an open session cannot catch it. The refusal then comes later, which is why error() is set
    // this time and the session found is shown.
    storeSession(world.service(), cashSession(QStringLiteral("left-open")));

    EXPECT_EQ(failureTextOf([&] { world.open(); }),
              QStringLiteral("Bad state: Já existe um turno de caixa aberto."));
    EXPECT_EQ(provider.activeSession()->id(), QStringLiteral("left-open"));
    EXPECT_EQ(
        provider.error(),
        QStringLiteral("Erro ao abrir caixa: Bad state: Já existe um turno de caixa aberto."));
    EXPECT_FALSE(provider.isLoading());
    EXPECT_FALSE(world.store.getSessionById(provider.activeSession()->id())->closedAt());
    EXPECT_EQ(fixtures::awaitTask(world.store.closedSessionPage(std::nullopt, 0, 10)).totalCount,
              0);

    // Loading clears the error. The provider now knows the session, and that check comes before
    // the one on the amount: even -0.01 is answered with the open session.
    awaitTask(provider.loadActiveSession());
    EXPECT_FALSE(provider.error());
    EXPECT_EQ(failureTextOf([&] { world.open(-0.01); }),
              QStringLiteral("Bad state: Já existe um turno de caixa aberto."));
}

// Unlike a missing company or sign-in, a negative amount is found only once the opening is under
// way, so the failure is also kept in error() with its prefix.
TEST_F(CashRegisterProviderTest, ANegativeFloatIsRefusedWithTheSessionsRule)
{
    EXPECT_FALSE(failureTextOf([&] { world.open(-0.01); }).isEmpty());
    EXPECT_EQ(provider.error(), QStringLiteral("Erro ao abrir caixa: Invalid argument(s): O valor "
                                               "inicial do caixa não pode ser negativo."));
    EXPECT_FALSE(world.store.getActiveSession());
}

TEST(CashRegisterProviderReceiptTest, AnOpeningReceiptFailureKeepsTheSessionAndCanBeRetried)
{
    struct Row
    {
        const char *name;
        PrintOutcome outcome;
        std::optional<QString> message;
        std::optional<QString> error;
    };
    // A receipt saved as a PDF gives a message, a failed one gives an error, and a printed one
    // gives neither.
    const Row rows[] = {
        {"printed", PrintOutcome::printed(), std::nullopt, std::nullopt},
        {"saved as PDF", PrintOutcome::savedAs(QStringLiteral("Comprovante salvo em: /tmp/a.pdf")),
         QStringLiteral("Comprovante salvo em: /tmp/a.pdf"), std::nullopt},
        {"failed", PrintOutcome::failing(), std::nullopt,
         QStringLiteral("Caixa aberto. Não foi possível gerar o comprovante de abertura.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CashRegisterWorld world;
        world.openingPrinter.outcome = row.outcome;
        const CashSession opened = world.open(50);
        EXPECT_EQ(world.provider.openingReceiptMessage(), row.message);
        EXPECT_EQ(world.provider.openingReceiptError(), row.error);
        EXPECT_FALSE(world.provider.error());
        EXPECT_EQ(world.store.getActiveSession()->id(), opened.id());

        // The retry goes well in each row, so it must clear whatever the first attempt left. The
        // printer records failed attempts too, hence two entries in every case.
        world.openingPrinter.outcome = PrintOutcome::printed();
        awaitTask(world.provider.retryOpeningReceipt());
        EXPECT_FALSE(world.provider.openingReceiptMessage());
        EXPECT_FALSE(world.provider.openingReceiptError());
        EXPECT_EQ(world.openingPrinter.printedSessions.size(), 2);
    }
}

TEST_F(CashRegisterProviderTest, ReceiptsAndHistoryNeedTheOperatePermission)
{
    // One shift is opened and closed first, so that a receipt and a closing exist. The later
    // refusals then come from the missing sign-in and not from having nothing to print.
    world.open();
    world.close(100);
    world.operatorSession.session.bindCompany(std::nullopt, false, std::nullopt);
    const QString signedOut = QStringLiteral("Faça login para continuar.");
    EXPECT_EQ(failureTextOf([&] { awaitTask(provider.retryOpeningReceipt()); }), signedOut);
    EXPECT_EQ(failureTextOf([&] { awaitTask(provider.retryMovementReceipt()); }), signedOut);
    EXPECT_EQ(failureTextOf([&] { awaitTask(provider.printClosingThermal()); }), signedOut);
    EXPECT_EQ(failureTextOf([&] { awaitTask(provider.saveClosingPdf()); }), signedOut);
    EXPECT_EQ(failureTextOf([&] { awaitTask(provider.selectClosedSession(QStringLiteral("x"))); }),
              signedOut);
    // The single call is the automatic print made by the closing itself; the refused requests
    // added none.
    EXPECT_EQ(world.closingPrinter.calls.size(), 1);
}

TEST_F(CashRegisterProviderTest, ASupplyIsSignedByTheOperatorAndPrintedWithTheSessionBeforeIt)
{
    const CashSession opened = world.open(100);
    world.now = at("2026-03-05T09:30:00.000");
    // An empty reason is replaced by a default text. The later call shows that a given reason is
    // kept as typed, with its spaces.
    awaitTask(provider.addSupply(QString(), 20));

    const CashMovement supply = *provider.lastMovement();
    EXPECT_EQ(supply.reason(), QStringLiteral("Suprimento avulso"));
    EXPECT_EQ(supply.operatorId(), QStringLiteral("adm-1"));
    EXPECT_EQ(supply.operatorName(), QStringLiteral("Ana"));
    EXPECT_EQ(supply.createdAt(), at("2026-03-05T09:30:00.000"));
    // The receipt gets the session as it was before the supply, holding just the float, while the
    // active session already has both movements and expects 100 + 20 = 120.
    EXPECT_EQ(provider.lastMovementSession()->movements().size(), 1);
    EXPECT_EQ(world.movementPrinter.calls,
              QStringList{opened.id() + QLatin1Char('/') + supply.id()});
    EXPECT_EQ(provider.activeSession()->movements().size(), 2);
    EXPECT_EQ(provider.activeSession()->expectedCashInDrawer(), 120);
    EXPECT_FALSE(provider.isLoading());

    awaitTask(provider.addSupply(QStringLiteral(" troco "), 5));
    EXPECT_EQ(provider.lastMovement()->reason(), QStringLiteral(" troco "));
}

TEST_F(CashRegisterProviderTest, RefusesSuppliesAndBleedsBeforeWritingAnything)
{
    // The category "c" does not exist, but the missing session is reported first.
    const QString noSession = QStringLiteral("Bad state: Nenhum turno de caixa aberto.");
    EXPECT_EQ(failureTextOf([&] { awaitTask(provider.addSupply(QString(), 10)); }), noSession);
    EXPECT_EQ(failureTextOf([&] { awaitTask(provider.addBleed(QStringLiteral("c"), {}, 10)); }),
              noSession);
    world.open();
    const QString category = world.categoryNamed(QStringLiteral("Fornecedor"));

    // Attached only now, because opening the session and creating the category may notify by
    // themselves. From here on any line in the log would mean that a refused call changed
    // something.
    NotificationLog notifications(provider, [] { return QString(); });
    // NaN and infinity are listed because simple comparisons miss them: NaN <= 0 is false, and
    // infinity is greater than zero, yet neither is an amount that can be booked.
    for (const double amount : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(amount);
        EXPECT_EQ(
            failureTextOf([&] { awaitTask(provider.addSupply(QString(), amount)); }),
            QStringLiteral("Invalid argument(s): O valor do suprimento deve ser maior que zero."));
        EXPECT_EQ(
            failureTextOf([&] { awaitTask(provider.addBleed(category, {}, amount)); }),
            QStringLiteral("Invalid argument(s): O valor da sangria deve ser maior que zero."));
    }
    EXPECT_EQ(failureTextOf([&] { awaitTask(provider.addBleed(QStringLiteral(" "), {}, 10)); }),
              QStringLiteral("Invalid argument(s): Selecione uma categoria de sangria."));
    EXPECT_TRUE(notifications.lines().isEmpty());
    // The one row is the opening float.
    EXPECT_EQ(world.movementCount(), 1);
}

TEST_F(CashRegisterProviderTest, ASupplyIntoASessionClosedMeanwhileIsRefusedByTheStore)
{
    const CashSession opened = world.open();
    // Closes the session in the store alone, as another window would, so the provider still takes
    // it for open. The callback supplies the closing note, which serves below to show that this
    // closing was left as it was.
    world.store.closeSession(opened.id(), at("2026-03-05T12:00:00.000"), 100,
                             [](const CashSession &) { return QStringLiteral("outra janela"); });

    EXPECT_EQ(failureTextOf([&] { awaitTask(provider.addSupply(QString(), 20)); }), sessionGone);
    EXPECT_EQ(provider.error(), QStringLiteral("Erro ao registrar suprimento: ") + sessionGone);
    EXPECT_FALSE(provider.isLoading());
    // No receipt may be printed for a movement the store refused.
    EXPECT_TRUE(world.movementPrinter.calls.isEmpty());
    EXPECT_EQ(world.movementCount(), 1);
    EXPECT_EQ(world.store.getSessionById(opened.id())->closingNotes(),
              QStringLiteral("outra janela"));
}

TEST_F(CashRegisterProviderTest, ABleedKeepsItsTrimmedNoteAndTheCategoryName)
{
    world.open();
    const QString category = world.categoryNamed(QStringLiteral("Fornecedor"));
    world.now = at("2026-03-05T09:00:00.000");
    // The amount only has to be above zero: a tenth of a cent is accepted. The spaces around the
    // note are removed, unlike those of a supply's reason.
    awaitTask(provider.addBleed(category, QStringLiteral("  pagamento do gás  "), 0.001));

    const CashMovement bleed = provider.activeSession()->movements().last();
    EXPECT_EQ(bleed.type(), CashMovementType::bleed);
    EXPECT_EQ(bleed.reason(), QStringLiteral("pagamento do gás"));
    EXPECT_EQ(bleed.categoryName(), QStringLiteral("Fornecedor"));
    EXPECT_EQ(bleed.operatorId(), QStringLiteral("adm-1"));
    EXPECT_EQ(provider.lastMovement()->toMap(), bleed.toMap());

    awaitTask(provider.removePaymentCategory(category));
    // The id was valid a moment ago and is not blank, so the first checks let it pass. The failure
    // comes while the bleed is being registered and therefore also appears in error().
    EXPECT_EQ(failureTextOf([&] { awaitTask(provider.addBleed(category, {}, 5)); }),
              QStringLiteral("Bad state: A categoria foi removida ou não existe."));
    EXPECT_EQ(provider.error(),
              QStringLiteral(
                  "Erro ao registrar sangria: Bad state: A categoria foi removida ou não existe."));
    // The float and the first bleed; the refused one left no row.
    EXPECT_EQ(world.movementCount(), 2);
}

TEST_F(CashRegisterProviderTest, AMovementReceiptFailureKeepsTheMovementAndCanBeRetried)
{
    const CashSession opened = world.open();
    world.movementPrinter.outcome = PrintOutcome::failing();
    // The call does not throw when printing fails. The movement is already stored by then, and the
    // receipt's failure is reported apart from error().
    awaitTask(provider.addSupply(QStringLiteral("moedas"), 10));
    EXPECT_EQ(provider.movementReceiptError(),
              QStringLiteral("Movimentação registrada, mas não foi possível gerar o comprovante."));
    EXPECT_FALSE(provider.movementReceiptMessage());
    EXPECT_EQ(world.store.getActiveSession()->totalSupplies(), 10);
    const CashMovement supply = *provider.lastMovement();

    world.movementPrinter.outcome =
        PrintOutcome::savedAs(QStringLiteral("Comprovante salvo em: /tmp/s.pdf"));
    // Without arguments the retry prints the last movement again with the session kept for it, so
    // the same pair of ids appears twice in the calls.
    awaitTask(provider.retryMovementReceipt());
    EXPECT_EQ(provider.movementReceiptMessage(),
              QStringLiteral("Comprovante salvo em: /tmp/s.pdf"));
    EXPECT_FALSE(provider.movementReceiptError());

    // A movement of another session, given by the screen.
    const CashMovement other =
        cashMovement(QStringLiteral("m-x"), QStringLiteral("s-x"), CashMovementType::supply, 3);
    awaitTask(provider.retryMovementReceipt(other, cashSession(QStringLiteral("s-x"))));
    EXPECT_EQ(
        world.movementPrinter.calls,
        (QStringList{opened.id() + QLatin1Char('/') + supply.id(),
                     opened.id() + QLatin1Char('/') + supply.id(), QStringLiteral("s-x/m-x")}));
}

// Float 89.95; a sale of 80.10 paid 50.00 in cash and 50.00 by Pix (change 19.90); a supply of
// 20.00; a bleed of 15.00; a cash sale of 10.05, cancelled: 125.05 expected in the drawer.
void bookTheDay(CashRegisterWorld &world)
{
    // The drawer counts cash only: 89.95 + 50.00 - 19.90 + 20.00 - 15.00 = 125.05. The Pix payment
    // stays out, and the cancelled sale adds nothing.
    world.open(89.95);
    world.now = at("2026-03-05T09:00:00.000");
    world.sell(QStringLiteral("sale-split"), 80.10,
               {salePaymentOf(QStringLiteral("p1"), PaymentMethod::cash, 50),
                salePaymentOf(QStringLiteral("p2"), PaymentMethod::pix, 50)},
               19.90);
    world.sell(QStringLiteral("sale-cancelled"), 10.05,
               {salePaymentOf(QStringLiteral("p3"), PaymentMethod::cash, 10.05)});
    world.now = at("2026-03-05T10:00:00.000");
    world.cancel(QStringLiteral("sale-cancelled"));
    // These go through the provider and follow the sales on purpose: the provider takes in what
    // was sold only when it reads the session again.
    awaitTask(world.provider.addSupply(QString(), 20));
    awaitTask(world.provider.addBleed(world.categoryNamed(QStringLiteral("Fornecedor")), {}, 15));
}

TEST(CashRegisterProviderClosingTest, TheClosingNoteStatesTheDifferenceToTheCent)
{
    struct Row
    {
        std::optional<QString> notes;
        QString closingNote;
    };
    // The difference is declared minus expected: 120.00 - 125.05 = -5.05. With no note, or an
    // empty one, the text also gives both amounts; a note of the operator's own comes first and
    // gets just the difference.
    const Row rows[] = {
        {std::nullopt, QStringLiteral("Diferença apurada: R$ -5,05 (Declarado: R$ 120,00 vs "
                                      "Esperado: R$ 125,05)")},
        {QString(), QStringLiteral("Diferença apurada: R$ -5,05 (Declarado: R$ 120,00 vs "
                                   "Esperado: R$ 125,05)")},
        {QStringLiteral("Conferido pelo gerente"),
         QStringLiteral("Conferido pelo gerente | Diferença apurada: R$ -5,05")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.closingNote.toStdString());
        CashRegisterWorld world;
        bookTheDay(world);
        // This compares doubles exactly, so a residue left by adding up the cents would fail here.
        EXPECT_EQ(world.provider.activeSession()->expectedCashInDrawer(), 125.05);

        const CashSession closed = world.close(120, row.notes);
        EXPECT_EQ(closed.closingNotes(), row.closingNote);
        EXPECT_EQ(closed.declaredCash(), 120);
        EXPECT_EQ(world.store.getSessionById(closed.id())->closingNotes(), row.closingNote);
        // The printer must receive the session after the note was set, or the receipt would lack
        // the difference.
        EXPECT_EQ(world.closingPrinter.closingNotes, QStringList{row.closingNote});
    }
}

TEST_F(CashRegisterProviderTest, TheCloseCountsASaleStoredAfterTheLastReload)
{
    world.open(100);
    // Booked by the point of sale, whose refresh of the cash register then failed.
    world.sell(QStringLiteral("late-sale"), 7,
               {salePaymentOf(QStringLiteral("p1"), PaymentMethod::cash, 10)}, 3);
    // The provider still shows the float alone, since nothing has made it read the session again.
    EXPECT_EQ(provider.activeSession()->expectedCashInDrawer(), 100);

    // The closing takes its figures from the store and not from the shown session: 100 + 10 - 3 =
    // 107, so the difference is zero. Worked out from the stale view it would be 7.00.
    const CashSession closed = world.close(107);
    EXPECT_EQ(closed.closingNotes(),
              QStringLiteral("Diferença apurada: R$ 0,00 (Declarado: R$ 107,00 vs Esperado: R$ "
                             "107,00)"));
    EXPECT_EQ(closed.movements().size(), 2);
    EXPECT_EQ(provider.selectedClosedSession()->movements().size(), 2);
}

TEST(CashRegisterProviderClosingTest, AfterAClosingItShowsTheShiftAndDeliversItsReceipt)
{
    using Thermal = RecordingClosingPrinter::Thermal;
    struct Row
    {
        const char *name;
        Thermal thermal;
        bool pdfFails;
        QStringList calls;
        std::optional<QString> message;
        std::optional<QString> error;
    };
    // Closing tries the thermal printer first and falls back to a PDF. The message then says that
    // printing was not completed, and only when both ways fail is there an error. The session is
    // closed in all three cases.
    const Row rows[] = {
        {"printed",
         Thermal::prints,
         false,
         {QStringLiteral("thermal")},
         QStringLiteral("Comprovante enviado à fila de impressão."),
         std::nullopt},
        {"no printer",
         Thermal::notConfigured,
         false,
         {QStringLiteral("thermal"), QStringLiteral("pdf")},
         QStringLiteral("Impressão não concluída. Comprovante salvo em: /tmp/Fechamento.pdf"),
         std::nullopt},
        {"nothing works",
         Thermal::fails,
         true,
         {QStringLiteral("thermal"), QStringLiteral("pdf")},
         std::nullopt,
         QStringLiteral(
             "Caixa fechado. Não foi possível imprimir ou gerar o PDF. Tente novamente.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CashRegisterWorld world;
        // An earlier closed shift gives the history a second entry, so the order can be checked:
        // the shift just closed comes first.
        storeSession(world.service(),
                     cashSession(QStringLiteral("older"), CashSessionStatus::closed,
                                 at("2026-03-04T08:00:00.000"), at("2026-03-04T18:00:00.000")));
        world.closingPrinter.thermal = row.thermal;
        world.closingPrinter.pdfFails = row.pdfFails;
        const CashSession opened = world.open();
        world.now = at("2026-03-05T18:00:00.000");
        const CashSession closed = world.close(100);

        CashRegisterProvider &provider = world.provider;
        EXPECT_FALSE(provider.activeSession());
        EXPECT_FALSE(provider.isOpen());
        EXPECT_FALSE(provider.isLoading());
        EXPECT_FALSE(provider.error());
        EXPECT_EQ(closed.closedAt(), at("2026-03-05T18:00:00.000"));
        EXPECT_EQ(provider.lastClosedSession()->id(), opened.id());
        EXPECT_FALSE(provider.closingDate());
        EXPECT_EQ(provider.historyPage(), 0);
        ASSERT_EQ(provider.closedHistoryPage().size(), 2);
        EXPECT_EQ(provider.closedHistoryPage().first().session.id(), opened.id());
        EXPECT_TRUE(provider.closedSalesSummary());
        QStringList expectedCalls;
        // The fake printer logs kind, session id and paper width; 80 is the width in use when none
        // has been set.
        for (const QString &call : row.calls)
            expectedCalls << call + QLatin1Char(' ') + opened.id() + QStringLiteral(" 80");
        EXPECT_EQ(world.closingPrinter.calls, expectedCalls);
        EXPECT_EQ(provider.closingOutputMessage(), row.message);
        EXPECT_EQ(provider.closingOutputError(), row.error);
        EXPECT_EQ(world.store.getSessionById(opened.id())->status(), CashSessionStatus::closed);
    }
}

TEST_F(CashRegisterProviderTest, ClosingASessionClosedElsewhereKeepsItShown)
{
    // Nothing has been opened yet, so this is refused without reaching the store.
    EXPECT_EQ(failureTextOf([&] { world.close(10); }),
              QStringLiteral("Bad state: Nenhum turno de caixa aberto."));
    const CashSession opened = world.open();
    world.store.closeSession(opened.id(), at("2026-03-05T12:00:00.000"), 100,
                             [](const CashSession &) { return QStringLiteral("outra janela"); });

    // The provider still holds the session, so the refusal comes from the store. The session stays
    // shown, and the 100 declared by the other closing is not replaced by 50.
    EXPECT_EQ(failureTextOf([&] { world.close(50); }), sessionGone);
    EXPECT_EQ(provider.error(), QStringLiteral("Erro ao fechar caixa: ") + sessionGone);
    EXPECT_EQ(provider.activeSession()->id(), opened.id());
    EXPECT_FALSE(provider.isLoading());
    EXPECT_TRUE(world.closingPrinter.calls.isEmpty());
    EXPECT_EQ(world.store.getSessionById(opened.id())->declaredCash(), 100);
}

TEST_F(CashRegisterProviderTest, PrintsOrSavesTheShownClosingOnDemand)
{
    world.open();
    awaitTask(provider.printClosingThermal());
    EXPECT_TRUE(world.closingPrinter.calls.isEmpty()) << "no closing is shown while open";
    const CashSession closed = world.close(100);
    // Drops the automatic print of the closing, so the positions checked at the end count only the
    // requests made here.
    world.closingPrinter.calls.clear();

    using Thermal = RecordingClosingPrinter::Thermal;
    struct Row
    {
        Thermal thermal;
        std::optional<QString> message;
        std::optional<QString> error;
    };
    // A print asked for on demand does not fall back to a PDF: without a working printer the
    // result is an error. Since the rows run on one provider, each result must also clear the one
    // before it.
    const Row rows[] = {
        {Thermal::prints, QStringLiteral("Comprovante enviado à fila de impressão."), std::nullopt},
        {Thermal::notConfigured, std::nullopt, QStringLiteral("Impressora não configurada")},
        {Thermal::fails, std::nullopt,
         QStringLiteral("Não foi possível enviar à impressora: Exception: papel acabou")},
    };
    for (const Row &row : rows) {
        world.closingPrinter.thermal = row.thermal;
        awaitTask(provider.printClosingThermal());
        EXPECT_EQ(provider.closingOutputMessage(), row.message);
        EXPECT_EQ(provider.closingOutputError(), row.error);
        EXPECT_FALSE(provider.isOutputBusy());
    }

    // A width of 210 is ignored and 80 stays; 58 is accepted and shows up in the PDF calls below.
    provider.setClosingPaperWidth(210);
    EXPECT_EQ(provider.closingPaperWidth(), 80);
    provider.setClosingPaperWidth(58);
    awaitTask(provider.saveClosingPdf());
    EXPECT_EQ(provider.closingOutputMessage(),
              QStringLiteral("Comprovante salvo em: /tmp/Fechamento.pdf"));
    world.closingPrinter.pdfFails = true;
    awaitTask(provider.saveClosingPdf());
    EXPECT_FALSE(provider.closingOutputMessage());
    EXPECT_EQ(provider.closingOutputError(),
              QStringLiteral("Caixa fechado, mas não foi possível gerar o PDF. Tente novamente."));
    // Skips the three thermal calls of the loop. Exactly two PDF calls follow, the second recorded
    // although it failed; a fallback in the loop would have added more.
    EXPECT_EQ(world.closingPrinter.calls.mid(3),
              (QStringList{QStringLiteral("pdf %1 58").arg(closed.id()),
                           QStringLiteral("pdf %1 58").arg(closed.id())}));
}

TEST_F(CashRegisterProviderTest, PagesTheClosedShiftsTenAtATime)
{
    for (int day = 1; day <= 21; ++day) {
        // Pads the day to two digits, so that day 5 gives "2026-01-05", a date in ISO form.
        const QString date = QStringLiteral("2026-01-%1").arg(day, 2, 10, QLatin1Char('0'));
        storeSession(world.service(),
                     cashSession(QStringLiteral("s-%1").arg(day), CashSessionStatus::closed,
                                 *parseIsoTimestamp(date + QStringLiteral("T08:00:00.000")),
                                 *parseIsoTimestamp(date + QStringLiteral("T18:00:00.000"))));
    }
    awaitTask(provider.loadActiveSession());

    // Pages hold ten shifts, newest first: 21 shifts make pages of 10, 10 and 1. The newest one is
    // selected by the load.
    EXPECT_EQ(provider.historyPageCount(), 3);
    EXPECT_EQ(provider.selectedClosedSession()->id(), QStringLiteral("s-21"));
    EXPECT_EQ(provider.closedHistoryPage().size(), 10);
    // One summary for each listed shift; the selected one needs no request of its own.
    EXPECT_EQ(world.summaries.askedFor.size(), 10);

    // Pages count from zero, so 2 is the last one and holds only the oldest shift. Its single row
    // brings the summary requests to 11.
    awaitTask(provider.setHistoryPage(2));
    ASSERT_EQ(provider.closedHistoryPage().size(), 1);
    EXPECT_EQ(provider.closedHistoryPage().first().session.id(), QStringLiteral("s-1"));
    EXPECT_EQ(world.summaries.askedFor.size(), 11);
    // With three pages, 3 is just past the end and -1 just before the start; both leave the page
    // as it is.
    for (const int outside : {3, -1}) {
        awaitTask(provider.setHistoryPage(outside));
        EXPECT_EQ(provider.historyPage(), 2);
    }
    EXPECT_EQ(provider.selectedClosedSession()->id(), QStringLiteral("s-21"));

    // This shift is not on the page being shown, so it is looked up by its id and its summary is
    // asked for.
    awaitTask(provider.selectClosedSession(QStringLiteral("s-5")));
    EXPECT_EQ(provider.selectedClosedSession()->id(), QStringLiteral("s-5"));
    EXPECT_FALSE(provider.error());
    EXPECT_EQ(world.summaries.askedFor.last(), QStringLiteral("s-5"));

    // Unknown, or opened meanwhile by another window: the selection stays.
    storeSession(world.service(), cashSession(QStringLiteral("reopened")));
    for (const char *id : {"nope", "reopened"}) {
        awaitTask(provider.selectClosedSession(QString::fromLatin1(id)));
        EXPECT_EQ(provider.error(),
                  QStringLiteral("Não foi possível carregar o fechamento selecionado."));
        EXPECT_EQ(provider.selectedClosedSession()->id(), QStringLiteral("s-5"));
    }
}

TEST(CashRegisterProviderHistoryTest, FiltersClosingsByTheirLocalDay)
{
    // Set before the world and the timestamps are built, since the filter works on local days.
    const ScopedTimeZone saoPaulo("America/Sao_Paulo");
    CashRegisterWorld world;
    // 23:30 in São Paulo is already the next day in UTC.
    const char *closings[][2] = {
        {"late", "2026-03-10T23:30:00.000"},
        {"early", "2026-03-10T00:10:00.000"},
        {"next", "2026-03-11T00:05:00.000"},
        {"before", "2026-03-09T23:59:59.999"},
    };
    for (const auto &[id, closedAt] : closings) {
        storeSession(world.service(),
                     cashSession(QString::fromLatin1(id), CashSessionStatus::closed,
                                 at("2026-03-01T08:00:00.000"), at(closedAt)));
    }
    CashRegisterProvider &provider = world.provider;
    awaitTask(provider.loadActiveSession());
    // Selects a shift that the coming filter leaves out, so the test can see the selection move to
    // the first one listed.
    awaitTask(provider.selectClosedSession(QStringLiteral("before")));

    // The day runs from local midnight to local midnight: 00:10 and 23:30 on the 10th are in,
    // while 23:59:59.999 the evening before and 00:05 the morning after are out. In UTC, 23:30 in
    // São Paulo is 02:30 on the 11th.
    awaitTask(provider.setClosingDate(QDate(2026, 3, 10)));
    QStringList shown;
    for (const ClosedShift &shift : provider.closedHistoryPage())
        shown << shift.session.id();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("late"), QStringLiteral("early")}));
    EXPECT_EQ(provider.historyPageCount(), 1);
    EXPECT_EQ(provider.selectedClosedSession()->id(), QStringLiteral("late"));
    EXPECT_FALSE(provider.isLoading());

    // A day without closings gives zero pages, not one empty page, and nothing stays selected.
    // Passing no date removes the filter and brings back all four.
    awaitTask(provider.setClosingDate(QDate(2026, 3, 12)));
    EXPECT_EQ(provider.historyPageCount(), 0);
    EXPECT_FALSE(provider.selectedClosedSession());
    awaitTask(provider.setClosingDate(std::nullopt));
    EXPECT_EQ(provider.closedHistoryPage().size(), 4);
}

TEST_F(CashRegisterProviderTest, AFailedLoadLeavesTheSessionUnknownAndNamesTheBadMovement)
{
    EXPECT_FALSE(provider.isSessionKnown());
    storeSession(world.service(), cashSession(QStringLiteral("s-1")));
    // Written with plain SQL, to put a payment method into the row that the store cannot read.
    world.database().exec(
        "INSERT INTO cash_movement (id, session_id, type, amount, payment_method, created_at) "
        "VALUES ('m-bad', 's-1', 'sale', 10, 'cheque', '2026-03-05T09:00:00.000')");

    awaitTask(provider.loadActiveSession());
    // Only the start is compared, up to the ids of the movement and its session; the detail after
    // it is left open.
    EXPECT_TRUE(provider.error()->startsWith(
        QStringLiteral("Erro ao carregar sessão de caixa: Movimentação m-bad do turno s-1 não "
                       "pôde ser lida: ")))
        << provider.error()->toStdString();
    EXPECT_FALSE(provider.activeSession());
    // "Not known" differs from "no session open": after a failed load the provider cannot say
    // which holds, so activeSession() being empty is not enough to tell.
    EXPECT_FALSE(provider.isSessionKnown());
    EXPECT_FALSE(provider.isLoading());
}

TEST_F(CashRegisterProviderTest, AnUnreadableSummaryIsReportedWithoutStoppingTheLoad)
{
    // Set before opening, so the opening too has to get through without a summary. The failure
    // goes to summaryError() and leaves error() empty.
    world.summaries.fails = true;
    const CashSession opened = world.open();
    awaitTask(provider.loadActiveSession());
    EXPECT_EQ(provider.activeSession()->id(), opened.id());
    EXPECT_FALSE(provider.error());
    EXPECT_FALSE(provider.salesSummary());
    EXPECT_EQ(
        provider.summaryError(),
        QStringLiteral("Não foi possível consultar o resumo de vendas. Dados indisponíveis."));

    world.summaries.fails = false;
    // A later load that works clears the summary error and fills in the figures.
    awaitTask(provider.loadActiveSession());
    EXPECT_FALSE(provider.summaryError());
    EXPECT_EQ(provider.salesSummary(), world.summaries.summary);
}

TEST_F(CashRegisterProviderTest, OnlyAdministratorsManageBleedCategories)
{
    EXPECT_TRUE(provider.canManageCategories());
    const QString id = world.categoryNamed(QStringLiteral("Fornecedor"));
    awaitTask(provider.updatePaymentCategory(id, QStringLiteral("Fornecedores")));
    EXPECT_EQ(provider.paymentCategories(),
              (QList<PaymentCategory>{{id, QStringLiteral("Fornecedores")}}));
    // Names are compared without outer spaces and without regard to case, so " fornecedores "
    // collides with the renamed "Fornecedores".
    EXPECT_EQ(failureTextOf([&] {
                  awaitTask(provider.createPaymentCategory(QStringLiteral(" fornecedores ")));
              }),
              QStringLiteral("Bad state: Já existe uma categoria ativa com este nome ou "
                             "identificador."));

    world.operatorSession.bindSalesperson();
    EXPECT_FALSE(provider.canManageCategories());
    const QString adminsOnly = QStringLiteral("Acesso permitido somente a administradores.");
    EXPECT_EQ(
        failureTextOf([&] { awaitTask(provider.createPaymentCategory(QStringLiteral("X"))); }),
        adminsOnly);
    EXPECT_EQ(failureTextOf([&] { awaitTask(provider.removePaymentCategory(id)); }), adminsOnly);
    // Reading the categories is open to a salesperson; only changing them is not. The one category
    // left shows that the refused calls neither added nor removed anything.
    awaitTask(provider.loadPaymentCategories());
    EXPECT_EQ(provider.paymentCategories().size(), 1);
    EXPECT_FALSE(provider.error());
}

} // namespace
} // namespace pellacorda

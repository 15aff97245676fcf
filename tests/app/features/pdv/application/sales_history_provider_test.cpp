/*
 * Checks the sales history provider end to end: loading, searching and filtering sales, cancelling
 * them with or without an NFC-e, fetching NFC-e files and reprinting. Tests save rows through the
 * fixture, load the history, act, then compare the provider's own list with the database, the fake
 * backend and the printers. The fixture's clock, operator session and cloud address are shared
 * state, so tests that loop over rows put them back at the start of each turn. Several tests hold
 * a task without awaiting it, to look at the busy flags or start a rival call.
 */
#include "features/pdv/application/sales_history_provider.h"

#include "features/auth/domain/operator_failure.h"
#include "support/await_task.h"
#include "support/notification_log.h"
#include "support/sales_history_fixture.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::historySale;
using fixtures::localTime;
using fixtures::salePaymentOf;

// How what the call raised reads, kinds' prefixes included; empty when it raised nothing.
template <typename Call> QString raised(Call &&call)
{
    // Only exceptions derived from std::exception are turned into text; anything else goes on to
    // the test framework. An empty result means no exception or an empty message, so tests that
    // need a failure compare the text or check that it is not empty.
    try {
        call();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    }
    return {};
}

// Keeps the order of the list, so a comparison of ids also checks the sorting.
QStringList idsOf(const QList<Sale> &sales)
{
    QStringList ids;
    for (const Sale &sale : sales)
        ids.append(sale.id());
    return ids;
}

QStringList idsOf(const SalesHistoryList &sales)
{
    return idsOf(sales.toList());
}

class SalesHistoryProviderTest : public ::testing::Test, public fixtures::SalesHistoryFixture
{
public:
    // A consent for `saleId` that the administrator "gerente@loja.com" gives a salesperson.
    OperationAuthorization salespersonConsent(const QString &saleId, const QString &reason)
    {
        // The consent is tied to this sale and this reason; using it with another reason is
        // refused, as the tests below show.
        return awaitTask(operatorSession.session.authorizeAdministrator(
            AuthorizationAction::cancelSale, QStringLiteral("gerente@loja.com"),
            QStringLiteral("certa"), saleId, reason));
    }

    // A failed ASSERT in a helper returns from the helper only, so the calling test goes on after
    // it. The direct call to loadSales is used where an error is expected.
    void load()
    {
        awaitTask(history.loadSales());
        ASSERT_EQ(history.error(), std::nullopt);
    }

    // Reads the provider's list and not the database, so it shows what the screen would. A missing
    // sale throws, which fails the test instead of reading an empty optional.
    Sale listed(const QString &id)
    {
        if (const std::optional<Sale> sale = history.listedSale(id))
            return *sale;
        throw StateError(QStringLiteral("não listada"));
    }
};

TEST_F(SalesHistoryProviderTest, SearchFindsBySaleNumberTextsAndPaymentLabels)
{
    // The receipt numbers continue from 122, so the first sale is #000123.
    valueOf("INSERT INTO sqlite_sequence (name, seq) VALUES ('sale_receipt_number', 122)");
    // The sales are spaced one minute apart, which gives the newest-first results below a single
    // possible order.
    const TimePoint at = localTime(2026, 3, 5, 9, 0);
    SaleFields cash = historySale(QStringLiteral("sale-cash"), at);
    cash.customerName = QStringLiteral("Maria Clara");
    save(cash);
    save(historySale(QStringLiteral("sale-credit"), at + std::chrono::minutes(1),
                     {salePaymentOf(QStringLiteral("c1"), PaymentMethod::creditCard, 10)}));
    // Two payments of different kinds on one sale: it must turn up under both "dinheiro" and
    // "cartão".
    save(historySale(QStringLiteral("sale-split"), at + std::chrono::minutes(2),
                     {salePaymentOf(QStringLiteral("s1"), PaymentMethod::debitCard, 6),
                      salePaymentOf(QStringLiteral("s2"), PaymentMethod::cash, 4)}));
    SaleFields app = historySale(QStringLiteral("sale-app"), at + std::chrono::minutes(3),
                                 {salePaymentOf(QStringLiteral("a1"), PaymentMethod::app, 10)});
    app.origin = SaleOrigin::app;
    app.appId = QStringLiteral("ifood");
    app.appName = QStringLiteral("iFood");
    app.appPaid = true;
    save(app);
    load();

    struct Row
    {
        const char *query;
        QStringList found; // newest first
    };
    // Numbers are compared as values once spaces, "#" and leading zeros are gone, so "000123" and
    // "  #123  " both mean 123. Other queries look for a part of a text regardless of case:
    // "-credit" finds sale-credit by its id, and "consumidor" skips the one sale that has a
    // customer name.
    const Row rows[] = {
        {"#000123", {"sale-cash"}},
        {"000123", {"sale-cash"}},
        {"123", {"sale-cash"}},
        {"  #123  ", {"sale-cash"}},
        {"12", {}}, // a number must be equal, and no text holds 12
        {"dinheiro", {"sale-split", "sale-cash"}},
        {"cartão", {"sale-split", "sale-credit"}},
        {"cartao", {}}, // no accent folding
        {"consumidor", {"sale-app", "sale-split", "sale-credit"}},
        {"MARIA", {"sale-cash"}},
        {"ana", {"sale-app", "sale-split", "sale-credit", "sale-cash"}},
        {"IFOOD", {"sale-app"}},
        {"-credit", {"sale-credit"}},
        {"#cash", {}}, // the "#" stays in a text query
        {"   ", {"sale-app", "sale-split", "sale-credit", "sale-cash"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.query);
        awaitTask(history.setSearchQuery(QString::fromUtf8(row.query)));
        EXPECT_EQ(idsOf(history.filteredSales()), row.found);
    }
    // A blank query lists the whole history, yet the stored text is not trimmed.
    EXPECT_EQ(history.searchQuery(), QStringLiteral("   ")) << "kept as typed";
}

// Only the first search gathers the searched texts of every sale, and shows the history loading
// while it does; a later keystroke's answer is the one shown.
TEST_F(SalesHistoryProviderTest, TheFirstSearchShowsTheHistoryLoadingUntilTheNewestAnswer)
{
    const TimePoint at = localTime(2026, 3, 5, 9, 0);
    SaleFields maria = historySale(QStringLiteral("sale-maria"), at);
    maria.customerName = QStringLiteral("Maria Clara");
    save(maria);
    save(historySale(QStringLiteral("sale-other"), at + std::chrono::minutes(1)));
    load();
    ASSERT_FALSE(history.isLoading());

    // A QCoro task starts running when it is called, up to its first suspension, so the loading
    // flag can be checked before anything is awaited.
    QCoro::Task<> first = history.setSearchQuery(QStringLiteral("consumidor"));
    EXPECT_TRUE(history.isLoading());
    // This query arrives while the first is still gathering texts. Both tasks are awaited, and the
    // older answer, which would be sale-other, must not replace the newer one.
    QCoro::Task<> newer = history.setSearchQuery(QStringLiteral("maria"));
    EXPECT_TRUE(history.isLoading());
    awaitTask(std::move(first));
    awaitTask(std::move(newer));
    EXPECT_FALSE(history.isLoading());
    EXPECT_EQ(idsOf(history.filteredSales()), QStringList{QStringLiteral("sale-maria")});

    // The texts are already gathered, so the flag must stay down even between the call and the
    // await.
    QCoro::Task<> warm = history.setSearchQuery(QStringLiteral("consumidor"));
    EXPECT_FALSE(history.isLoading()) << "a later search keeps the table shown";
    awaitTask(std::move(warm));
    EXPECT_EQ(idsOf(history.filteredSales()), QStringList{QStringLiteral("sale-other")});
}

TEST_F(SalesHistoryProviderTest, PeriodsStartAtLocalMidnightAndAWeekBeforeWithoutAnUpperBound)
{
    now = localTime(2026, 3, 5, 14, 7, 10);
    const TimePoint midnight = localTime(2026, 3, 5, 0, 0);
    // 604800 seconds are seven days of 24 hours, which puts the start of the week at midnight on
    // 26 February for a clock on 5 March.
    const TimePoint weekStart = midnight - std::chrono::seconds(604800);
    // One microsecond before a bound is enough to fall outside it, while a sale exactly on the
    // bound is inside.
    const std::chrono::microseconds micro(1);
    save(historySale(QStringLiteral("midnight"), midnight));
    save(historySale(QStringLiteral("before-midnight"), midnight - micro));
    save(historySale(QStringLiteral("week-start"), weekStart));
    save(historySale(QStringLiteral("before-week"), weekStart - micro));
    // Later than the clock, and still expected under each filter, because the periods have a start
    // but no end.
    save(historySale(QStringLiteral("tomorrow"), localTime(2026, 3, 6, 10, 0)));
    load();

    const std::pair<SalesPeriodFilter, QStringList> rows[] = {
        {SalesPeriodFilter::today, {"tomorrow", "midnight"}},
        {SalesPeriodFilter::last7Days, {"tomorrow", "midnight", "before-midnight", "week-start"}},
        {SalesPeriodFilter::all,
         {"tomorrow", "midnight", "before-midnight", "week-start", "before-week"}},
    };
    for (const auto &[period, found] : rows) {
        SCOPED_TRACE(salesPeriodFilterName(period).toStdString());
        awaitTask(history.setPeriodFilter(period));
        EXPECT_EQ(idsOf(history.filteredSales()), found);
    }
}

TEST_F(SalesHistoryProviderTest, ChoosingThePeriodShownNotifiesNobody)
{
    // The log stores what the callback returns at each notification, here the name of the filter
    // in force at that moment.
    fixtures::NotificationLog log(history,
                                  [this] { return salesPeriodFilterName(history.periodFilter()); });
    // Today is the filter in force from the start, so this call adds no line. The next one adds
    // two, and the repeat after it adds none.
    awaitTask(history.setPeriodFilter(SalesPeriodFilter::today));
    awaitTask(history.setPeriodFilter(SalesPeriodFilter::all));
    awaitTask(history.setPeriodFilter(SalesPeriodFilter::all));
    EXPECT_EQ(log.lines(), (QStringList{"all", "all"})) << "the change, then the sales it shows";
}

TEST_F(SalesHistoryProviderTest, LoadKeepsTicketsAndSurvivesAFailedTicketLookup)
{
    save(fixtures::ticketSale(QStringLiteral("com-comanda"), now));
    save(historySale(QStringLiteral("sem-comanda"), now));
    load();
    ASSERT_TRUE(history.productionOrderFor(QStringLiteral("com-comanda")));
    EXPECT_FALSE(history.productionOrderFor(QStringLiteral("sem-comanda")));

    // A ticket of a later format cannot be read: every sale shows, none with its ticket.
    valueOf(R"sql(UPDATE production_order SET payload = '{"version":2}')sql");
    // load() also requires that no error is set, so an unreadable ticket must not count as a
    // failed load. The ticket found by the first load has to be gone afterwards, not carried over.
    load();
    EXPECT_EQ(history.filteredSales().size(), 2);
    EXPECT_FALSE(history.productionOrderFor(QStringLiteral("com-comanda")));
}

TEST_F(SalesHistoryProviderTest, FailedLoadKeepsTheListAndARefusedOneChangesNothing)
{
    save(historySale(QStringLiteral("boa"), now));
    load();
    // A negative total makes the row invalid when it is read back, so the load fails on the data
    // itself. The list shown must remain the one from the earlier load.
    valueOf("UPDATE sale SET total_amount = -1");
    awaitTask(history.loadSales());
    EXPECT_EQ(history.error(), QStringLiteral("Erro ao carregar vendas: Invalid argument(s): "
                                              "ERROR_SALE_TOTAL_NEGATIVE"));
    EXPECT_EQ(idsOf(history.filteredSales()), QStringList{"boa"});
    EXPECT_FALSE(history.isLoading());

    // Signs the operator out. A load is then refused by an exception and leaves no trace: no
    // notification goes out, and the error from the failed load before it stays.
    operatorSession.session.bindCompany(std::nullopt, false, std::nullopt);
    fixtures::NotificationLog log(history, [] { return QStringLiteral("changed"); });
    EXPECT_EQ(raised([&] { awaitTask(history.loadSales()); }),
              QStringLiteral("Faça login para continuar."));
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_TRUE(history.error()) << "the refused load left the error as it was";
}

TEST_F(SalesHistoryProviderTest, CancelSaleReversesItRefreshesAndProducesTheReceipt)
{
    save(historySale(QStringLiteral("v1"), now));
    load();
    int refreshes = 0;
    // The provider awaits this callback once a cancellation is written; counting the calls proves
    // that it runs exactly once.
    history.setOnSalesChanged([&refreshes]() -> QCoro::Task<> {
        ++refreshes;
        co_return;
    });
    // Moves the clock on after the sale was saved, so the cancel date can be told apart from the
    // time of the sale.
    now = localTime(2026, 3, 5, 15, 0);
    const OperationAuthorization consent =
        adminConsent(QStringLiteral("v1"), QStringLiteral("Cliente desistiu"));

    // No reason is passed beside the consent, so the one given when the consent was made must end
    // up on the sale.
    EXPECT_TRUE(awaitTask(history.cancelSale(QStringLiteral("v1"), consent, std::nullopt)));
    const Sale cancelled = listed(QStringLiteral("v1"));
    EXPECT_EQ(cancelled.saleStatus(), SaleState::cancelled);
    EXPECT_EQ(cancelled.status(), SaleStatus::pendingSync);
    EXPECT_EQ(cancelled.cancelDate(), localTime(2026, 3, 5, 15, 0));
    EXPECT_EQ(cancelled.cancelReason(), QStringLiteral("Cliente desistiu"));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(history.error(), std::nullopt);
    EXPECT_FALSE(history.isCancelling());
    // The cancellation must write one reversing cash movement, not just a new status on the sale.
    EXPECT_EQ(rowCount("SELECT COUNT(*) FROM cash_movement WHERE type = 'saleCancellation'"), 1);
    // No printer is chosen, so the receipt is a PDF that is opened.
    ASSERT_EQ(savedPdfs().size(), 1);
    EXPECT_TRUE(savedPdfs().first().startsWith(QStringLiteral("Cancelamento")));
    EXPECT_TRUE(history.cancellationReceiptMessage()->startsWith(
        QStringLiteral("Não foi possível imprimir. Comprovante de cancelamento salvo em: ")));
    EXPECT_EQ(viewer.opened.size(), 1);
}

TEST_F(SalesHistoryProviderTest, FailuresOfACancellation)
{
    struct Row
    {
        const char *name;
        std::function<void(SalesHistoryProviderTest &)> arrange;
        QString error;
    };
    // The rows run in order against one database. Each arrange step breaks a single condition, and
    // the error is the cause behind a common prefix.
    const Row rows[] = {
        {"sale of a closed session",
         [](SalesHistoryProviderTest &t) {
             t.valueOf("UPDATE cash_session SET status = 'closed'");
         },
         QStringLiteral("Erro ao cancelar venda: Bad state: Não é permitido cancelar vendas de "
                        "turnos já fechados ou de outro turno.")},
        {"salesperson without consent",
         [](SalesHistoryProviderTest &t) { t.operatorSession.bindSalesperson(); },
         QStringLiteral("Erro ao cancelar venda: Esta operação exige autorização de um "
                        "administrador.")},
        {"nobody signed in",
         [](SalesHistoryProviderTest &t) {
             t.operatorSession.session.bindCompany(std::nullopt, false, std::nullopt);
         },
         QStringLiteral("Erro ao cancelar venda: Faça login para continuar.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SalesHistoryProviderTest &t = *this;
        // Undoes what earlier rows changed: the salesperson or the signed-out session here, the
        // closed cash session on the next line. Without this, saving and loading would run under
        // the previous row's fault.
        t.operatorSession.bindAdministrator();
        t.valueOf("UPDATE cash_session SET status = 'open'");
        // Turns the row name into a distinct sale id, for example "nobody-signed-in", so sales
        // from several rows can live side by side.
        const QString id = QString::fromUtf8(row.name).replace(u' ', u'-');
        t.save(historySale(id, t.now));
        t.load();
        // Runs after the load, because a history with nobody signed in could not be loaded at all.
        row.arrange(t);
        EXPECT_FALSE(awaitTask(t.history.cancelSale(id, std::nullopt, QStringLiteral("Erro"))));
        EXPECT_EQ(t.history.error(), row.error);
        EXPECT_EQ(t.listed(id).saleStatus(), SaleState::confirmed);
        EXPECT_FALSE(t.history.isCancelling());
    }
    EXPECT_EQ(rowCount("SELECT COUNT(*) FROM sale WHERE status = 3"), 0);
}

TEST_F(SalesHistoryProviderTest, SecondCancellationWhileOneRunsReturnsFalseAtOnce)
{
    save(historySale(QStringLiteral("v1"), now));
    save(historySale(QStringLiteral("v2"), now));
    load();
    std::optional<bool> second;
    // The callback runs inside the first cancellation, which makes it the place to start a rival
    // one. The check on the optional lets the rival start once, even if the callback were to run
    // again.
    history.setOnSalesChanged([this, &second]() -> QCoro::Task<> {
        // The first cancellation waits here, with its flag set.
        if (!second)
            second = awaitTask(history.cancelSale(QStringLiteral("v2"), std::nullopt,
                                                  QStringLiteral("Outro motivo")));
        constexpr std::chrono::milliseconds pause(1);
        // A real suspension, so the first cancellation has to wait for an unfinished callback and
        // not just call a function that returns.
        co_await QCoro::sleepFor(pause);
    });
    EXPECT_TRUE(awaitTask(history.cancelSale(QStringLiteral("v1"), std::nullopt,
                                             QStringLiteral("Cliente desistiu"))));
    // An optional that was never filled would not equal false, so this also proves that the second
    // call took place.
    EXPECT_EQ(second, false);
    EXPECT_EQ(listed(QStringLiteral("v2")).saleStatus(), SaleState::confirmed);
    EXPECT_EQ(rowCount("SELECT COUNT(*) FROM sale WHERE status = 3"), 1);
}

TEST_F(SalesHistoryProviderTest, SaleCancelledElsewhereIsMarkedWithoutAReceipt)
{
    save(historySale(QStringLiteral("v1"), now));
    load();
    // Goes straight to the store behind the provider's back, so the history still lists the sale
    // as confirmed when the next call comes.
    sales.cancelSaleWithAudit(QStringLiteral("v1"),
                              SaleCancellationAudit({.authorizerId = QStringLiteral("adm-1"),
                                                     .authorizerName = QStringLiteral("Ana"),
                                                     .operatorId = QStringLiteral("adm-1"),
                                                     .operatorName = QStringLiteral("Ana"),
                                                     .reason = QStringLiteral("Outra janela"),
                                                     .authorizedAt = now}));
    // A sale that is already cancelled counts as success. The list takes over the stored reason,
    // the one passed here is dropped, and no second receipt is made.
    EXPECT_TRUE(
        awaitTask(history.cancelSale(QStringLiteral("v1"), std::nullopt, QStringLiteral("Daqui"))));
    EXPECT_EQ(listed(QStringLiteral("v1")).saleStatus(), SaleState::cancelled);
    EXPECT_EQ(listed(QStringLiteral("v1")).cancelReason(), QStringLiteral("Outra janela"));
    EXPECT_EQ(history.cancellationReceiptMessage(), std::nullopt);
    EXPECT_TRUE(savedPdfs().isEmpty());
}

TEST_F(SalesHistoryProviderTest, CancellationStandsWhenTheRefreshOrTheReceiptFails)
{
    save(historySale(QStringLiteral("v1"), now));
    load();
    // The co_return after the throw is not reached, but it makes the lambda a coroutine. The
    // exception is therefore kept in the task and appears when the provider awaits it.
    history.setOnSalesChanged([]() -> QCoro::Task<> {
        throw StateError(QStringLiteral("catálogo indisponível"));
        co_return;
    });
    // A directory cannot be created under /proc on Linux, so saving the receipt as a PDF fails.
    documentsFolder = QStringLiteral("/proc/no-such-folder");
    // The cancellation is already stored when both later steps fail, so the result is still true.
    // Each failure has its own message: the refresh in error(), the receipt in
    // cancellationReceiptMessage().
    EXPECT_TRUE(awaitTask(history.cancelSale(QStringLiteral("v1"), std::nullopt,
                                             QStringLiteral("Cliente desistiu"))));
    EXPECT_EQ(history.error(),
              QStringLiteral("Venda cancelada; não foi possível atualizar todas as telas."));
    EXPECT_EQ(history.cancellationReceiptMessage(),
              QStringLiteral("Venda cancelada. Não foi possível emitir o comprovante. Use "
                             "Reimprimir cancelamento."));
    EXPECT_EQ(listed(QStringLiteral("v1")).saleStatus(), SaleState::cancelled);
}

// The checks an invoice's cancellation runs before the tax authority is asked: they write
// nothing and leave the consent for the cancellation itself.
TEST_F(SalesHistoryProviderTest, CheckCancellationRefusesWithoutWritingOrUsingTheConsent)
{
    save(historySale(QStringLiteral("v1"), now));
    load();
    operatorSession.bindSalesperson();
    const QString reason = QStringLiteral("Cliente desistiu da compra");
    const OperationAuthorization consent = salespersonConsent(QStringLiteral("v1"), reason);

    // The consent was given for another reason, so it does not cover this one even though the sale
    // and the operator match.
    EXPECT_EQ(raised([&] {
                  history.checkCancellation(QStringLiteral("v1"), consent,
                                            QStringLiteral("Outra justificativa qualquer"));
              }),
              QStringLiteral("O motivo mudou. Solicite nova autorização."));

    // Sets the operator session's clock to 601 seconds after the consent was issued, one second
    // past ten minutes, where it no longer counts. The reset further down makes the same consent
    // usable again.
    operatorSession.now = consent.issuedAt + std::chrono::seconds(601);
    EXPECT_EQ(raised([&] { history.checkCancellation(QStringLiteral("v1"), consent, reason); }),
              QStringLiteral("Esta operação exige autorização de um administrador."));
    operatorSession.now.reset();

    valueOf("UPDATE cash_session SET status = 'closed'");
    EXPECT_EQ(raised([&] { history.checkCancellation(QStringLiteral("v1"), consent, reason); }),
              QStringLiteral("Bad state: Não é permitido cancelar vendas de turnos já fechados "
                             "ou de outro turno."));
    valueOf("UPDATE cash_session SET status = 'open'");

    // After three refusals the same consent must still pass, and passing the check must not use it
    // up either.
    EXPECT_TRUE(history.checkCancellation(QStringLiteral("v1"), consent, reason));
    EXPECT_EQ(rowCount("SELECT COUNT(*) FROM sale WHERE status = 3"), 0);
    EXPECT_EQ(rowCount("SELECT COUNT(*) FROM cash_movement WHERE type = 'saleCancellation'"), 0);
    // The consent is still there for the cancellation.
    EXPECT_TRUE(awaitTask(history.cancelSale(QStringLiteral("v1"), consent, reason)));
    // Both people are kept: the salesperson who carried it out as the operator, and the
    // administrator who consented as the one who cancelled.
    EXPECT_EQ(listed(QStringLiteral("v1")).cancellationOperatorId(), QStringLiteral("seller-1"));
    EXPECT_EQ(listed(QStringLiteral("v1")).canceledBy(), QStringLiteral("adm-9"));
}

TEST_F(SalesHistoryProviderTest, LoadKeepsTheNfceRecordsAndSurvivesAFailedLookup)
{
    save(historySale(QStringLiteral("com-nfce"), now));
    save(historySale(QStringLiteral("sem-nfce"), now));
    // The fixture gives this record number 123 when none is passed, the value checked below.
    authorizeNfce(QStringLiteral("com-nfce"), now);
    load();
    ASSERT_TRUE(history.nfceFor(QStringLiteral("com-nfce")));
    EXPECT_EQ(history.nfceFor(QStringLiteral("com-nfce"))->number(), 123);
    EXPECT_FALSE(history.nfceFor(QStringLiteral("sem-nfce")));

    // Without the table the lookup fails as a whole. load() must still end without an error and
    // show both sales, and the record found earlier must be dropped.
    valueOf("DROP TABLE nfce_document");
    load();
    EXPECT_EQ(history.filteredSales().size(), 2);
    EXPECT_FALSE(history.nfceFor(QStringLiteral("com-nfce")));
}

// Nothing may reach the SEFAZ that the sale's own cancellation would refuse afterwards: the NFC-e
// would stand cancelled on a confirmed sale.
TEST_F(SalesHistoryProviderTest, NfceCancellationRefusedLocallyAsksNothingOfTheSefaz)
{
    const QString justification = QStringLiteral("Cliente desistiu da compra");
    struct Row
    {
        const char *name;
        // Returns the consent to cancel with, or nothing when the row needs none, and may also
        // change the session or the clock on the way.
        std::function<std::optional<OperationAuthorization>(SalesHistoryProviderTest &,
                                                            const QString &saleId)>
            arrange;
        QString refusal;
    };
    const Row rows[] = {
        {"a salesperson whose consent names another reason",
         [](SalesHistoryProviderTest &t, const QString &id) {
             t.operatorSession.bindSalesperson();
             return t.salespersonConsent(id, QStringLiteral("Produto com defeito"));
         },
         QStringLiteral("O motivo mudou. Solicite nova autorização.")},
        {"a consent 601 seconds old",
         [&justification](SalesHistoryProviderTest &t, const QString &id) {
             t.operatorSession.bindSalesperson();
             const OperationAuthorization consent = t.salespersonConsent(id, justification);
             t.operatorSession.now = consent.issuedAt + std::chrono::seconds(601);
             return consent;
         },
         QStringLiteral("Esta operação exige autorização de um administrador.")},
        {"a sale of a closed session",
         [](SalesHistoryProviderTest &t, const QString &) {
             t.valueOf("UPDATE cash_session SET status = 'closed'");
             return std::optional<OperationAuthorization>();
         },
         QStringLiteral("Bad state: Não é permitido cancelar vendas de turnos já fechados ou de "
                        "outro turno.")},
    };
    // Counts up before each use, so the rows get the numbers 201, 202 and 203 and their records
    // stay distinct.
    qint64 number = 200;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SalesHistoryProviderTest &t = *this;
        t.operatorSession.bindAdministrator();
        // The row with the old consent leaves the operator clock moved forward, so it goes back
        // before a new consent is made.
        t.operatorSession.now.reset();
        t.valueOf("UPDATE cash_session SET status = 'open'");
        const QString id = QString::fromUtf8(row.name).replace(u' ', u'-');
        t.save(historySale(id, t.now));
        t.authorizeNfce(id, t.now, ++number);
        t.load();
        const std::optional<OperationAuthorization> consent = row.arrange(t, id);

        EXPECT_FALSE(awaitTask(t.history.cancelNfceSale(id, consent, justification)));
        // The same text must reach both error fields, without the "Erro ao cancelar venda" prefix
        // that cancelSale puts in front.
        EXPECT_EQ(t.history.nfceError(), row.refusal);
        EXPECT_EQ(t.history.error(), row.refusal);
        EXPECT_FALSE(t.history.isNfceBusy());
        EXPECT_EQ(t.history.nfceFor(id)->status(), NfceStatus::authorized);
        // Asks the store as well as the provider, since a wrong status could sit in either one
        // alone.
        EXPECT_EQ(t.nfce.getBySaleId(id)->status(), NfceStatus::authorized);
        EXPECT_EQ(t.listed(id).saleStatus(), SaleState::confirmed);
    }
    // Counted after the loop, so a single request from any of the rows would show up here.
    EXPECT_EQ(cancelRequests(), 0);
    EXPECT_EQ(rowCount("SELECT COUNT(*) FROM sale WHERE status = 3"), 0);
}

TEST_F(SalesHistoryProviderTest, NfceCancellationCancelsAtTheSefazThenTheSaleWithItsReversals)
{
    save(historySale(QStringLiteral("v1"), now));
    // Exactly 30 minutes old, which is still accepted; the failures test shows 31 minutes being
    // refused.
    authorizeNfce(QStringLiteral("v1"), now - std::chrono::minutes(30));
    load();
    operatorSession.bindSalesperson();
    const QString justification = QStringLiteral("Cliente desistiu da compra");
    const OperationAuthorization consent = salespersonConsent(QStringLiteral("v1"), justification);

    EXPECT_TRUE(awaitTask(history.cancelNfceSale(QStringLiteral("v1"), consent, justification)));
    EXPECT_EQ(cancelRequests(), 1);
    // Reads the justification back from the fake backend, which proves that it was sent and not
    // just stored locally.
    EXPECT_EQ(nfceCloud.cloud.nfces["nfce-123"]["justification"], justification.toStdString());
    EXPECT_EQ(history.nfceMessage(), QStringLiteral("NFC-e #123 cancelada na SEFAZ."));
    EXPECT_EQ(history.nfceError(), std::nullopt);
    EXPECT_EQ(history.error(), std::nullopt);
    EXPECT_EQ(history.nfceFor(QStringLiteral("v1"))->status(), NfceStatus::cancelled);
    EXPECT_EQ(history.nfceFor(QStringLiteral("v1"))->cancelJustification(), justification);

    const Sale cancelled = listed(QStringLiteral("v1"));
    EXPECT_EQ(cancelled.saleStatus(), SaleState::cancelled);
    // One justification serves twice, as the text sent to the SEFAZ and as the reason on the sale.
    EXPECT_EQ(cancelled.cancelReason(), justification);
    EXPECT_EQ(cancelled.canceledBy(), QStringLiteral("adm-9"));
    // The store keeps a cancelled row waiting for upload, and the list says so.
    EXPECT_EQ(cancelled.status(), SaleStatus::pendingSync);
    EXPECT_EQ(
        rowCount("SELECT COUNT(*) FROM sale WHERE status = 3 AND sync_status = 'pending_sync'"), 1);
    EXPECT_EQ(rowCount("SELECT COUNT(*) FROM cash_movement WHERE type = 'saleCancellation'"), 1);
    EXPECT_TRUE(history.cancellationReceiptMessage());
    EXPECT_FALSE(history.isNfceBusy());
    EXPECT_FALSE(history.isCancelling());
}

TEST_F(SalesHistoryProviderTest, NfceCancellationFailures)
{
    const QString justification = QStringLiteral("Cliente desistiu da compra");
    struct Row
    {
        const char *name;
        std::function<void(SalesHistoryProviderTest &, const NfceRecord &)> arrange;
        QString failure;
        qsizetype requests;
    };
    // The last column tells how far each attempt gets: the first two stop before the backend is
    // asked, and the third fails on its answer, after one request.
    const Row rows[] = {
        {"no cloud session",
         [](SalesHistoryProviderTest &t, const NfceRecord &) { t.cloud.baseUrl = "  "; },
         QStringLiteral("Conecte-se à conta online para cancelar a NFC-e na SEFAZ."), 0},
        {"31 minutes after the authorisation",
         [](SalesHistoryProviderTest &t, const NfceRecord &record) {
             t.now = record.issuedAt() + std::chrono::minutes(31);
         },
         QStringLiteral("Prazo legal de 30 minutos para cancelamento da NFC-e expirado."), 0},
        {"the backend refuses",
         [](SalesHistoryProviderTest &t, const NfceRecord &record) {
             // With the record gone from the fake backend, the request is sent and refused. The
             // empty text below means that some error is required but its wording is not checked.
             t.nfceCloud.cloud.nfces.erase(record.id().toStdString());
         },
         QString(), 1},
    };
    qint64 number = 300;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SalesHistoryProviderTest &t = *this;
        // Puts the clock and the cloud address back, since the rows change them, and empties the
        // request list so that the count covers one row.
        t.now = localTime(2026, 3, 5, 14, 7, 10);
        t.cloud.baseUrl = t.nfceCloud.base();
        t.nfceCloud.backend.clearRequests();
        const QString id = QString::fromUtf8(row.name).replace(u' ', u'-');
        t.save(historySale(id, t.now));
        const NfceRecord record = t.authorizeNfce(id, t.now, ++number);
        t.load();
        row.arrange(t, record);

        EXPECT_FALSE(awaitTask(t.history.cancelNfceSale(id, std::nullopt, justification)));
        ASSERT_TRUE(t.history.nfceError());
        if (!row.failure.isEmpty()) {
            EXPECT_EQ(t.history.nfceError(), row.failure);
        }
        EXPECT_EQ(t.history.error(), t.history.nfceError());
        EXPECT_EQ(t.cancelRequests(), row.requests);
        // Even after a request was sent, a refusal must leave the NFC-e authorised in the store
        // and the sale confirmed.
        EXPECT_EQ(t.nfce.getBySaleId(id)->status(), NfceStatus::authorized);
        EXPECT_EQ(t.listed(id).saleStatus(), SaleState::confirmed);
        EXPECT_FALSE(t.history.isNfceBusy());
    }
}

TEST_F(SalesHistoryProviderTest, NfceCancellationWhileAnotherRunsOrWithoutAnNfce)
{
    save(historySale(QStringLiteral("com-nfce"), now));
    save(historySale(QStringLiteral("sem-nfce"), now));
    authorizeNfce(QStringLiteral("com-nfce"), now);
    load();
    const QString justification = QStringLiteral("Cliente desistiu da compra");
    // The delay keeps the first cancellation waiting for its answer long enough for the second
    // call to meet it.
    nfceCloud.cloud.setFault(QStringLiteral("POST"),
                             QStringLiteral("/api/v1/nfce/nfce-123/cancel/"),
                             {.delay = std::chrono::milliseconds(100)});
    // Started but not awaited yet: the busy flag is up as soon as the call returns.
    QCoro::Task<bool> first =
        history.cancelNfceSale(QStringLiteral("com-nfce"), std::nullopt, justification);
    EXPECT_TRUE(history.isNfceBusy());
    // Refused although it concerns another sale, one that needs no request at all: the busy flag
    // covers the provider, not a single sale. The same call succeeds once the first has finished.
    EXPECT_FALSE(
        awaitTask(history.cancelNfceSale(QStringLiteral("sem-nfce"), std::nullopt, justification)));
    EXPECT_TRUE(awaitTask(std::move(first)));
    EXPECT_EQ(listed(QStringLiteral("sem-nfce")).saleStatus(), SaleState::confirmed);

    // A sale without an NFC-e is only cancelled, with the justification as its reason.
    EXPECT_TRUE(
        awaitTask(history.cancelNfceSale(QStringLiteral("sem-nfce"), std::nullopt, justification)));
    EXPECT_EQ(listed(QStringLiteral("sem-nfce")).cancelReason(), justification);
    // The one request belongs to the sale that has an NFC-e; the other was cancelled without
    // asking the SEFAZ.
    EXPECT_EQ(cancelRequests(), 1);
}

// The checks passed, but the session closed while the SEFAZ answered: the NFC-e stays
// cancelled and the sale can still be cancelled by itself.
TEST_F(SalesHistoryProviderTest, LocalFailureAfterTheSefazCancelledIsReportedLoudly)
{
    save(historySale(QStringLiteral("v1"), now));
    authorizeNfce(QStringLiteral("v1"), now);
    load();
    // The answer takes 200 ms and the timer below fires after 50 ms, so the session closes after
    // the local checks have passed and before the sale itself is cancelled.
    nfceCloud.cloud.setFault(QStringLiteral("POST"),
                             QStringLiteral("/api/v1/nfce/nfce-123/cancel/"),
                             {.delay = std::chrono::milliseconds(200)});
    // The timer needs a running event loop, so it fires while the cancellation below is being
    // awaited.
    QTimer::singleShot(50, [this] { valueOf("UPDATE cash_session SET status = 'closed'"); });

    EXPECT_FALSE(awaitTask(history.cancelNfceSale(QStringLiteral("v1"), std::nullopt,
                                                  QStringLiteral("Cliente desistiu da compra"))));
    // Half of the work stands: the NFC-e is cancelled and its success message remains, while
    // error() explains why the sale did not follow.
    EXPECT_EQ(history.nfceFor(QStringLiteral("v1"))->status(), NfceStatus::cancelled);
    EXPECT_EQ(history.nfceMessage(), QStringLiteral("NFC-e #123 cancelada na SEFAZ."));
    EXPECT_EQ(history.error(), QStringLiteral("Erro ao cancelar venda: Bad state: Não é permitido "
                                              "cancelar vendas de turnos já fechados ou de outro "
                                              "turno."));
    EXPECT_EQ(listed(QStringLiteral("v1")).saleStatus(), SaleState::confirmed);
}

TEST_F(SalesHistoryProviderTest, NfceFilesLandInTheNfceFolder)
{
    save(historySale(QStringLiteral("v1"), now));
    const NfceRecord record = authorizeNfce(QStringLiteral("v1"), now);
    load();
    const QString folder = NfceFileStorage::resolveDirectory();
    // Builds the expected paths with the same storage helpers and the record's access key, so the
    // test does not fix a naming scheme of its own.
    const QString xml = QDir(folder).filePath(
        NfceFileStorage::fileNameFor(record.accessKey(), QStringLiteral("xml")));
    const QString pdf = QDir(folder).filePath(
        NfceFileStorage::fileNameFor(record.accessKey(), QStringLiteral("pdf")));

    EXPECT_EQ(awaitTask(history.downloadNfceXml(QStringLiteral("v1"))),
              QStringLiteral("XML da NFC-e salvo em: ") + xml);
    EXPECT_EQ(history.nfceMessage(), QStringLiteral("XML da NFC-e salvo em: ") + xml);
    EXPECT_EQ(history.nfceFor(QStringLiteral("v1"))->xmlPath(), xml);
    // Once the XML has been fetched, the record already holds the path of the PDF too, before the
    // DANFE is asked for.
    EXPECT_EQ(history.nfceFor(QStringLiteral("v1"))->pdfPath(), pdf);

    EXPECT_EQ(awaitTask(history.downloadNfceDanfe(QStringLiteral("v1"))),
              QStringLiteral("DANFE PDF aberto (%1).").arg(pdf));
    EXPECT_EQ(nfceViewer.opened, QStringList{pdf});
    // From here the viewer cannot open files. The download still succeeds, but its message says
    // where the PDF was saved instead of that it was opened.
    nfceViewer.fails = true;
    EXPECT_EQ(awaitTask(history.downloadNfceDanfe(QStringLiteral("v1"))),
              QStringLiteral("DANFE PDF salvo em: ") + pdf);
    // The DANFE was asked for twice, yet one PDF and one XML are expected: a repeat uses the same
    // file name and adds no copy.
    EXPECT_EQ(nfceFiles(), (QStringList{QFileInfo(pdf).fileName(), QFileInfo(xml).fileName()}));
    EXPECT_FALSE(history.isNfceBusy());
}

TEST_F(SalesHistoryProviderTest, NfceFileRefusals)
{
    save(historySale(QStringLiteral("sem-nfce"), now));
    save(historySale(QStringLiteral("v1"), now));
    authorizeNfce(QStringLiteral("v1"), now);
    load();
    EXPECT_EQ(raised([&] { awaitTask(history.downloadNfceXml(QStringLiteral("sem-nfce"))); }),
              QStringLiteral("Esta venda não possui NFC-e vinculada."));

    cloud.baseUrl.clear();
    EXPECT_EQ(raised([&] { awaitTask(history.downloadNfceXml(QStringLiteral("v1"))); }),
              QStringLiteral("Conecte-se à conta online para baixar o XML da NFC-e."));
    EXPECT_EQ(raised([&] { awaitTask(history.downloadNfceDanfe(QStringLiteral("v1"))); }),
              QStringLiteral("Conecte-se à conta online para baixar o DANFE da NFC-e."));
    // These refusals are thrown to the caller and leave nfceError alone; a failure during the
    // download, as below, is both thrown and recorded.
    EXPECT_EQ(history.nfceError(), std::nullopt) << "refused before anything started";
    cloud.baseUrl = nfceCloud.base();

    // The backend no longer knows the key.
    nfceCloud.cloud.nfces.clear();
    // Left running so that the XML request after it finds the provider busy. It is awaited further
    // down, where its own failure comes out.
    QCoro::Task<QString> fetching = history.downloadNfceDanfe(QStringLiteral("v1"));
    EXPECT_EQ(raised([&] { awaitTask(history.downloadNfceXml(QStringLiteral("v1"))); }),
              QStringLiteral("Bad state: Operação de NFC-e já em andamento."));
    // A QCoro task can be moved but not copied, hence the move into awaitTask.
    const QString failure = raised([&] { awaitTask(std::move(fetching)); });
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_EQ(history.nfceError(), failure);
    EXPECT_FALSE(history.isNfceBusy());
    EXPECT_TRUE(nfceFiles().isEmpty());
}

TEST_F(SalesHistoryProviderTest, ReprintGuardsAndRefusals)
{
    // This test does not load the history, so reprint has to find the sale without a list having
    // been loaded here.
    save(historySale(QStringLiteral("v1"), now));
    EXPECT_EQ(raised([&] { awaitTask(history.reprint(QStringLiteral("nada"), 80, false)); }),
              QStringLiteral("Bad state: Venda não encontrada."));
    // Width 210 is refused when the copy goes to the printer, and accepted further down when the
    // last argument is false and the receipt is saved to a file.
    EXPECT_EQ(raised([&] { awaitTask(history.reprint(QStringLiteral("v1"), 210, true)); }),
              QStringLiteral("Invalid argument(s): Largura inválida para esta saída."));
    EXPECT_FALSE(history.isReprinting());
    // The sale was not cancelled, so it has no cancellation receipt to print again.
    EXPECT_EQ(raised([&] { awaitTask(history.retryCancellationReceipt(QStringLiteral("v1"))); }),
              QStringLiteral("Bad state: Comprovante de cancelamento indisponível."));

    EXPECT_TRUE(awaitTask(history.reprint(QStringLiteral("v1"), 210, false))
                    .startsWith(QStringLiteral("Comprovante salvo em: ")));
    EXPECT_FALSE(history.isReprinting());
}

TEST_F(SalesHistoryProviderTest, ReprintGoesToTheSpoolerAtBothRollWidths)
{
    // Returns an empty text on success; otherwise the text is shown as the reason for stopping the
    // test.
    const QString failure = startPrinting();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    save(historySale(QStringLiteral("v1"), now));
    int jobs = 0;
    for (int width : {58, 80}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(awaitTask(history.reprint(QStringLiteral("v1"), width, true)),
                  QStringLiteral("Comprovante enviado à fila de impressão."));
        // The count covers both widths: one job after 58 and two after 80. Waiting for it is
        // needed because the message only says that the job was queued.
        ASSERT_TRUE(printer.waitForJobs(++jobs));
        EXPECT_TRUE(printer.jobs().last().contains("ARROZ 5KG") ||
                    printer.jobs().last().contains("Arroz 5kg"));
    }
    // Both copies went to the printer, so there must be no fallback to a PDF.
    EXPECT_TRUE(savedPdfs().isEmpty());
}

TEST_F(SalesHistoryProviderTest, SecondCopyOfTheTicket)
{
    save(fixtures::ticketSale(QStringLiteral("com-comanda"), now));
    save(historySale(QStringLiteral("sem-comanda"), now));
    load();

    // Unlike the file downloads, a refusal here does not throw; it is put in productionError and
    // no notice is set.
    awaitTask(history.reprintProductionOrder(QStringLiteral("sem-comanda")));
    EXPECT_EQ(history.productionError(),
              QStringLiteral("Esta venda não possui comanda de produção."));
    EXPECT_EQ(history.productionNotice(), std::nullopt);

    // Keeps the kitchen printer busy for a moment, so the sale can be seen among those printing
    // and a second request can overlap the first.
    kitchen.wait = std::chrono::milliseconds(20);
    QCoro::Task<> sending = history.reprintProductionOrder(QStringLiteral("com-comanda"));
    EXPECT_TRUE(history.productionPrintingSaleIds().contains(QStringLiteral("com-comanda")));
    // A second request while the first is on its way does nothing.
    awaitTask(history.reprintProductionOrder(QStringLiteral("com-comanda")));
    awaitTask(std::move(sending));
    // One print in total proves that the overlapping request was dropped and not queued behind the
    // first.
    ASSERT_EQ(kitchen.printed.size(), 1u);
    EXPECT_TRUE(kitchen.printed.front().reprint);
    EXPECT_EQ(history.productionNotice(), kitchen.result.message);
    // The error left by the refused sale must be cleared by the copy that went out.
    EXPECT_EQ(history.productionError(), std::nullopt);
    // The provider's own copy of the ticket must carry the new status without the history being
    // loaded again.
    EXPECT_EQ(history.productionOrderFor(QStringLiteral("com-comanda"))->status(),
              QStringLiteral("submitted"));
    EXPECT_TRUE(history.productionPrintingSaleIds().isEmpty());
}

} // namespace
} // namespace pellacorda

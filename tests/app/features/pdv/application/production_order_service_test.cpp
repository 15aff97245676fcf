/*
 * Drives ProductionOrderService against a fake printer and a SQLite store, checking both what the
 * caller is told and what the ticket row keeps. A send marks the ticket as printing, hands it to
 * the printer and then writes the outcome back, so the tests step in before, during and after the
 * print. Service bundles the store, the repository, the printer and the service under test, and
 * its store holds the clock the repository reads. Each test builds a fresh one, and the first does
 * so for each case.
 */
#include "features/pdv/application/production_order_service.h"

#include "support/await_task.h"
#include "support/fake_production_order_printer.h"
#include "support/sale_store_fixture.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::FakeProductionOrderPrinter;
using namespace std::chrono_literals;

// The SQL further down spells this id out as 'ticket-sale', so a rename here has to be made there
// too.
const QString kSale = QStringLiteral("ticket-sale");

struct Service
{
    // The session and the product are set up before the sale that refers to them. The first sale
    // gives the one ticket the tests follow; the second stands for a sale without any.
    Service()
    {
        store.openSession();
        store.addProduct(QStringLiteral("lanche"), QStringLiteral("UN"), 10, true);
        SaleFields sale = fixtures::counterSale(kSale);
        sale.items = {fixtures::saleLine(kSale, QStringLiteral("i"), QStringLiteral("lanche"),
                                         QStringLiteral("X-Burger"), 1, 10)};
        store.save(sale);
        store.save(fixtures::counterSale(QStringLiteral("no-ticket")));
    }

    std::optional<ProductionPrintResult> send(bool reprint = false, const QString &saleId = kSale)
    {
        return fixtures::awaitTask(service.send(saleId, reprint));
    }
    std::string ticketState()
    {
        // There is no WHERE clause, so this relies on the store holding a single ticket. A ticket
        // printed once without an error reads "submitted 1 -", the dash standing in for a null
        // last_error.
        return store.valueOf("SELECT status || ' ' || attempt_count || ' ' || "
                             "COALESCE(last_error, '-') FROM production_order");
    }

    // Declaration order matters: the members below are built from the store, and the service also
    // from the printer and the repository, so each must come after what it uses.
    fixtures::SaleStoreFixture store;
    // The lambda reads store.now at each call, so a test that moves store.now also moves the
    // repository's clock.
    SqliteProductionOrderRepository orders{store.service(), [this] { return store.now; }};
    FakeProductionOrderPrinter printer;
    ProductionOrderService service{printer, orders, store.sales};
};

TEST(ProductionOrderServiceTest, TheFirstCopyPrintsOnceAndRecordsItsOutcome)
{
    struct Case
    {
        const char *name;
        ProductionPrintResult result;
        FakeProductionOrderPrinter::Failure failure;
        std::chrono::milliseconds wait;
        ProductionPrintResult expected;
        std::string state;
    };
    const ProductionPrintResult submitted{QStringLiteral("submitted"), QStringLiteral("Enviada."),
                                          std::nullopt};
    const ProductionPrintResult pdf{QStringLiteral("pdf_saved"),
                                    QStringLiteral("Comanda não enviada à impressora."),
                                    QStringLiteral("/docs/Comanda_Producao.pdf")};
    const ProductionPrintResult unsure{QStringLiteral("uncertain"), QStringLiteral("Confira."),
                                       QStringLiteral("/docs/c.pdf")};
    const ProductionPrintResult broken{QStringLiteral("failed"), QStringLiteral("Falhou."),
                                       std::nullopt};
    // The printer gives no result when it throws, so this text comes from the service. The same
    // text is expected in last_error.
    const ProductionPrintResult thrown{
        QStringLiteral("uncertain"),
        QStringLiteral("Venda salva. Não foi possível confirmar o envio da comanda. Confira a "
                       "impressora antes de pedir uma segunda via no histórico."),
        std::nullopt};
    // Each row gives what the printer is set to do, then what send must return and the row must
    // hold. In the two throwing rows the submitted result is set but must not come through.
    const QList<Case> cases = {
        {"submitted", submitted, FakeProductionOrderPrinter::Failure::none, 0ms, submitted,
         "submitted 1 -"},
        {"saved as PDF", pdf, FakeProductionOrderPrinter::Failure::none, 0ms, pdf,
         "pdf_saved 1 Comanda não enviada à impressora."},
        {"uncertain", unsure, FakeProductionOrderPrinter::Failure::none, 0ms, unsure,
         "uncertain 1 Confira."},
        {"failed", broken, FakeProductionOrderPrinter::Failure::none, 0ms, broken,
         "failed 1 Falhou."},
        {"a throw at once", submitted, FakeProductionOrderPrinter::Failure::atOnce, 0ms, thrown,
         "uncertain 1 " + thrown.message.toStdString()},
        {"a throw after a wait", submitted, FakeProductionOrderPrinter::Failure::afterWait, 20ms,
         thrown, "uncertain 1 " + thrown.message.toStdString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Service s;
        s.printer.result = c.result;
        s.printer.failure = c.failure;
        s.printer.wait = c.wait;
        EXPECT_EQ(s.send(), c.expected);
        EXPECT_EQ(s.ticketState(), c.state);
        ASSERT_EQ(s.printer.printed.size(), 1u);
        EXPECT_FALSE(s.printer.printed.front().reprint);
        // The ticket handed to the printer already reads printing, so the attempt is recorded
        // before the paper is asked for.
        EXPECT_EQ(s.printer.printed.front().order.status(), QStringLiteral("printing"));
        // This holds after failed and uncertain outcomes too: a send without the reprint flag does
        // not try again, and a further copy has to be asked for as a reprint.
        EXPECT_EQ(s.send(), std::nullopt) << "the first copy is printed once";
        EXPECT_EQ(s.printer.printed.size(), 1u);
    }
}

TEST(ProductionOrderServiceTest, SecondCopiesWaitForAnAttemptThatMayStillReportBack)
{
    Service s;
    s.printer.wait = 20ms;
    // A second send while the first one waits on the printer is refused at once.
    std::optional<ProductionPrintResult> overlapping;
    // The callback runs while the outer send is suspended at the printer, so the inner send meets
    // an attempt still in progress in the same service.
    s.printer.duringWait = [&] { overlapping = s.send(true); };
    EXPECT_EQ(s.send()->status, QStringLiteral("submitted"));
    EXPECT_EQ(overlapping, (ProductionPrintResult{
                               QStringLiteral("failed"),
                               QStringLiteral("Uma impressão desta comanda já está em andamento."),
                               std::nullopt}));

    // A process that stopped mid-print leaves the ticket printing.
    s.store.database().exec(
        "UPDATE production_order SET status = 'printing', printing_started_at = '" +
        utcIsoTimestamp(s.store.now).toStdString() + "'");
    s.printer.wait = 0ms;
    // A ticket left printing blocks a second copy for 300 seconds: at 299 it is still refused, and
    // one second more lets it through.
    s.store.now += 299s;
    EXPECT_EQ(s.send(true),
              (ProductionPrintResult{
                  QStringLiteral("failed"),
                  QStringLiteral("A comanda está em envio. Aguarde antes de solicitar outra via."),
                  std::nullopt}));
    s.store.now += 1s;
    EXPECT_EQ(s.send(true)->message, s.printer.result.message);
    EXPECT_TRUE(s.printer.printed.back().reprint);
    // The count is 2, from the first send and the last one; neither refused send was counted as an
    // attempt.
    EXPECT_EQ(s.ticketState(), "submitted 2 -");
}

TEST(ProductionOrderServiceTest, SalesWithoutATicketOrNotConfirmedPrintNothing)
{
    Service s;
    EXPECT_EQ(s.send(false, QStringLiteral("no-ticket")), std::nullopt);
    const ProductionPrintResult notConfirmed{
        QStringLiteral("failed"),
        QStringLiteral("A comanda só pode ser emitida para uma venda concluída e não cancelada."),
        std::nullopt};
    EXPECT_EQ(s.send(true, QStringLiteral("unknown")), notConfirmed);
    // Status 3 marks the sale cancelled and 2 restores it, so the later refusal must come from the
    // ticket and not from the sale.
    s.store.database().exec("UPDATE sale SET status = 3 WHERE id = 'ticket-sale'");
    EXPECT_EQ(s.send(true), notConfirmed);
    s.store.database().exec("UPDATE sale SET status = 2 WHERE id = 'ticket-sale'");
    // The altered version makes the payload unreadable. The send fails before an attempt is
    // opened, which is why the ticket is still pending with a count of 0 at the end.
    s.store.database().exec(
        "UPDATE production_order SET payload = json_set(payload, '$.version', 2)");
    EXPECT_EQ(s.send(),
              (ProductionPrintResult{QStringLiteral("failed"),
                                     QStringLiteral("Venda salva. Não foi possível preparar a "
                                                    "comanda. Consulte o histórico de vendas "
                                                    "para tentar novamente."),
                                     std::nullopt}));
    EXPECT_TRUE(s.printer.printed.empty());
    EXPECT_EQ(s.ticketState(), "pending 0 -");
}

TEST(ProductionOrderServiceTest, AnOutcomeThatCannotBeRecordedIsUncertain)
{
    Service s;
    // Creating the trigger during the print lets the earlier update to printing succeed and aborts
    // just the one that records the outcome. A TEMP trigger exists for its own connection alone,
    // so the repository must write through this same one.
    s.printer.duringWait = [&] {
        s.store.database().exec("CREATE TEMP TRIGGER fail BEFORE UPDATE ON main.production_order "
                                "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    };
    EXPECT_EQ(s.send(),
              (ProductionPrintResult{
                  QStringLiteral("uncertain"),
                  QStringLiteral("Venda salva. A comanda foi processada, mas não foi possível "
                                 "atualizar seu histórico. Confira a impressora antes de "
                                 "reimprimir."),
                  std::nullopt}));
    // With the outcome lost, the row keeps the printing state and the attempt opened before the
    // print.
    s.store.database().exec("DROP TRIGGER fail");
    EXPECT_EQ(s.ticketState(), "printing 1 -");
}

} // namespace
} // namespace pellacorda

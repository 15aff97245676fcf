// The checkout with an NFC-e: emitted through the TLS fake backend before the sale is stored on a
// real database file, its record written in the sale's own transaction, its DANFE fetched.
#include "core/logging/app_logger.h"
#include "support/nfce_pdv_fixture.h"

#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using namespace fixtures;
using Json = nlohmann::ordered_json;

const QString productId = NfcePdvFixture::productId;

// Paid with 50.00 in cash.
class NfceCheckout : public NfcePdvFixture
{
public:
    // emitNfce is the one choice left to the test. The token and base address are filled in either
    // way, so passing false shows that the flag alone keeps the emission from going out.
    CheckoutInput input(bool emitNfce = true)
    {
        return {.userId = QStringLiteral("conta-7"),
                .payments = {salePaymentOf(QStringLiteral("pay-1"), PaymentMethod::cash, 50)},
                .emitNfce = emitNfce,
                .accessToken = QStringLiteral("access-1"),
                .baseUrl = cloud.base()};
    }
};

// How the checkout's failure reads on the screen; empty when it stored the sale.
QString failureText(QCoro::Task<Sale> checkout)
{
    try {
        awaitTask(std::move(checkout));
    } catch (const std::exception &error) {
        return displayTextOf(error);
    }
    return QString();
}

bool loggedError(const QString &part)
{
    // The logger is shared by the whole process and keeps earlier entries, so a test has to clear
    // it before the step it wants to check.
    const auto &entries = AppLogger::instance().entries();
    return std::any_of(entries.cbegin(), entries.cend(), [&](const AppLogEntry &entry) {
        return entry.level == AppLogLevel::error && entry.source == QStringLiteral("NFCE") &&
               entry.message.contains(part);
    });
}

TEST(PdvNfceCheckout, EmitsStoresTheSaleWithItsRecordAndOpensTheDanfe)
{
    NfceCheckout f;
    const Sale sale = awaitTask(f.nfcePdv.checkout(f.input()));

    // A sale with an authorised NFC-e is synced from the start, while one without is stored as
    // pendingSync. The status is read back from the database too, so it can't be right only in the
    // returned object.
    EXPECT_EQ(sale.status(), SaleStatus::synced);
    EXPECT_EQ(f.sales.getSaleById(sale.id())->status(), SaleStatus::synced);
    const std::optional<NfceRecord> record = f.records.getBySaleId(sale.id());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->number(), 123);
    // The DANFE is fetched after the record was written with the sale, so its path has to reach
    // both the stored record and the provider's copy.
    EXPECT_EQ(f.nfcePdv.lastNfceRecord()->pdfPath(), record->pdfPath());
    EXPECT_TRUE(record->pdfPath());
    EXPECT_EQ(f.viewer.opened, QStringList{*record->pdfPath()});
    EXPECT_EQ(f.nfcePdv.nfceEmissionNotice(), "NFC-e #123 autorizada! DANFE PDF aberto.");
    EXPECT_FALSE(f.nfcePdv.nfceEmissionWarning());
    EXPECT_TRUE(f.receipts.printed.empty()) << "a sale with NFC-e prints no receipt";
    EXPECT_TRUE(f.nfcePdv.isEmpty());

    ASSERT_EQ(f.cloud.cloud.emissions.size(), 1u);
    const Json &body = f.cloud.cloud.emissions.front();
    // 50.0 paid less the total of 42.3 leaves 7.7, sent as JSON numbers.
    EXPECT_EQ(body["total_amount"], 42.3);
    EXPECT_EQ(body["paid_value"], 50.0);
    EXPECT_EQ(body["change"], 7.7);
    EXPECT_EQ(body["items"][0]["product"], productId.toStdString());
}

TEST(PdvNfceCheckout, AFailedEmissionStoresNothingAndTheSaleGoesThroughWithoutIt)
{
    NfceCheckout f;
    // Emission comes before storing, so this failure must leave the database without a sale and
    // the cart's line in place for another try.
    f.cloud.cloud.setFault(QStringLiteral("POST"), QStringLiteral("/api/v1/sales/"),
                           {.status = 500});
    EXPECT_EQ(failureText(f.nfcePdv.checkout(f.input())), "fault");
    EXPECT_EQ(f.count("sale"), 0);
    EXPECT_EQ(f.count("nfce_document"), 0);
    EXPECT_EQ(f.nfcePdv.items().size(), 1);
    EXPECT_FALSE(f.nfcePdv.isCheckoutInProgress());

    // The same cart goes through with emission off while the fault is still set. The request count
    // below stays at 1, the failed one, because this checkout sends no emission.
    const Sale sale = awaitTask(f.nfcePdv.checkout(f.input(false)));
    EXPECT_EQ(sale.status(), SaleStatus::pendingSync);
    EXPECT_EQ(f.count("nfce_document"), 0);
    EXPECT_EQ(f.receipts.printed.size(), 1u);
    EXPECT_EQ(f.cloud.backend.requestsTo(QStringLiteral("/api/v1/sales/")).size(), 1u);
}

TEST(PdvNfceCheckout, NothingIsEmittedForASaleTheStoreWouldRefuse)
{
    struct Row
    {
        const char *name;
        std::function<void(NfceCheckout &, CheckoutInput &)> arrange;
        QString refusal;
    };
    // Both conditions have to be checked before the request goes out, or an NFC-e could be
    // authorised for a sale that can't be stored.
    const Row rows[] = {
        {"no backend address",
         [](NfceCheckout &, CheckoutInput &in) { in.baseUrl = QStringLiteral("  "); },
         "Servidor do Pellacorda não configurado. Conecte-se à nuvem para emitir NFC-e."},
        {"the till closed meanwhile",
         [](NfceCheckout &f, CheckoutInput &) {
             f.database().exec("UPDATE cash_session SET status = 'closed'");
         },
         "Bad state: Caixa fechado. Abra o caixa antes de registrar vendas."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        NfceCheckout f;
        CheckoutInput in = f.input();
        row.arrange(f, in);
        EXPECT_EQ(failureText(f.nfcePdv.checkout(in)), row.refusal);
        // No request of any kind, which also rules out a side call ahead of the emission.
        EXPECT_TRUE(f.cloud.backend.requests().empty());
        EXPECT_EQ(f.count("sale"), 0);
        EXPECT_EQ(f.nfcePdv.items().size(), 1);
    }
}

TEST(PdvNfceCheckout, ASaveThatFailsAfterTheAuthorisationLeavesNeitherSaleNorRecord)
{
    struct Row
    {
        const char *name;
        // Runs inside the backend's answer, so it strikes between the checks that passed before
        // the emission and the transaction that stores the sale.
        std::function<void(NfceCheckout &)> duringEmission;
        QString reason;
    };
    const Row rows[] = {
        {"the till closed while the backend answered",
         [](NfceCheckout &f) { f.database().exec("UPDATE cash_session SET status = 'closed'"); },
         "Caixa fechado"},
        {"the record cannot be written in the sale's transaction",
         [](NfceCheckout &f) {
             // Takes the id nfce-fixed, which the answer below also returns, for another sale.
             // Writing the record then fails inside the sale's transaction and has to undo the
             // sale's row with it.
             f.database().exec("INSERT INTO nfce_document (id, sale_id, access_key, issued_at) "
                               "VALUES ('nfce-fixed', 'other-sale', 'k', '2026-01-01T00:00:00')");
         },
         "já possui outra NFC-e"},
        {"the file refuses the sale's row with a reason of its own, without a full stop",
         [](NfceCheckout &f) {
             // RAISE(ABORT) makes SQLite refuse the insert with this bare text, which gives the
             // check on the warning a reason without a full stop.
             f.database().exec("CREATE TRIGGER full_disk BEFORE INSERT ON sale "
                               "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
         },
         "disco cheio"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        NfceCheckout f;
        // Entries from the row before hold the same number and key and would satisfy loggedError
        // for this one.
        AppLogger::instance().clearEntries();
        f.cloud.backend.on(QStringLiteral("POST"), QStringLiteral("/api/v1/sales/"),
                           [&f, &row](const RecordedRequest &) {
                               row.duringEmission(f);
                               return FakeResponse::json(
                                   201, {{"id", "remote-1"},
                                         {"nfce",
                                          {{"id", "nfce-fixed"},
                                           {"key", "35251299999999999999650010000004561000004567"},
                                           {"number", 456},
                                           {"series", "2"},
                                           {"status", 1}}}});
                           });
        EXPECT_NE(failureText(f.nfcePdv.checkout(f.input())).indexOf(row.reason), -1);
        EXPECT_EQ(f.count("sale"), 0);
        EXPECT_EQ(f.count("payment"), 0);
        // Leaves out the row planted for other-sale, which is meant to survive.
        EXPECT_EQ(f.database()
                      .execAndGet("SELECT COUNT(*) FROM nfce_document WHERE id = 'nfce-fixed' "
                                  "AND sale_id <> 'other-sale'")
                      .getInt(),
                  0);
        // With no sale or record stored, the log and the warning are what still names the
        // authorised NFC-e, so both must carry its number, series and key.
        EXPECT_TRUE(loggedError(QStringLiteral(
            "NFC-e #456 (série 2, chave 35251299999999999999650010000004561000004567)")));
        ASSERT_TRUE(f.nfcePdv.nfceEmissionWarning());
        // The reason ends in one full stop before the advice, whether it brought its own or not.
        static const QRegularExpression warning(QStringLiteral(
            "^NFC-e #456 \\(série 2, chave 35251299999999999999650010000004561000004567\\) foi "
            "autorizada, mas a venda não foi salva: .*[^.]\\. Cancele esta NFC-e no Pellacorda "
            "Web em até 30 minutos\\.$"));
        EXPECT_TRUE(warning.match(*f.nfcePdv.nfceEmissionWarning()).hasMatch())
            << f.nfcePdv.nfceEmissionWarning()->toStdString();
        EXPECT_EQ(f.nfcePdv.items().size(), 1);
        // A failed save must not send the emission again, which could authorise a second NFC-e for
        // one sale.
        EXPECT_EQ(f.cloud.backend.requestsTo(QStringLiteral("/api/v1/sales/")).size(), 1u);
    }
}

TEST(PdvNfceCheckout, ASecondConfirmationWhileTheBackendHoldsItsAnswerSendsNothing)
{
    NfceCheckout f;
    // The first answer is held for 300 ms and the second checkout starts at 100 ms, so it falls
    // while the first is still waiting.
    f.cloud.cloud.setFault(QStringLiteral("POST"), QStringLiteral("/api/v1/sales/"),
                           {.delay = 300ms});
    // QCoro starts a task as soon as it is called, so the first checkout is under way before the
    // timer is set. The timer then fires while awaitTask waits for the first one below.
    QCoro::Task<Sale> first = f.nfcePdv.checkout(f.input());
    QString second;
    QTimer::singleShot(100ms, [&] {
        try {
            awaitTask(f.nfcePdv.checkout(f.input()));
        } catch (const PellacordaError &error) {
            second = error.text();
        }
    });
    const Sale sale = awaitTask(std::move(first));
    EXPECT_EQ(second, "Bad state: Uma venda já está em processamento.");
    EXPECT_EQ(f.cloud.backend.requestsTo(QStringLiteral("/api/v1/sales/")).size(), 1u);
    EXPECT_EQ(f.count("sale"), 1);
    EXPECT_TRUE(f.records.getBySaleId(sale.id()));
}

TEST(PdvNfceCheckout, ADanfeThatCannotBeFetchedKeepsTheSaleAndItsRecord)
{
    NfceCheckout f;
    // Only the download fails. The NFC-e is authorised and the sale stored by then, so the failure
    // becomes a warning and checkout still returns the sale.
    f.cloud.cloud.setFault(QStringLiteral("GET"), QStringLiteral("/api/v1/nfe/download/"),
                           {.status = 500});
    const Sale sale = awaitTask(f.nfcePdv.checkout(f.input()));
    EXPECT_EQ(f.nfcePdv.nfceEmissionWarning(),
              "NFC-e #123 autorizada! Não foi possível baixar o DANFE agora — baixe novamente pelo "
              "Histórico de Vendas.");
    EXPECT_FALSE(f.nfcePdv.nfceEmissionNotice());
    EXPECT_TRUE(f.sales.getSaleById(sale.id()));
    EXPECT_TRUE(f.records.getBySaleId(sale.id()));
    EXPECT_EQ(f.nfcePdv.lastNfceRecord()->number(), 123);
    EXPECT_TRUE(f.nfcePdv.isEmpty());
}

} // namespace
} // namespace pellacorda

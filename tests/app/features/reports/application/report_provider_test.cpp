/*
 * Checks how ReportProvider loads figures for a filter, announces changes and refuses calls, using
 * in-memory sources. One FakeSources object stands behind all four dependencies: its `asked` list
 * records the periods of the summary and sold products reads, and `failing` makes the summary read
 * throw. The fixture binds an administrator and fixes the provider's clock, from which the
 * expected dates follow. The tests start loads, look at the provider before or after awaiting
 * them, and count its changed signals.
 */
#include "features/reports/application/report_provider.h"

#include "core/domain/errors.h"
#include "features/auth/domain/operator_failure.h"
#include "features/reports/domain/sold_products_output.h"
#include "support/await_task.h"
#include "support/operator_session_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// Report sources that answer with the period they were asked for, or fail when told.
struct FakeSources : ReportRepository,
                     DiscountAuthorizationReportRepository,
                     SoldProductsReportRepository,
                     SoldProductsOutput
{
    QCoro::Task<ReportSummary> summary(ReportPeriod period) override
    {
        asked.append(period);
        // This body is a coroutine, so the exception is kept in the task and surfaces where the
        // provider awaits it.
        if (failing)
            throw StateError(QStringLiteral("disk I/O error"));
        // The count is the number of periods asked for so far, which tells a test which read its
        // figures came from: a second load shows 2.
        co_return ReportSummary{.salesCount = int(asked.size()), .netTotal = 10};
    }
    ReportSummary sessionSummary(const QString &) override { return {}; }
    QCoro::Task<QList<std::optional<ReportSummary>>> sessionSummaries(QStringList) override
    {
        co_return {};
    }
    QCoro::Task<QList<ClosingSummary>> closings(ReportPeriod) override
    {
        co_return QList<ClosingSummary>{{.id = QStringLiteral("turno"), .closedAt = TimePoint{}}};
    }
    QCoro::Task<QList<DiscountAuthorizationEntry>> discountAuthorizations(ReportPeriod) override
    {
        co_return QList<DiscountAuthorizationEntry>{
            {.id = QStringLiteral("venda"), .createdAt = TimePoint{}}};
    }
    QCoro::Task<SoldProductsReport> soldProducts(ReportPeriod period) override
    {
        asked.append(period);
        co_return SoldProductsReport({{.productId = QStringLiteral("cafe"), .quantity = 2}});
    }
    QCoro::Task<QString>
    output(SoldProductsReport report, ReportPeriod, int paperWidthMm, bool print) override
    {
        // A quantity of 2 at 58 mm without printing gives "2 itens a 58 mm, pdf", so the text
        // proves that each argument arrived.
        co_return QStringLiteral("%1 itens a %2 mm, %3")
            .arg(report.quantity())
            .arg(paperWidthMm)
            .arg(print ? "papel" : "pdf");
    }

    QList<ReportPeriod> asked;
    bool failing = false;
};

struct ReportProviderTest : ::testing::Test
{
    ReportProviderTest() { operatorSession.bindAdministrator(); }

    // The state a refused call must leave as it was.
    std::tuple<ReportFilter, std::optional<ReportPeriod>, bool, int> state() const
    {
        return {provider.filter(), provider.period(), provider.isLoading(),
                int(provider.closings().size())};
    }

    // Members are built in this order, and the provider is constructed from the session and the
    // sources, so it has to come last.
    fixtures::OperatorSessionFixture operatorSession;
    FakeSources sources;
    ReportProvider provider{{sources, sources, sources, sources}, operatorSession.session, [] {
                                return *parseIsoTimestamp(QStringLiteral("2026-03-10T15:00:00"));
                            }};
};

TEST_F(ReportProviderTest, ALoadClearsTheFiguresFirstThenStoresThePeriodsResults)
{
    // This first load leaves figures behind; without them the emptiness checks below would prove
    // nothing.
    fixtures::awaitTask(provider.load(ReportFilter::today));
    ASSERT_TRUE(provider.summary());
    QSignalSpy changes(&provider, &ReportProvider::changed);
    // The task is held, not awaited, so the checks that follow see the provider between the start
    // and the end of the load.
    QCoro::Task<> loading = provider.load(ReportFilter::lastMonth);
    // At once: the new period, loading, and nothing of the old one.
    EXPECT_EQ(provider.filter(), ReportFilter::lastMonth);
    // The clock stands in March 2026, so last month is February, which has 28 days that year.
    EXPECT_EQ(provider.period()->daysText(), "01/02/2026 a 28/02/2026");
    EXPECT_TRUE(provider.isLoading());
    EXPECT_FALSE(provider.summary());
    EXPECT_TRUE(provider.closings().isEmpty());
    EXPECT_TRUE(provider.discountAuthorizations().isEmpty());
    fixtures::awaitTask(std::move(loading));
    EXPECT_FALSE(provider.isLoading());
    EXPECT_EQ(provider.summary()->salesCount, 2);
    EXPECT_EQ(provider.closings().size(), 1);
    EXPECT_EQ(provider.discountAuthorizations().size(), 1);
    EXPECT_FALSE(provider.errorMessage());
    // The spy was attached after the first load, so it sees two signals: the start and the end of
    // this one.
    EXPECT_EQ(changes.size(), 2);
}

TEST_F(ReportProviderTest, OfTwoQuickLoadsOnlyTheSecondIsStored)
{
    QSignalSpy changes(&provider, &ReportProvider::changed);
    QCoro::Task<> first = provider.load(ReportFilter::today);
    QCoro::Task<> second = provider.load(ReportFilter::last7Days);
    fixtures::awaitTask(std::move(first));
    fixtures::awaitTask(std::move(second));
    // A single entry means the first load never reached the summary source: the second had
    // replaced it before its read began.
    ASSERT_EQ(sources.asked.size(), 1);
    // Today counts as one of the seven days: 10 March less 6 is 4 March.
    EXPECT_EQ(sources.asked[0].daysText(), "04/03/2026 a 10/03/2026");
    EXPECT_EQ(provider.filter(), ReportFilter::last7Days);
    EXPECT_EQ(provider.summary()->salesCount, 1);
    EXPECT_FALSE(provider.isLoading());
    EXPECT_EQ(changes.size(), 3); // each start, and the second's end
}

TEST_F(ReportProviderTest, AFailedReadKeepsNoFigures)
{
    sources.failing = true;
    fixtures::awaitTask(provider.load(ReportFilter::today));
    // The source's own text, "disk I/O error", is replaced by a fixed message, and the awaited
    // load ends normally instead of throwing.
    EXPECT_EQ(provider.errorMessage(), "Não foi possível carregar os relatórios.");
    EXPECT_FALSE(provider.summary());
    EXPECT_TRUE(provider.closings().isEmpty());
    EXPECT_FALSE(provider.isLoading());
}

TEST_F(ReportProviderTest, ARefusalOrAnInvalidRangeChangesNothing)
{
    const auto before = state();
    QSignalSpy changes(&provider, &ReportProvider::changed);
    // The period only feeds calls that must be refused, so the real current date has no effect on
    // the result.
    const ReportPeriod period = reportPeriod(ReportFilter::today, QDateTime::currentDateTime());
    try {
        fixtures::awaitTask(provider.load(ReportFilter::custom, QDateTime::currentDateTime()));
        ADD_FAILURE() << "an open range was loaded";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.message(), "Período inválido");
    }
    operatorSession.bindSalesperson();
    // True only for an OperatorFailure with exactly this text. A task that completes gives false,
    // and another exception type escapes and fails the test. The parameter is generic because the
    // three tasks have different result types.
    const auto refused = [&](auto task) {
        try {
            fixtures::awaitTask(std::move(task));
            return false;
        } catch (const OperatorFailure &error) {
            return error.message() == "Acesso permitido somente a administradores.";
        }
    };
    EXPECT_TRUE(refused(provider.load(ReportFilter::today)));
    EXPECT_TRUE(refused(provider.soldProducts(period)));
    EXPECT_TRUE(refused(provider.outputSoldProducts(period, 80, true)));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(changes.size(), 0);
    EXPECT_TRUE(sources.asked.isEmpty());
}

TEST_F(ReportProviderTest, TheOutputReadsThePeriodsReportAfresh)
{
    const ReportPeriod period = reportPeriod(ReportFilter::today, QDateTime::currentDateTime());
    EXPECT_EQ(fixtures::awaitTask(provider.outputSoldProducts(period, 58, false)),
              "2 itens a 58 mm, pdf");
    // The caller hands over only a period, so the provider must fetch the report itself, and one
    // entry shows that it did so once.
    EXPECT_EQ(sources.asked, QList<ReportPeriod>{period});
}

} // namespace
} // namespace pellacorda

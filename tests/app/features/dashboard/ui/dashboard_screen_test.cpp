/*
 * Drives the whole dashboard screen with a fake repository and a clock that stands still, then
 * reads back what its widgets show. A test queues answers in the repository, the provider loads
 * them, and the screen fills its cards, pills and charts from the provider. Widgets are found by
 * object name, so those names are part of what is tested. Loading is asynchronous, so a test has
 * to wait for the provider before it reads a label. Pointer moves and clicks are sent to the real
 * widgets, and the last test saves pictures in both themes.
 */
#include "features/dashboard/ui/dashboard_screen.h"

#include "core/config/preferences_store.h"
#include "core/localization/locale_provider.h"
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/widgets/elided_label.h"
#include "features/dashboard/application/dashboard_provider.h"
#include "features/dashboard/ui/daily_sales_line_chart.h"
#include "features/dashboard/ui/dashboard_card_shell.h"
#include "features/dashboard/ui/operational_health_bar.h"
#include "features/dashboard/ui/payment_donut_chart.h"
#include "features/dashboard/ui/peak_hours_bar_chart.h"
#include "support/await_task.h"
#include "support/fake_dashboard_repository.h"
#include "support/preference_files.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// March 2025 loaded on the 15th at 14:05, with sales in every part of the page.
DashboardData sampleMonth()
{
    DashboardData data;
    data.availableYears = {2025, 2024};
    // Figures are the amount, the number of sales and the amount of the period compared with. The
    // three cards are chosen to differ: the year has doubled, the month has nothing before it and
    // today has sold nothing yet.
    data.yearKpi = {18250.4, 412, 9125.2};
    data.monthKpi = {4830.9, 96, 0};
    data.todayKpi = {0, 0, 310};
    // Fifteen amounts for days 1 to 15, read at day - 1. Days 3 and 8 are zero and so get a sales
    // count of zero too.
    const double daily[] = {120, 340, 0, 210, 560, 430, 380, 0, 150, 720, 640, 300, 90, 190, 200};
    for (int day = 1; day <= 15; ++day)
        data.dailySales.append(
            {day, QDate(2025, 3, day), daily[day - 1], daily[day - 1] > 0 ? 4 : 0});
    for (int hour = 0; hour < 24; ++hour) {
        // Hours 8 to 21 get 80 to 560, the highest at 13 and 20, where hour % 7 is 6. The 900 put
        // at 19 afterwards is thus the one peak; it must follow the loop, which creates that
        // entry.
        const double value = hour >= 8 && hour <= 21 ? 80.0 * (1 + (hour % 7)) : 0;
        data.hourlySales.append({hour, value, value > 0 ? 3 : 0});
    }
    data.hourlySales[19] = {19, 900, 14};
    // The four amounts add up to the month's 4830.90 and the shares to 100, so the ring closes
    // without a gap.
    data.paymentBreakdown = {{"pix", "PIX", 2100, 43.47},
                             {"cash", "Dinheiro", 1500.9, 31.07},
                             {"creditCard", "Cartão de Crédito", 830, 17.18},
                             {"app:Rango Express", "App - Rango Express", 400, 8.28}};
    // Six products, one more than the card shows. They are in order of revenue, while the largest
    // quantity is in the second one, so the two sort orders start with different products.
    data.topProducts = {{"Café expresso", 180, 900},         {"Pão de queijo", 240.5, 720},
                        {"Suco de laranja 500 ml", 60, 660}, {"Coxinha", 95, 475},
                        {"Água mineral", 130, 390},          {"Bolo de cenoura", 12, 120}};
    // After the operator come the pending sales and products, then the low and the sold-out stock
    // counts.
    data.operationalHealth = {true, QStringLiteral("Bia"), 1, 0, 0, 1};
    data.generatedAt = QDateTime(QDate(2025, 3, 15), QTime(14, 5));
    return data;
}

class DashboardScreenTest : public ::testing::Test
{
protected:
    // The theme belongs to the whole application, so it is set before a test and put back after
    // it; otherwise a test that ends in the dark theme would colour the next one.
    DashboardScreenTest() { ApplicationTheme::apply(AppTheme::lightTheme()); }
    ~DashboardScreenTest() override { ApplicationTheme::apply(AppTheme::lightTheme()); }

    // A screen over the state, loaded with `data` unless told otherwise.
    DashboardScreen &open(std::optional<DashboardData> data = sampleMonth(), int width = 1366)
    {
        // Without data the answers already queued by the test stay in place, which is how failures
        // and sequences are set up.
        if (data)
            repository.answers = {{.data = data}};
        screen = std::make_unique<DashboardScreen>(&provider, &locale, callbacks);
        screen->resize(width, 900);
        screen->show();
        // The call count matters because isLoading can also be false before the first request has
        // begun.
        EXPECT_TRUE(
            QTest::qWaitFor([this] { return !provider.isLoading() && repository.calls > 0; }));
        // Lets pending layout and paint events run, since positions and visibility are read right
        // after this.
        QApplication::processEvents();
        return *screen;
    }
    template <class T = QWidget> T *find(const QString &name) const
    {
        return screen->findChild<T *>(name);
    }
    QString text(const QString &card, const QString &label) const
    {
        // Labels such as kpi_value occur in several cards, so the card is found first and the
        // label inside it. Both names must exist, as a missing one yields a null pointer that is
        // used at once.
        return find(card)->findChild<QLabel *>(label)->text();
    }
    HealthPill *pill(const QString &name) const { return find<HealthPill>(name); }

    // The order of these members matters: preferences need the file, the locale needs the
    // preferences and the provider needs the repository. The screen holds pointers to the provider
    // and the locale, so it comes last and is destroyed first.
    fixtures::PreferenceFiles files;
    PreferencesStore preferences{files.newPath()};
    LocaleProvider locale{preferences, QLocale(QStringLiteral("pt_BR"))};
    fixtures::FakeDashboardRepository repository;
    DashboardProvider provider{repository, fixtures::fixedClock("2025-03-15T14:05:00")};
    QStringList opened;
    // Given by position, so the order here must match the order of the fields in the struct.
    DashboardCallbacks callbacks{[this] { opened << "pdv"; }, [this] { opened << "sales"; },
                                 [this] { opened << "cash"; }, [this] { opened << "products"; },
                                 [this] { opened << "sync"; }};
    std::unique_ptr<DashboardScreen> screen;
};

TEST_F(DashboardScreenTest, ShowsTheStatesAndRetriesAfterAFailure)
{
    // This screen is never shown, so isVisible would be false for its children whatever their
    // state; isVisibleTo asks whether the label would appear along with its parent.
    DashboardScreen unavailable(nullptr, nullptr, {});
    EXPECT_TRUE(
        unavailable.findChild<QLabel *>("dashboard_unavailable")->isVisibleTo(&unavailable));

    // The first answer serves the load on opening, the second the click on retry.
    repository.answers = {{.fails = true}, {.data = sampleMonth()}};
    open(std::nullopt);
    EXPECT_TRUE(find("dashboard_error_card")->isVisible());
    EXPECT_EQ(find<QLabel>("dashboard_error_text")->text(),
              "Não foi possível carregar os dados do dashboard.");

    find<QPushButton>("dashboard_retry_button")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return provider.data().has_value(); }));
    QApplication::processEvents();
    EXPECT_TRUE(find("dashboard_scroll_view")->isVisible());
    EXPECT_FALSE(find("dashboard_error_card")->isVisible());
}

TEST_F(DashboardScreenTest, HeaderAndKpiCardsReadTheLoadedPeriod)
{
    open();
    EXPECT_EQ(find<QLabel>("dashboard_subtitle")->text(),
              "Resumo local de Março de 2025 • Atualizado às 14:05");
    EXPECT_EQ(text("dashboard_kpi_year", "kpi_value"), "R$ 18.250,40");
    // 18250.40 against 9125.20 is twice as much, hence +100 % and the green badge.
    EXPECT_EQ(text("dashboard_kpi_year", "kpi_variation_badge"), "+100,0%");
    EXPECT_TRUE(find("dashboard_kpi_year")
                    ->findChild<QWidget *>("kpi_badge")
                    ->styleSheet()
                    .contains("#28a745"));
    EXPECT_EQ(text("dashboard_kpi_year", "kpi_comparison"), "vs 2024");
    // A previous amount of zero allows no percentage, so growth from nothing is told with a word.
    EXPECT_EQ(text("dashboard_kpi_month", "kpi_variation_badge"), "Novo");
    EXPECT_EQ(text("dashboard_kpi_month", "kpi_comparison"), "sem vendas vs Fev/2025");
    EXPECT_EQ(text("dashboard_kpi_month", "kpi_sales_count"), "96 vendas");
    // 4830.90 over 96 sales is 50.32. Today has no sales, and its ticket further down reads zero,
    // with no division by zero.
    EXPECT_EQ(text("dashboard_kpi_month", "kpi_ticket"), "Ticket: R$ 50,32");
    // Nothing sold against 310 is a full loss, shown in red.
    EXPECT_EQ(text("dashboard_kpi_today", "kpi_variation_badge"), "-100,0%");
    EXPECT_TRUE(find("dashboard_kpi_today")
                    ->findChild<QWidget *>("kpi_badge")
                    ->styleSheet()
                    .contains("#dc3545"));
    EXPECT_EQ(text("dashboard_kpi_today", "kpi_ticket"), "Ticket: R$ 0,00");
    EXPECT_EQ(find<QComboBox>("dashboard_year_selector")->currentText(), "2025");
    EXPECT_EQ(find<QComboBox>("dashboard_month_selector")->currentText(), "Mar");
}

TEST_F(DashboardScreenTest, EmptyJanuaryHasNoComparisonAndComparesWithDecember)
{
    // One answer for opening the screen and one for the change to January.
    repository.answers = {{.data = DashboardData{}}, {.data = DashboardData{}}};
    open(std::nullopt);
    fixtures::awaitTask(provider.selectMonth(1));
    QApplication::processEvents();
    // The month before January is December of the year before, so the year in the text must go
    // down with it.
    EXPECT_EQ(text("dashboard_kpi_month", "kpi_comparison"), "Sem comparativo (vs Dez/2024)");
    EXPECT_EQ(text("dashboard_kpi_today", "kpi_comparison"), "Sem comparativo (vs ontem)");
    EXPECT_EQ(text("dashboard_kpi_month", "kpi_value"), "R$ 0,00");
    EXPECT_EQ(text("dashboard_kpi_month", "kpi_sales_count"), "0 vendas");
    // With no sales in either period there is no variation to show, and the badge is hidden, not
    // filled with a zero.
    EXPECT_FALSE(find("dashboard_kpi_month")->findChild<QWidget *>("kpi_badge")->isVisible());
    const auto *empty = find("dashboard_chart_peak_hours")->findChild<DashboardEmptyState *>();
    EXPECT_EQ(empty->title(), "Sem movimento por horário");
}

TEST_F(DashboardScreenTest, PillsTellCashSyncAndStockAndLeadToTheirTabs)
{
    open();
    EXPECT_EQ(pill("dashboard_health_cash")->detail(), "Operador: Bia");
    // The title counts sales and products together: 1 + 0 takes the singular here, 1 + 1 the
    // plural after the refresh below.
    EXPECT_EQ(pill("dashboard_health_sync")->title(), "1 pendência de sync");
    EXPECT_EQ(pill("dashboard_health_sync")->detail(), "1 venda(s) • 0 produto(s)");
    EXPECT_EQ(pill("dashboard_health_stock")->title(), "1 alerta de estoque");
    EXPECT_EQ(pill("dashboard_health_stock")->detail(), "1 zerado(s) • 0 baixo(s)");
    // A sold-out product turns the pill red.
    EXPECT_EQ(pill("dashboard_health_stock")->color(), QColor(0xDC, 0x35, 0x45));

    DashboardData other = sampleMonth();
    // An operator name of blanks counts as no name, so the pill falls back to the text for an
    // active session. Both stock counts are zero to reach the healthy title.
    other.operationalHealth = {true, QStringLiteral("  "), 1, 1, 0, 0};
    repository.answers = {{.data = other}};
    fixtures::awaitTask(provider.refresh());
    EXPECT_EQ(pill("dashboard_health_cash")->detail(), "Sessão ativa");
    EXPECT_EQ(pill("dashboard_health_sync")->title(), "2 pendências de sync");
    EXPECT_EQ(pill("dashboard_health_stock")->title(), "Estoque saudável");

    for (const char *name : {"dashboard_open_pdv_button", "dashboard_shortcut_sales_history"})
        find<QAbstractButton>(name)->click();
    // The stock pill leads to the products tab. The clicks are made in the order of the list
    // compared below, since each callback appends its own word.
    for (const char *name :
         {"dashboard_health_cash", "dashboard_health_stock", "dashboard_health_sync"})
        find<QAbstractButton>(name)->click();
    EXPECT_EQ(opened, (QStringList{"pdv", "sales", "cash", "products", "sync"}));
}

TEST_F(DashboardScreenTest, LaysOutByTheContentWidth)
{
    open();
    // Resizes the window until the content has the wanted width. One pass may miss, because the
    // margin changes with the width: from a viewport of 1366 with margins of 28 the content is
    // 1310, and shrinking by 491 for a wanted 819 leaves 875. If the margin there is 18, the
    // content is 839 and a second pass takes off the last 20.
    const auto contentWidthFor = [this](int wanted) {
        // The page's width is the scroll area's, less the margins at each side.
        auto *view = find<QScrollArea>("dashboard_scroll_view");
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int available = view->viewport()->width();
            const int margin = DashboardLayout::forWidth(available).sideMargin;
            screen->resize(screen->width() + wanted - (available - 2 * margin), 900);
            QApplication::processEvents();
        }
        const int available = view->viewport()->width();
        return available - 2 * DashboardLayout::forWidth(available).sideMargin;
    };
    const auto kpisInRow = [this] {
        // Cards in one row share their top edge; stacked ones do not.
        return find("dashboard_kpi_year")->y() == find("dashboard_kpi_today")->y();
    };
    const auto chartsInRows = [this] {
        return find("dashboard_chart_daily_sales")->y() == find("dashboard_chart_payments")->y();
    };
    // Asserted, because the checks that follow mean something only at exactly this width. The KPI
    // cards change between 819 and 820, while the charts are still stacked at 820 and side by side
    // at 920.
    ASSERT_EQ(contentWidthFor(819), 819);
    EXPECT_FALSE(kpisInRow());
    ASSERT_EQ(contentWidthFor(820), 820);
    EXPECT_TRUE(kpisInRow());
    EXPECT_FALSE(chartsInRows());
    ASSERT_EQ(contentWidthFor(920), 920);
    EXPECT_TRUE(chartsInRows());
    // This limit applies to the viewport's width, margins included, unlike the content widths
    // above.
    EXPECT_EQ(DashboardLayout::forWidth(1199).sideMargin, 18);
    EXPECT_EQ(DashboardLayout::forWidth(1200).sideMargin, 28);
}

TEST_F(DashboardScreenTest, SortToggleSwapsTheFiguresOfEachProduct)
{
    open();
    auto *card = find("dashboard_chart_top_products");
    const auto firstRow = [card](const char *label) {
        // The row is looked up on each call, so the lambda reads whatever row is first after a
        // sort and keeps no pointer to an earlier one.
        return card->findChild<QWidget *>("top_product_row_0")->findChild<QLabel *>(label)->text();
    };
    EXPECT_EQ(card->findChild<ElidedLabel *>("card_subtitle")->fullText(),
              "Ordenado por faturamento no mês");
    EXPECT_EQ(firstRow("top_product_main"), "R$ 900,00");
    EXPECT_EQ(firstRow("top_product_other"), "(180 un)");
    EXPECT_EQ(card->findChildren<QWidget *>(QRegularExpression("^top_product_row_")).size(), 5);

    card->findChild<QPushButton *>("top_products_sort_quantity")->click();
    QApplication::processEvents();
    // Sorting by quantity brings another product to the top, the one with 240.5 sold, and swaps
    // which figure is the main one and which stands in brackets.
    EXPECT_EQ(firstRow("top_product_main"), "240,50 un");
    EXPECT_EQ(firstRow("top_product_other"), "(R$ 720,00)");
    EXPECT_EQ(card->findChild<ElidedLabel *>("card_subtitle")->fullText(),
              "Ordenado por quantidade vendida no mês");
    EXPECT_TRUE(card->findChild<QPushButton *>("top_products_sort_quantity")->isChecked());
    EXPECT_FALSE(card->findChild<QPushButton *>("top_products_sort_revenue")->isChecked());
}

TEST_F(DashboardScreenTest, ChartsInspectWhatThePointerIsOver)
{
    open().resize(1366, 1600); // every chart in view
    QApplication::processEvents();
    auto *peak = find<PeakHoursBarChart>("dashboard_chart_peak_hours");
    EXPECT_EQ(peak->findChild<QLabel *>("peak_hour_badge")->text(), "Pico: 19h");
    PeakHoursCanvas *bars = peak->canvas();
    // Same gutters as in the geometry test, 54 and 12. The sample's sales lie within hours 7 to
    // 22, so the canvas has 16 buckets.
    const qreal slot = (bars->width() - 54 - 12) / qreal(bars->buckets().size());
    // Half a slot back from the end is the middle of the last bar, hour 22.
    QTest::mouseMove(bars, QPoint(int(54 + slot * (bars->buckets().size() - 0.5)), 150));
    EXPECT_EQ(bars->tooltipTitle(), "Faixa 22h – 23h");
    // x = 10 lies in the left gutter beside the bars, which clears the hover.
    QTest::mouseMove(bars, QPoint(10, 150));
    EXPECT_FALSE(bars->hoveredIndex());

    auto *donut = find<PaymentDonutChart>("dashboard_chart_payments")->donut();
    const int side = donut->width();
    // Just below three o'clock, a little over 25 % of the turn, and so within the first slice,
    // which ends at 43.47 %.
    QTest::mouseMove(donut, QPoint(side / 2 + side / 2 - 14, side / 2 + 2));
    EXPECT_EQ(donut->centreLines(), (QStringList{"PIX", "R$ 2.100,00", "43,5%"}));
    // The centre is in the hole, so the ring goes back to the total.
    QTest::mouseMove(donut, QPoint(side / 2, side / 2));
    EXPECT_EQ(donut->centreLines(), (QStringList{"Total líquido", "R$ 4.830,90"}));
}

TEST_F(DashboardScreenTest, Screenshots)
{
    struct Shot
    {
        const char *name;
        bool dark;
        int width;
    };
    for (const Shot shot : {Shot{"light_1366", false, 1366}, Shot{"dark_1366", true, 1366},
                            Shot{"light_1024", false, 1024}, Shot{"dark_1024", true, 1024}}) {
        // Applied before the screen is built, so that its widgets are created under the theme of
        // the picture.
        ApplicationTheme::apply(shot.dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
        DashboardData data = sampleMonth();
        // Half of 4830.90, so the month's badge shows +100 % in the pictures and not the word for
        // a new period.
        data.monthKpi.previousValue = 2415.45;
        // The reference is good until the next round, when open replaces the screen it refers to.
        DashboardScreen &view = open(std::nullopt, shot.width);
        repository.answers = {{.data = data}};
        fixtures::awaitTask(provider.load(3));
        view.resize(shot.width, 1500);
        QApplication::processEvents();
        // One inspected chart per picture: moving onto another chart leaves the first.
        auto *daily = find<DailySalesLineChart>("dashboard_chart_daily_sales")->canvas();
        QTest::mouseMove(daily, QPoint(daily->width() * 2 / 3, 100));
        EXPECT_TRUE(
            fixtures::saveScreenshot(view, QStringLiteral("dashboard_%1.png").arg(shot.name)));
        auto *bars = find<PeakHoursBarChart>("dashboard_chart_peak_hours")->canvas();
        QTest::mouseMove(bars, QPoint(bars->width() / 2, 150));
        EXPECT_TRUE(
            fixtures::saveScreenshot(view, QStringLiteral("dashboard_bar_%1.png").arg(shot.name)));
        auto *donut = find<PaymentDonutChart>("dashboard_chart_payments")->donut();
        QTest::mouseMove(donut, QPoint(donut->width() - 16, donut->height() / 2 + 30));
        EXPECT_TRUE(fixtures::saveScreenshot(
            view, QStringLiteral("dashboard_slice_%1.png").arg(shot.name)));

        DashboardData empty;
        // Keeps the loading time, so the header of the empty month can still tell when it was
        // updated.
        empty.generatedAt = data.generatedAt;
        repository.answers = {{.data = empty}};
        fixtures::awaitTask(provider.selectMonth(2));
        EXPECT_TRUE(fixtures::saveScreenshot(
            view, QStringLiteral("dashboard_empty_%1.png").arg(shot.name)));

        // A provider of its own keeps the failure away from the one behind the main view. The
        // screen is declared after it and so is destroyed before it.
        DashboardProvider failing(repository, fixtures::fixedClock("2025-03-15T14:05:00"));
        repository.answers = {{.fails = true}};
        DashboardScreen error(&failing, &locale, {});
        error.resize(shot.width, 600);
        error.show();
        // The error message is the sign that the load has ended; a picture taken sooner could miss
        // the error card.
        EXPECT_TRUE(QTest::qWaitFor([&] { return failing.errorMessage().has_value(); }));
        EXPECT_TRUE(fixtures::saveScreenshot(
            error, QStringLiteral("dashboard_error_%1.png").arg(shot.name)));
    }
}

} // namespace
} // namespace pellacorda

/*
 * Shows the dashboard as a stack of pages (unavailable, busy, error, figures) and picks one from
 * the provider's state. The change signals of the provider and the locale both lead to
 * DashboardScreen::rebuild, which hands data, currency and language to DashboardPage::show; that
 * writes them into widgets built once in the constructors. Refreshes and period choices go the
 * other way, to the provider as detached tasks. The first load is started by the first show event.
 * Widths go through DashboardLayout::forWidth, which decides what stands side by side.
 */
#include "features/dashboard/ui/dashboard_screen.h"

#include "core/localization/locale_provider.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/app_icon.h"
#include "features/dashboard/application/dashboard_provider.h"
#include "features/dashboard/ui/daily_sales_line_chart.h"
#include "features/dashboard/ui/dashboard_card_shell.h"
#include "features/dashboard/ui/dashboard_formatters.h"
#include "features/dashboard/ui/kpi_summary_card.h"
#include "features/dashboard/ui/operational_health_bar.h"
#include "features/dashboard/ui/payment_donut_chart.h"
#include "features/dashboard/ui/peak_hours_bar_chart.h"
#include "features/dashboard/ui/top_products_bar_chart.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>

namespace pellacorda {

// The breakpoints compare the width left between the side margins, not the page width. At 900 the
// margin is 18, so 864 is left: the KPI cards stand in a row, but the charts, which need 920, are
// stacked. At 1200 the margin grows to 28 and 1144 is left, so the wider margin does not undo
// either row.
DashboardLayout DashboardLayout::forWidth(int availableWidth)
{
    DashboardLayout layout;
    layout.sideMargin = availableWidth >= 1200 ? 28 : 18;
    const int content = availableWidth - 2 * layout.sideMargin;
    layout.kpiInRow = content >= 820;
    layout.chartsInRows = content >= 920;
    return layout;
}

namespace {

// The values are indexes into m_states, so their order must match the order in which the
// DashboardScreen constructor adds the pages. dashboardPage has to stay last: that page is added
// only with a provider, and further forward its absence would shift the others.
enum StatePage { unavailablePage, busyPage, errorPage, dashboardPage };

const QColor yearAccent(0x0A, 0x2B, 0x82);
const QColor monthAccent(0x05, 0x75, 0xD7);
const QColor todayAccent(0x28, 0xA7, 0x45);

// The box has no parent yet; the KPI card that receives it as its trailing widget takes ownership.
QComboBox *compactDropdown(const QString &name)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    box->setFixedHeight(30);
    // Compact: the theme's field padding is for full-height fields.
    box->setStyleSheet(QStringLiteral("QComboBox { padding: 0 6px; font-size: 13px; } "
                                      "QComboBox:focus { padding: 0 5px; }"));
    return box;
}

// Wrapping lets a long error message grow downwards inside the error card, whose width is capped
// at 420.
QLabel *centredText(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The dashboard page inside its scroll area, rebuilt from the state on every change.
class DashboardPage : public QWidget
{
public:
    // Builds the widgets once; show() later fills them again without recreating them. The calls
    // run in visual order, since buildKpiSection and buildChartsGrid append to m_column themselves
    // and need it to exist. The provider is kept as a reference and must outlive the page, whose
    // handlers use it.
    DashboardPage(DashboardProvider &dashboard, const DashboardCallbacks &callbacks)
        : m_dashboard(dashboard)
    {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        m_progress = new QProgressBar;
        m_progress->setObjectName(QStringLiteral("dashboard_reload_progress"));
        // An empty range, 0 to 0, makes Qt show a busy indicator instead of a percentage.
        m_progress->setRange(0, 0);
        m_progress->setFixedHeight(2);
        m_progress->setTextVisible(false);
        outer->addWidget(m_progress);
        m_scroll = new QScrollArea;
        m_scroll->setObjectName(QStringLiteral("dashboard_scroll_view"));
        // The content follows the viewport's width, so resizing the window reaches m_content as a
        // resize event, which eventFilter turns into a relayout.
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        outer->addWidget(m_scroll, 1);

        m_content = new QWidget;
        m_content->setObjectName(QStringLiteral("dashboard_content"));
        m_column = new QVBoxLayout(m_content);
        m_column->setSpacing(20);
        m_column->addLayout(buildHeader(callbacks));
        buildKpiSection();
        // The actions are matched by position: cash, sync, stock, sales history. The callbacks
        // share one type, so a swapped pair would still compile and lead to the wrong place.
        m_health =
            new OperationalHealthBar({callbacks.onOpenCashRegister, callbacks.onRequestSync,
                                      callbacks.onOpenProducts, callbacks.onOpenSalesHistory});
        m_column->addWidget(m_health);
        buildChartsGrid();
        m_column->addStretch();
        m_scroll->setWidget(m_content);
        // Installed last, because a resize leads to relayout(), which dereferences the header, KPI
        // and chart layouts; they all exist by now.
        m_content->installEventFilter(this);
    }

    // Writes the whole state into the existing widgets, so it can run after a change of any kind.
    // The name hides QWidget::show(); the page becomes visible through the screen's stack instead.
    // The annual and monthly labels follow the selected period, while today's card follows the
    // date on which the data was generated.
    void show(const DashboardData &data, const QString &currency, const QString &language)
    {
        // During a reload the old figures can stay on the page: the thin bar shows the activity,
        // and the disabled button keeps a second refresh from being started here.
        m_progress->setVisible(m_dashboard.isLoading());
        m_refresh->setEnabled(!m_dashboard.isLoading());
        const QString monthText = DashboardFormatters::monthName(data.selectedMonth);
        const QString year = QString::number(data.selectedYear);
        m_subtitle->setText(QStringLiteral("Resumo local de ") + monthText +
                            QStringLiteral(" de ") + year + QStringLiteral(" • Atualizado às ") +
                            DashboardFormatters::timeHm(data.generatedAt));
        fillSelectors();

        // Going through a date carries the year over: for January 2025, the first of the month
        // less one month is 1 December 2024, so the label reads "vs Dez/2024".
        const QDate previousMonth = QDate(data.selectedYear, data.selectedMonth, 1).addMonths(-1);
        const QDate today = data.generatedAt.date();
        m_yearCard->setContent({QStringLiteral("Faturamento Anual"),
                                QStringLiteral("Acumulado de ") + year,
                                QStringLiteral("vs %1").arg(data.selectedYear - 1), data.yearKpi,
                                QStringLiteral("calendar"), yearAccent, currency, language});
        m_monthCard->setContent(
            {QStringLiteral("Faturamento Mensal"), monthText + QStringLiteral(" de ") + year,
             QStringLiteral("vs ") + DashboardFormatters::shortMonthName(previousMonth.month()) +
                 u'/' + QString::number(previousMonth.year()),
             data.monthKpi, QStringLiteral("bar_chart"), monthAccent, currency, language});
        m_todayCard->setContent(
            {QStringLiteral("Vendas de Hoje"),
             QStringLiteral("Hoje, ") + DashboardFormatters::weekdayName(today) +
                 QStringLiteral(" (") + DashboardFormatters::dayMonth(today) + u')',
             QStringLiteral("vs ontem"), data.todayKpi, QStringLiteral("today"), todayAccent,
             currency, language});
        m_health->setHealth(data.operationalHealth);
        m_daily->setData(data.dailySales, data.selectedMonth, data.selectedYear, currency,
                         language);
        m_payments->setData(data.paymentBreakdown, data.totalPayments(), currency, language);
        m_topProducts->setData(m_dashboard.sortedTopProducts(), m_dashboard.topProductSortBy(),
                               currency, language);
        m_peakHours->setData(data.hourlySales, data.peakHour(), currency, language);
        // Applied here too, so margins and directions are set even if no resize event has reached
        // the filter yet.
        relayout();
    }

protected:
    // Watches m_content rather than the page, because the breakpoints depend on the content's own
    // width, which the scroll area sets. The base class returns false, so m_content still handles
    // the event itself.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_content && event->type() == QEvent::Resize)
            relayout();
        return QWidget::eventFilter(watched, event);
    }

private:
    // Puts the title block and the buttons in one box whose direction relayout() can flip, so no
    // widget has to move between layouts on a narrow page. The returned layout has no owner until
    // the constructor adds it to m_column.
    QBoxLayout *buildHeader(const DashboardCallbacks &callbacks)
    {
        m_header = new QBoxLayout(QBoxLayout::LeftToRight);
        m_header->setSpacing(12);
        auto *titles = new QVBoxLayout;
        titles->setSpacing(2);
        auto *title = new QLabel(QStringLiteral("Dashboard"));
        title->setObjectName(QStringLiteral("dashboard_title"));
        setTextRole(title, TextRole::headlineSmall);
        m_subtitle = new QLabel;
        m_subtitle->setObjectName(QStringLiteral("dashboard_subtitle"));
        m_subtitle->setWordWrap(true);
        setTextRole(m_subtitle, TextRole::bodyMedium);
        titles->addWidget(title);
        titles->addWidget(m_subtitle);
        const ThemeData &theme = ApplicationTheme::current();
        m_refresh = new QPushButton(QStringLiteral("Atualizar"));
        m_refresh->setObjectName(QStringLiteral("dashboard_refresh_button"));
        m_refresh->setIcon(appIcon(QStringLiteral("refresh"), theme.colors.primary));
        setButtonKind(m_refresh, ButtonKind::outlined);
        QObject::connect(m_refresh, &QPushButton::clicked, this,
                         [this] { runDetached(m_dashboard.refresh()); });
        auto *openPdv = new QPushButton(QStringLiteral("Abrir PDV"));
        openPdv->setObjectName(QStringLiteral("dashboard_open_pdv_button"));
        openPdv->setIcon(appIcon(QStringLiteral("point_of_sale"), theme.colors.onPrimary));
        // Calling an empty std::function throws, so without a callback the button stays
        // unconnected. The connection keeps its own copy, so the callbacks reference need not
        // outlive the constructor.
        if (callbacks.onOpenPdv)
            QObject::connect(openPdv, &QPushButton::clicked, this, callbacks.onOpenPdv);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        buttons->addWidget(m_refresh);
        buttons->addWidget(openPdv);
        m_header->addLayout(titles, 1);
        m_header->addLayout(buttons);
        return m_header;
    }

    // The selectors are built before the cards because they go into them: years in the annual
    // card, months in the monthly one, none in today's.
    void buildKpiSection()
    {
        m_years = compactDropdown(QStringLiteral("dashboard_year_selector"));
        m_months = compactDropdown(QStringLiteral("dashboard_month_selector"));
        // Each item carries its month number as data and sits at index month - 1, which
        // fillSelectors relies on.
        for (int month = 1; month <= 12; ++month)
            m_months->addItem(DashboardFormatters::shortMonthName(month), month);
        // Qt emits activated for a choice by the user but not for setCurrentIndex, so
        // fillSelectors can set both boxes without starting another load. With
        // currentIndexChanged, each update would feed back into the provider.
        QObject::connect(m_years, &QComboBox::activated, this, [this](int index) {
            runDetached(m_dashboard.selectYear(m_years->itemData(index).toInt()));
        });
        QObject::connect(m_months, &QComboBox::activated, this, [this](int index) {
            runDetached(m_dashboard.selectMonth(m_months->itemData(index).toInt()));
        });
        m_yearCard = new KpiSummaryCard(m_years);
        m_yearCard->setObjectName(QStringLiteral("dashboard_kpi_year"));
        m_monthCard = new KpiSummaryCard(m_months);
        m_monthCard->setObjectName(QStringLiteral("dashboard_kpi_month"));
        m_todayCard = new KpiSummaryCard;
        m_todayCard->setObjectName(QStringLiteral("dashboard_kpi_today"));
        m_kpis = new QBoxLayout(QBoxLayout::LeftToRight);
        m_kpis->setSpacing(16);
        for (KpiSummaryCard *card : {m_yearCard, m_monthCard, m_todayCard})
            m_kpis->addWidget(card, 1);
        m_column->addLayout(m_kpis);
    }

    // Creates the charts without a parent; adding m_charts to m_column at the end makes m_content
    // their parent and owner.
    void buildChartsGrid()
    {
        m_daily = new DailySalesLineChart;
        m_payments = new PaymentDonutChart;
        m_topProducts = new TopProductsBarChart;
        // The chosen order goes to the provider; rows sorted by it reach the chart through the
        // next show().
        m_topProducts->onSortChanged = [this](TopProductSortBy order) {
            m_dashboard.setTopProductSortBy(order);
        };
        m_peakHours = new PeakHoursBarChart;
        m_charts = new QBoxLayout(QBoxLayout::TopToBottom);
        m_charts->setSpacing(16);
        m_firstRow = new QBoxLayout(QBoxLayout::LeftToRight);
        m_secondRow = new QBoxLayout(QBoxLayout::LeftToRight);
        for (QBoxLayout *row : {m_firstRow, m_secondRow}) {
            row->setSpacing(16);
            m_charts->addLayout(row);
        }
        // Stretch factors divide the row: of 1000 px less 16 of spacing, the daily chart gets
        // about 590 and the payments about 394, as far as their minimum sizes allow. The second
        // row is split evenly.
        m_firstRow->addWidget(m_daily, 6);
        m_firstRow->addWidget(m_payments, 4);
        m_secondRow->addWidget(m_topProducts, 5);
        m_secondRow->addWidget(m_peakHours, 5);
        m_column->addLayout(m_charts);
    }

    // Runs on each show(), because the list of years comes from the provider and may differ from
    // one state to the next. Clearing first keeps the years from piling up as duplicates.
    void fillSelectors()
    {
        const QList<int> years = m_dashboard.availableYears();
        m_years->clear();
        for (const int year : years)
            m_years->addItem(QString::number(year), year);
        // Looks the year up by its stored number. If it is not in the list, findData returns -1
        // and the box shows no selection.
        m_years->setCurrentIndex(m_years->findData(m_dashboard.selectedYear()));
        m_months->setCurrentIndex(m_dashboard.selectedMonth() - 1);
    }

    // The result depends on the current width alone, so show() and the resize filter can both call
    // it as often as needed. The header's limit of 640 applies to the whole content width, whereas
    // forWidth compares the width without margins.
    void relayout()
    {
        const DashboardLayout layout = DashboardLayout::forWidth(m_content->width());
        m_column->setContentsMargins(layout.sideMargin, 20, layout.sideMargin, 20);
        m_kpis->setDirection(layout.kpiInRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        const auto rowDirection =
            layout.chartsInRows ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        m_firstRow->setDirection(rowDirection);
        m_secondRow->setDirection(rowDirection);
        // The header's buttons go under the title block when the page is narrow.
        m_header->setDirection(m_content->width() >= 640 ? QBoxLayout::LeftToRight
                                                         : QBoxLayout::TopToBottom);
    }

    DashboardProvider &m_dashboard;
    QProgressBar *m_progress;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_column;
    QBoxLayout *m_header = nullptr;
    QLabel *m_subtitle = nullptr;
    QPushButton *m_refresh = nullptr;
    QComboBox *m_years = nullptr;
    QComboBox *m_months = nullptr;
    QBoxLayout *m_kpis = nullptr;
    KpiSummaryCard *m_yearCard = nullptr;
    KpiSummaryCard *m_monthCard = nullptr;
    KpiSummaryCard *m_todayCard = nullptr;
    OperationalHealthBar *m_health;
    QBoxLayout *m_charts = nullptr;
    QBoxLayout *m_firstRow = nullptr;
    QBoxLayout *m_secondRow = nullptr;
    DailySalesLineChart *m_daily = nullptr;
    PaymentDonutChart *m_payments = nullptr;
    TopProductsBarChart *m_topProducts = nullptr;
    PeakHoursBarChart *m_peakHours = nullptr;
};

// Without a provider the stack ends after the error page and m_page stays null, which rebuild()
// allows for by returning early. Provider and locale are not owned, may each be null, and are
// connected only when present.
DashboardScreen::DashboardScreen(DashboardProvider *dashboard,
                                 LocaleProvider *locale,
                                 DashboardCallbacks callbacks,
                                 QWidget *parent)
    : QWidget(parent), m_dashboard(dashboard), m_locale(locale), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("dashboard_screen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_states = new QStackedWidget;
    layout->addWidget(m_states);
    auto *unavailable = centredText(QStringLiteral("Dashboard indisponível neste contexto."));
    unavailable->setObjectName(QStringLiteral("dashboard_unavailable"));
    m_states->addWidget(unavailable);
    auto *busy = new QWidget;
    auto *busyLayout = new QVBoxLayout(busy);
    auto *spinner = new QProgressBar;
    spinner->setObjectName(QStringLiteral("dashboard_busy"));
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 4);
    busyLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_states->addWidget(busy);
    // buildErrorCard also sets m_errorText, which rebuild() writes to, so it has to run before the
    // first rebuild().
    m_states->addWidget(buildErrorCard());
    if (m_dashboard) {
        m_page = new DashboardPage(*m_dashboard, m_callbacks);
        m_states->addWidget(m_page);
        connect(m_dashboard, &ChangeNotifier::changed, this, &DashboardScreen::rebuild);
    }
    if (m_locale)
        connect(m_locale, &ChangeNotifier::changed, this, &DashboardScreen::rebuild);
    // The signals announce later changes, so the page for the present state is chosen here, once
    // the whole stack is in place.
    rebuild();
}

QWidget *DashboardScreen::buildErrorCard()
{
    auto *holder = new QWidget;
    auto *centre = new QVBoxLayout(holder);
    centre->setContentsMargins(24, 24, 24, 24);
    auto *card = new DashboardCardShell;
    card->setObjectName(QStringLiteral("dashboard_error_card"));
    card->setMaximumWidth(420);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(appIcon(QStringLiteral("error"), QColor(0xDC, 0x35, 0x45)).pixmap(40, 40));
    icon->setAlignment(Qt::AlignCenter);
    m_errorText = centredText(QString());
    m_errorText->setObjectName(QStringLiteral("dashboard_error_text"));
    auto *retry = new QPushButton(QStringLiteral("Tentar novamente"));
    retry->setObjectName(QStringLiteral("dashboard_retry_button"));
    retry->setIcon(
        appIcon(QStringLiteral("refresh"), ApplicationTheme::current().colors.onPrimary));
    connect(retry, &QPushButton::clicked, this, [this] {
        // The card is built with or without a provider, hence the check.
        if (m_dashboard)
            runDetached(m_dashboard->refresh());
    });
    column->addWidget(icon);
    column->addWidget(m_errorText);
    column->addWidget(retry, 0, Qt::AlignCenter);
    card->setContent(content);
    centre->addWidget(card, 0, Qt::AlignCenter);
    return holder;
}

// Qt calls this each time the screen becomes visible, for instance on a return to its tab;
// m_askedToLoad lets only the first call with a provider start the load.
void DashboardScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_askedToLoad || !m_dashboard)
        return;
    // Set before the timer fires, so hiding and showing the screen in between cannot queue a
    // second load. As the timer's context, the screen also cancels the call if it is destroyed
    // first.
    m_askedToLoad = true;
    // After the first frame, so the screen shows before the figures are read.
    QTimer::singleShot(0, this, [this] { runDetached(m_dashboard->ensureLoaded()); });
}

QString DashboardScreen::currencyCode() const
{
    return m_locale ? m_locale->currencyCode() : QStringLiteral("BRL");
}

QString DashboardScreen::localeCode() const
{
    return m_locale ? m_locale->languageCode() : QStringLiteral("pt");
}

// Data comes first: as long as the provider holds some, a reload or a failure leaves the figures
// on screen. An error shows only without data and while nothing is loading, so a retry returns to
// the busy page even if the old message is still set. Having no data, no load and no error, as
// before the first load, also counts as busy.
void DashboardScreen::rebuild()
{
    if (!m_dashboard) {
        m_states->setCurrentIndex(unavailablePage);
        return;
    }
    const std::optional<DashboardData> &data = m_dashboard->data();
    if (data) {
        // Filled before it is raised, so the page does not come up with empty texts.
        m_page->show(*data, currencyCode(), localeCode());
        m_states->setCurrentIndex(dashboardPage);
    } else if (!m_dashboard->isLoading() && m_dashboard->errorMessage()) {
        m_errorText->setText(*m_dashboard->errorMessage());
        m_states->setCurrentIndex(errorPage);
    } else {
        m_states->setCurrentIndex(busyPage);
    }
}

} // namespace pellacorda

/*
 * Drives the real ReportsScreen and ReportProvider with filled-in report sources, a fixed clock
 * and a closing printer that can only save PDFs. A test fills the sources first, then calls
 * screen(), which builds and shows the screen and so starts the first load, and waits with
 * settled() before it reads labels or clicks. Answers to the output and day questions come from
 * fixture fields read at the moment of the click. Closings to be printed again are loaded from a
 * real test database, so a listed closing may have no stored session behind it.
 */
#include "core/storage/background_reader.h"
#include "features/reports/ui/reports_screen.h"

#include "core/domain/errors.h"
#include "features/cash_register/domain/closing_receipt_printer.h"
#include "features/cash_register/infrastructure/sqlite_cash_register_repository.h"
#include "features/pdv/domain/sale.h"
#include "features/reports/application/report_provider.h"
#include "features/reports/domain/sold_products_output.h"
#include "support/cash_register_fixture.h"
#include "support/operator_session_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/screenshots.h"
#include "support/test_database.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::at;

// Report sources the test fills.
struct ScreenSources : ReportRepository,
                       DiscountAuthorizationReportRepository,
                       SoldProductsReportRepository,
                       SoldProductsOutput
{
    // Notes the period before it may fail, so failed loads are recorded too. The error is raised
    // inside the coroutine and reaches the caller when it awaits the task, not at the call itself.
    QCoro::Task<ReportSummary> summary(ReportPeriod period) override
    {
        summarised.append(period);
        if (failing)
            throw StateError(QStringLiteral("disk I/O error"));
        co_return shownSummary;
    }
    ReportSummary sessionSummary(const QString &) override { return {}; }
    QCoro::Task<QList<std::optional<ReportSummary>>> sessionSummaries(QStringList) override
    {
        co_return {};
    }
    QCoro::Task<QList<ClosingSummary>> closings(ReportPeriod) override { co_return shownClosings; }
    QCoro::Task<QList<DiscountAuthorizationEntry>> discountAuthorizations(ReportPeriod) override
    {
        co_return shownDiscounts;
    }
    // Counts the planned failures down: with soldFailures at 1 the first read fails and the next
    // one brings the report.
    QCoro::Task<SoldProductsReport> soldProducts(ReportPeriod) override
    {
        if (soldFailures > 0) {
            --soldFailures;
            throw StateError(QStringLiteral("disk I/O error"));
        }
        co_return sold;
    }
    // Keeps just the width and the print flag, and answers with the same message for both kinds of
    // output.
    QCoro::Task<QString> output(SoldProductsReport, ReportPeriod, int width, bool print) override
    {
        outputs.append({width, print});
        co_return QStringLiteral("Relatório salvo em: /docs/ProdutosVendidos.pdf");
    }

    QList<ReportPeriod> summarised;
    ReportSummary shownSummary;
    QList<ClosingSummary> shownClosings;
    QList<DiscountAuthorizationEntry> shownDiscounts;
    SoldProductsReport sold;
    int soldFailures = 0;
    bool failing = false;
    QList<std::pair<int, bool>> outputs;
};

// A closing printer with no usable receipt printer.
struct PdfOnlyClosingPrinter : WidthAwareClosingReceiptPrinter
{
    QCoro::Task<> printThermal(CashSession) override { throw PrinterNotConfigured(); }
    QCoro::Task<QString> savePdf(CashSession) override { co_return QString(); }
    // Throwing here is what leads the screen to its fallback of saving the receipt as a PDF.
    QCoro::Task<> printThermalWithWidth(CashSession, int) override { throw PrinterNotConfigured(); }
    // The message carries the session id and the width, so a test can tell from the shown text
    // which closing was saved and at what width.
    QCoro::Task<QString> savePdfWithWidth(CashSession session, int width) override
    {
        co_return QStringLiteral("Comprovante salvo em: /docs/Fechamento_%1_%2.pdf")
            .arg(session.id())
            .arg(width);
    }
};

struct ReportsScreenTest : ::testing::Test
{
    // An administrator is bound before anything loads. The closed session turno-1 is the only one
    // stored, so it is the only closing whose receipt can be produced.
    ReportsScreenTest()
    {
        operatorSession.bindAdministrator();
        fixtures::storeSession(database.service(),
                               fixtures::cashSession(QStringLiteral("turno-1"),
                                                     CashSessionStatus::closed,
                                                     at("2025-03-05T08:00:00.000"),
                                                     at("2025-03-05T18:30:00.000"), 150));
    }

    // Builds the screen on first use, because showing it starts a load that must already find the
    // test's sources filled. The helpers below go through this method, so the first lookup also
    // creates the screen.
    ReportsScreen &screen()
    {
        if (!m_screen) {
            m_screen = std::make_unique<ReportsScreen>(ReportsScreenContext{
                .reports = provider,
                .sessions = sessions,
                .closingPrinter = closingPrinter,
                .chooseOutput =
                    [this](QWidget *, bool allowA4) {
                        askedForA4.append(allowA4);
                        return choice;
                    },
                .outputButtonStyle = QString(),
                .pickDays =
                    [this](QWidget *, QDate first, QDate last, DayRange initial) {
                        pickerOpened.append({first, last, initial.first, initial.second});
                        return pickedDays;
                    },
                .clock = [] { return at("2025-03-20T10:00:00.000"); }});
            m_screen->resize(900, 1100);
            m_screen->show();
        }
        return *m_screen;
    }

    template <typename T = QLabel> T *find(const QString &name)
    {
        return screen().findChild<T *>(name);
    }
    QString text(const QString &name)
    {
        QLabel *label = find(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    // Gives the label texts in the order findChildren returns them, which the payments check
    // relies on to compare whole lists. The card must exist.
    QStringList texts(const char *card)
    {
        QStringList all;
        for (QLabel *label : find<QWidget>(QString::fromLatin1(card))->findChildren<QLabel *>())
            all.append(label->text());
        return all;
    }
    // Runs the event loop for up to five seconds. Checking for a period as well as for the end of
    // loading keeps it from passing before the first load has begun. A failed load settles too.
    bool settled()
    {
        return QTest::qWaitFor([&] { return provider.period() && !provider.isLoading(); }, 5000);
    }
    // Searches from the window that holds the widget and returns the first message found, so an
    // earlier message must be removed before the next one is awaited.
    QString snackBar(QWidget &widget)
    {
        QLabel *label = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                label = widget.window()->findChild<QLabel *>(QStringLiteral("snack_bar_text"));
                return label != nullptr;
            },
            5000);
        return shown ? label->text() : QStringLiteral("<none>");
    }

    // Declared first, so the zone is in force before any other member is built and is given up
    // after all of them are gone.
    fixtures::ScopedTimeZone zone{"America/Sao_Paulo"};
    fixtures::OperatorSessionFixture operatorSession;
    fixtures::TestDatabase database;
    BackgroundReader reads{database.service()};
    SqliteCashRegisterRepository sessions{database.service(), reads};
    PdfOnlyClosingPrinter closingPrinter;
    ScreenSources sources;
    // The one sources object stands behind all four report interfaces. The clock is fixed at 20
    // March 2025, which makes this month run from 01/03 to 31/03.
    ReportProvider provider{{sources, sources, sources, sources}, operatorSession.session, [] {
                                return at("2025-03-20T10:00:00.000");
                            }};
    std::optional<ReceiptOutputChoice> choice;
    QList<bool> askedForA4;
    std::optional<DayRange> pickedDays;
    QList<std::tuple<QDate, QDate, QDate, QDate>> pickerOpened;
    // Declared last, so the screen is destroyed before the provider, the repository and the
    // printer it was given.
    std::unique_ptr<ReportsScreen> m_screen;
};

TEST_F(ReportsScreenTest, BeforeTheFirstLoadEndsItShowsZerosAndNoPeriod)
{
    sources.failing = true; // the first load never brings figures
    screen();
    // These checks run before settled() turns the event loop, so they see the screen as first
    // shown. With no sales the average ticket must read zero rather than the result of a division
    // by zero.
    EXPECT_TRUE(find(QStringLiteral("report_period"))->isHidden());
    EXPECT_EQ(text(QStringLiteral("report_sales_count")), "Vendas: 0");
    EXPECT_EQ(text(QStringLiteral("report_net_total")), "Total líquido: R$ 0,00");
    EXPECT_EQ(text(QStringLiteral("report_average_ticket")), "Ticket médio: R$ 0,00");
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("show_sold_products"))->isEnabled());
    ASSERT_TRUE(settled());
    // This month is asked for once the screen shows; the failure shows in red over empty cards.
    EXPECT_EQ(provider.filter(), ReportFilter::thisMonth);
    // The period is known even though its figures failed to load, so the label appears together
    // with the error.
    EXPECT_EQ(text(QStringLiteral("report_period")), "01/03/2025 a 31/03/2025");
    EXPECT_EQ(text(QStringLiteral("report_error")), "Não foi possível carregar os relatórios.");
    EXPECT_FALSE(find(QStringLiteral("report_error"))->isHidden());
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("show_sold_products"))->isEnabled());
    EXPECT_TRUE(texts("report_discounts_card").contains("Nenhum desconto autorizado no período."));
    EXPECT_TRUE(texts("report_closings_card").contains("Nenhum fechamento no período."));
}

TEST_F(ReportsScreenTest, ThePeriodsFiguresFillTheCards)
{
    // The payments add up to the net total: 1000 + 34.5 + 200 = 1234.5. The food and voucher keys
    // are left out on purpose of the list, yet the card must show both lines with zero.
    sources.shownSummary = {.salesCount = 3,
                            .netTotal = 1234.5,
                            .amountByPaymentKey = {{"cash", 1000},
                                                   {"pix", 0},
                                                   {"creditCard", 0},
                                                   {"debitCard", 34.5},
                                                   {"app:iFood ", 200}},
                            .discountTotal = 5};
    // One entry has no receipt number and the other has 12, to cover both ways of naming the sale.
    sources.shownDiscounts = {{.id = QStringLiteral("3f2a"),
                               .operatorName = QStringLiteral("Ana"),
                               .authorizedByName = QStringLiteral("Não informado"),
                               .receiptNumber = std::nullopt,
                               .createdAt = at("2025-03-05T14:07:09.000"),
                               .discountValue = 5},
                              {.id = QStringLiteral("b-12"),
                               .operatorName = QStringLiteral("Bia"),
                               .authorizedByName = QStringLiteral("Carla"),
                               .receiptNumber = 12,
                               .createdAt = at("2025-03-04T09:00:00.000"),
                               .discountValue = 1.5}};
    sources.shownClosings = {{.id = QStringLiteral("turno-1"),
                              .operatorName = QStringLiteral("Caixa Antigo"),
                              .closedAt = at("2025-03-05T18:30:00.000"),
                              .initialAmount = 150,
                              .declaredCash = std::nullopt},
                             {.id = QStringLiteral("turno-0"),
                              .operatorName = QStringLiteral("Ana"),
                              .closedAt = at("2025-03-04T18:00:00.000"),
                              .initialAmount = 100,
                              .declaredCash = 980.4}};
    screen();
    ASSERT_TRUE(settled());
    EXPECT_EQ(
        find<QWidget>(QStringLiteral("report_summary_card"))->findChildren<QLabel *>()[0]->text(),
        "Resumo de Vendas — Este mês");
    EXPECT_EQ(text(QStringLiteral("report_sales_count")), "Vendas: 3");
    EXPECT_EQ(text(QStringLiteral("report_net_total")), "Total líquido: R$ 1.234,50");
    // The average is the net total over the number of sales: 1234.5 / 3 = 411.50.
    EXPECT_EQ(text(QStringLiteral("report_average_ticket")), "Ticket médio: R$ 411,50");
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("show_sold_products"))->isEnabled());
    // Every method with its zeros, no "Outros" line without other payments, then the apps.
    EXPECT_EQ(
        texts("report_payments_card"),
        (QStringList{"Valores por Forma de Pagamento", "Dinheiro: R$ 1.000,00", "PIX: R$ 0,00",
                     "Cartão de crédito: R$ 0,00", "Cartão de débito: R$ 34,50",
                     "Alimentação: R$ 0,00", "Voucher: R$ 0,00", "App — iFood : R$ 200,00"}));
    // Joins the title and subtitle of one list entry, found by an object name that ends in the
    // entry's id, so both are compared at once.
    const auto entry = [&](const QString &name) {
        QWidget *widget = find<QWidget>(name);
        return widget ? widget->findChild<QLabel *>(QStringLiteral("entry_title"))->text() + " | " +
                            widget->findChild<QLabel *>(QStringLiteral("entry_subtitle"))->text()
                      : QStringLiteral("<none>");
    };
    // Without a receipt number the shown number is derived from the sale id. The test asks the
    // same function for it and pads it with zeros on the left to six digits, as 12 becomes 000012.
    const QString derived =
        QString::number(saleDisplayNumber(std::nullopt, QStringLiteral("3f2a")));
    EXPECT_EQ(entry(QStringLiteral("discount_audit_3f2a")),
              "Desconto R$ 5,00 • 05/03/2025 14:07 | Venda #" + derived.rightJustified(6, '0') +
                  "\nOperador: Ana • Autorizado por: Não informado");
    EXPECT_EQ(entry(QStringLiteral("discount_audit_b-12")),
              "Desconto R$ 1,50 • 04/03/2025 09:00 | Venda #000012\nOperador: Bia • Autorizado "
              "por: Carla");
    // An absent declared amount must read as not informed, which differs from a counted amount of
    // zero.
    EXPECT_EQ(entry(QStringLiteral("closing_turno-1")),
              "05/03/2025 18:30 • Caixa Antigo | Fundo inicial: R$ 150,00 • Dinheiro contado: não "
              "informado");
    EXPECT_EQ(entry(QStringLiteral("closing_turno-0")),
              "04/03/2025 18:00 • Ana | Fundo inicial: R$ 100,00 • Dinheiro contado: R$ 980,40");
    EXPECT_TRUE(fixtures::saveScreenshot(screen(), QStringLiteral("reports_screen.png")));
}

TEST_F(ReportsScreenTest, ChipsReloadTheirFilterAndTheCustomChipAsksForDaysEachTime)
{
    screen();
    ASSERT_TRUE(settled());
    // This chip is already the selected one, so the click tests that choosing it again still
    // loads, and that loading begins within the click itself.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("report_filter_thisMonth")), Qt::LeftButton);
    EXPECT_TRUE(provider.isLoading()); // the selected chip loads again
    ASSERT_TRUE(settled());
    QTest::mouseClick(find<QPushButton>(QStringLiteral("report_filter_last7Days")), Qt::LeftButton);
    ASSERT_TRUE(settled());
    // Seven days counted with today: 14 to 20 March.
    EXPECT_EQ(text(QStringLiteral("report_period")), "14/03/2025 a 20/03/2025");
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("report_filter_last7Days"))->isChecked());
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("report_filter_thisMonth"))->isChecked());

    QPushButton *custom = find<QPushButton>(QStringLiteral("report_filter_custom"));
    // pickedDays is still empty, which stands for a cancelled picker. The click must not leave the
    // custom chip checked, nor change the filter.
    QTest::mouseClick(custom, Qt::LeftButton); // cancelled: nothing changes
    EXPECT_EQ(provider.filter(), ReportFilter::last7Days);
    EXPECT_FALSE(custom->isChecked());
    pickedDays = DayRange{QDate(2025, 2, 10), QDate(2025, 2, 12)};
    QTest::mouseClick(custom, Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(text(QStringLiteral("report_period")), "10/02/2025 a 12/02/2025");
    EXPECT_TRUE(custom->isChecked());
    // Both times the picker is offered 1 to 20 March, from the start of the month to today,
    // although the last seven days are on screen. The initial range therefore does not follow the
    // current filter.
    const std::tuple<QDate, QDate, QDate, QDate> bounds{QDate(2000, 1, 1), QDate(2030, 1, 1),
                                                        QDate(2025, 3, 1), QDate(2025, 3, 20)};
    EXPECT_EQ(pickerOpened, (QList{bounds, bounds}));
}

TEST_F(ReportsScreenTest, ACustomPeriodOnDaysWhoseMidnightIsSkippedCoversThoseDaysWhole)
{
    screen();
    // The first load is for this month and is recorded as well, which is why the checks below look
    // at the last recorded period.
    ASSERT_TRUE(settled());
    // São Paulo's clocks went from 00:00 to 01:00 on these days.
    const struct
    {
        DayRange days;
        const char *shown;
        QDateTime start;
        // The end is the first moment of the day after the last one chosen. On 4 November 2018 the
        // day starts at 01:00 and ends at 00:00 on the 5th. In the second row the skipped midnight
        // is that of 15 October, so the end moves to 01:00 while the label still names the 14th.
        QDateTime end;
    } rows[] = {
        {{QDate(2018, 11, 4), QDate(2018, 11, 4)},
         "04/11/2018 a 04/11/2018",
         QDateTime(QDate(2018, 11, 4), QTime(1, 0)),
         QDateTime(QDate(2018, 11, 5), QTime(0, 0))},
        {{QDate(2017, 10, 10), QDate(2017, 10, 14)},
         "10/10/2017 a 14/10/2017",
         QDateTime(QDate(2017, 10, 10), QTime(0, 0)),
         QDateTime(QDate(2017, 10, 15), QTime(1, 0))},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.shown);
        pickedDays = row.days;
        QTest::mouseClick(find<QPushButton>(QStringLiteral("report_filter_custom")),
                          Qt::LeftButton);
        ASSERT_TRUE(settled());
        EXPECT_EQ(text(QStringLiteral("report_period")), row.shown);
        EXPECT_EQ(provider.filter(), ReportFilter::custom);
        // Guards the calls to last() below, which need a list that is not empty.
        ASSERT_FALSE(sources.summarised.isEmpty());
        EXPECT_EQ(sources.summarised.last().start, row.start);
        EXPECT_EQ(sources.summarised.last().end, row.end);
    }
}

TEST_F(ReportsScreenTest, AClosingIsPrintedAgainOrSavedAndAMissingOneIsReported)
{
    // Both closings are listed, but only turno-1 is stored in the database. The click on removido
    // finds no session to print.
    sources.shownClosings = {{.id = QStringLiteral("turno-1"),
                              .operatorName = QStringLiteral("Caixa Antigo"),
                              .closedAt = at("2025-03-05T18:30:00.000"),
                              .initialAmount = 150},
                             {.id = QStringLiteral("removido"),
                              .operatorName = QStringLiteral("Ana"),
                              .closedAt = at("2025-03-04T18:00:00.000"),
                              .initialAmount = 100}};
    screen();
    ASSERT_TRUE(settled());
    const struct
    {
        const char *button;
        std::optional<ReceiptOutputChoice> choice;
        const char *message;
    } cases[] = {
        {"closing_output_turno-1", ReceiptOutputChoice{ReceiptOutputChoice::Action::print, 58},
         "Impressora indisponível. Comprovante salvo em: /docs/Fechamento_turno-1_58.pdf"},
        {"closing_output_turno-1", ReceiptOutputChoice{ReceiptOutputChoice::Action::pdf, 80},
         "Comprovante salvo em: /docs/Fechamento_turno-1_80.pdf"},
        {"closing_output_removido", ReceiptOutputChoice{ReceiptOutputChoice::Action::pdf, 80},
         "Não foi possível gerar o comprovante."},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.message);
        choice = row.choice;
        QTest::mouseClick(find<QPushButton>(QString::fromLatin1(row.button)), Qt::LeftButton);
        EXPECT_EQ(snackBar(screen()), QString::fromUtf8(row.message));
        // Without this the next round would find the old message at once and compare the wrong
        // text.
        qDeleteAll(screen().window()->findChildren<QWidget *>(QStringLiteral("snack_bar")));
    }
    // A closing receipt is offered without A4 each time, unlike the sold products report.
    EXPECT_EQ(askedForA4, (QList<bool>{false, false, false}));
}

TEST_F(ReportsScreenTest, TheSoldProductsDialogListsTheReportAndSendsItOut)
{
    // The first read fails, so the dialog has to be brought to its figures through the retry
    // button.
    sources.soldFailures = 1;
    sources.sold = SoldProductsReport({{.productId = QStringLiteral("cafe"),
                                        .code = QStringLiteral("CF-01"),
                                        .description = QStringLiteral("Café torrado"),
                                        .quantity = 1234.5,
                                        .cents = 123450},
                                       {.productId = QStringLiteral("pao"),
                                        .code = QStringLiteral(" "),
                                        .description = QStringLiteral("Pão francês"),
                                        .quantity = 0.125,
                                        .cents = 99}});
    screen();
    ASSERT_TRUE(settled());
    QTest::mouseClick(find<QPushButton>(QStringLiteral("show_sold_products")), Qt::LeftButton);
    // The dialog is looked up right after the click, so opening it must not block until it is
    // closed.
    auto *dialog = screen().findChild<QDialog *>(QStringLiteral("sold_products_dialog"));
    ASSERT_TRUE(dialog);
    auto *output = dialog->findChild<QPushButton *>(QStringLiteral("sold_products_output"));
    auto *retry = dialog->findChild<QPushButton *>(QStringLiteral("sold_products_retry"));
    // The first read failed: no output until a retry brings the report.
    ASSERT_TRUE(QTest::qWaitFor([&] { return retry->isVisible(); }, 5000));
    EXPECT_FALSE(output->isEnabled());
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return output->isEnabled(); }, 5000));
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("sold_products_table"));
    ASSERT_EQ(table->rowCount(), 2);
    // Reads one row as shown: code, description, quantity and value.
    const auto row = [&](int index) {
        QStringList cells;
        for (int column = 0; column < 4; ++column)
            cells.append(table->item(index, column)->text());
        return cells;
    };
    EXPECT_EQ(row(0), (QStringList{"CF-01", "Café torrado", "1.234,5", "1.234,50"}));
    // The blank code " " shows as a dash, and 99 cents as 0,99. Quantities keep up to three
    // decimals here and drop the zeros they do not need.
    EXPECT_EQ(row(1), (QStringList{"—", "Pão francês", "0,125", "0,99"}));
    // The sum is 1234.5 + 0.125 = 1234.625 items, and 123450 + 99 = 123549 cents.
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("sold_products_quantity"))->text(),
              "Total de itens vendidos: 1.234,625");
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("sold_products_total"))->text(),
              "Valor total: R$ 1.235,49");
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("sold_products_period"))->text(),
              "01/03/2025 a 31/03/2025");
    EXPECT_TRUE(fixtures::saveScreenshot(*dialog, QStringLiteral("sold_products_dialog.png")));

    choice = ReceiptOutputChoice{ReceiptOutputChoice::Action::pdf, 210};
    QTest::mouseClick(output, Qt::LeftButton);
    EXPECT_EQ(snackBar(*dialog), "Relatório salvo em: /docs/ProdutosVendidos.pdf");
    // The chosen width passes through unchanged, and the PDF action arrives as print = false.
    EXPECT_EQ(sources.outputs, (QList<std::pair<int, bool>>{{210, false}}));
    EXPECT_EQ(askedForA4, QList<bool>{true});
    EXPECT_TRUE(output->isEnabled());
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("sold_products_close")),
                      Qt::LeftButton);
    // Waits until the dialog is no longer a child of the screen; merely hiding it would not pass.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen().findChild<QDialog *>(); }, 5000));
}

TEST_F(ReportsScreenTest, ARefusedOutputIsReportedWithoutItsReason)
{
    screen();
    ASSERT_TRUE(settled());
    QTest::mouseClick(find<QPushButton>(QStringLiteral("show_sold_products")), Qt::LeftButton);
    auto *dialog = screen().findChild<QDialog *>(QStringLiteral("sold_products_dialog"));
    ASSERT_TRUE(dialog);
    auto *output = dialog->findChild<QPushButton *>(QStringLiteral("sold_products_output"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return output->isEnabled(); }, 5000));
    EXPECT_TRUE(dialog->findChildren<QLabel *>().size() > 0);
    // The role changes after the report has loaded, so the refusal comes from the output step and
    // not from the read.
    operatorSession.bindSalesperson();
    choice = ReceiptOutputChoice{ReceiptOutputChoice::Action::print, 80};
    QTest::mouseClick(output, Qt::LeftButton);
    EXPECT_EQ(snackBar(*dialog), "Não foi possível gerar o relatório. Tente novamente.");
    // The refusal must come before the output is called. The user sees the general message alone,
    // without the reason.
    EXPECT_TRUE(sources.outputs.isEmpty());
}

} // namespace
} // namespace pellacorda

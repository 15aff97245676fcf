/*
 * Runs the cash register screen on the fixture's provider and database and checks what its labels,
 * buttons and tables show. A test puts sessions, movements or summary figures in place, calls
 * show, then acts through clicks, the payment filter or the provider and reads the widgets again.
 * Rows stored before show are picked up by its first load; rows written to the database afterwards
 * need a provider reload. Widgets are found by object name, so those names and the Portuguese
 * texts are part of what is checked. The last test saves pictures of the screen and its dialogs
 * instead of comparing texts.
 */
#include "features/cash_register/ui/cash_register_screen.h"

#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "features/cash_register/ui/cash_dialog_parts.h"
#include "features/cash_register/ui/cash_movement_dialog.h"
#include "features/cash_register/ui/close_cash_dialog.h"
#include "features/cash_register/ui/closed_cash_history.h"
#include "features/cash_register/ui/movement_list.h"
#include "features/cash_register/ui/open_cash_dialog.h"
#include "features/cash_register/ui/payment_categories_dialog.h"
#include "support/cash_register_provider_fixture.h"
#include "support/dialog_outcome.h"
#include "support/screenshots.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace pellacorda {
namespace {

using namespace fixtures;

// Holds one screen on top of the fixture's provider and database, with helpers that act on it or
// read it by object name. All of them except storeClosing need show to have run first, because
// they search below the screen.
struct ScreenWorld : CashRegisterProviderFixture
{
    // The theme belongs to the whole application, so each world starts by setting the light one,
    // whatever ran before. A test that wants another theme has to apply it after constructing the
    // world.
    ScreenWorld() { ApplicationTheme::apply(AppTheme::lightTheme()); }

    // Builds the screen as the shell does and lets its first load run.
    CashRegisterScreen &show(QSize size = {1366, 768})
    {
        // A second call replaces the screen, which leaves references and widget pointers taken
        // from the earlier one dangling.
        screen = std::make_unique<CashRegisterScreen>(provider);
        screen->resize(size);
        screen->show();
        settle();
        return *screen;
    }
    // Looks for QAbstractButton so that push buttons and tool buttons both match, and settles
    // after the click so the caller can read the result straight away.
    void press(const QString &button)
    {
        QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton);
        settle();
    }
    // Searches the screen's whole widget tree for an object of type T with that name. A missing
    // name is recorded as a test failure but does not stop the test, and null is returned, so
    // callers that chain a call onto the result depend on the name existing.
    template <typename T = QWidget> T *find(const QString &name)
    {
        auto *widget = screen->findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QString textOf(const QString &name) { return find<QLabel>(name)->text(); }
    // isVisible is true only when the parents are visible too, so this depends on show having been
    // called on the screen.
    bool shows(const QString &name) { return find(name)->isVisible(); }
    // Label names such as summary_value repeat in every card, so the card is found first by its
    // title and the label is then searched inside it alone.
    QString card(const QString &title, const char *part)
    {
        return find(QStringLiteral("cash_summary_") + title)
            ->findChild<QLabel *>(QLatin1String(part))
            ->text();
    }
    // The list view must have the MovementListModel set directly: with a proxy in between, the
    // cast would give null.
    MovementListModel &movements()
    {
        return *qobject_cast<MovementListModel *>(
            find<QListView>(QStringLiteral("cash_movement_list"))->model());
    }
    // Collects the detail text of each tile in row order, so an index into the result is also the
    // row on the list.
    QStringList details()
    {
        QStringList lines;
        for (int row = 0; row < movements().rowCount(); ++row)
            lines << movements().tile(row).detail;
        return lines;
    }
    void filterBy(const QString &label)
    {
        auto *filter = find<QComboBox>(QStringLiteral("cash_payment_filter"));
        const int index = filter->findText(label);
        filter->setCurrentIndex(index);
        // Setting the index from code does not emit activated, which Qt keeps for a choice made by
        // the user. It is emitted by hand so the screen reacts as it would to a click.
        Q_EMIT filter->activated(index);
    }
    // A closed session in the file, closed on `day` at 18:00 with the count given.
    void storeClosing(const QString &id,
                      const QString &day,
                      std::optional<double> counted,
                      double initial = 125.05)
    {
        CashSessionFields fields =
            cashSession(id, CashSessionStatus::closed, at(qPrintable(day + "T08:00:00.000")),
                        at(qPrintable(day + "T18:00:00.000")), initial)
                .fields();
        // The count is set on a copy of the fields and the session is rebuilt from them. Passing
        // nullopt stores a closing whose cash was never counted, which differs from a count of
        // zero.
        fields.declaredCash = counted;
        storeSession(database.service(), CashSession(fields));
    }

    // Declared in the derived struct, so it is destroyed before the provider and database of the
    // base, which the screen works on.
    std::unique_ptr<CashRegisterScreen> screen;
};

// With an empty database the status, the last closing and the history each show their own empty
// state, and only the opening button is offered.
TEST(CashRegisterScreenTest, WithoutASessionOffersTheOpeningAndAnEmptyHistory)
{
    ScreenWorld w;
    w.show();
    EXPECT_EQ(w.textOf(QStringLiteral("cash_status_title")), QStringLiteral("Caixa Fechado"));
    EXPECT_EQ(w.textOf(QStringLiteral("cash_status_line")),
              QStringLiteral("Nenhum turno ativo no momento"));
    EXPECT_TRUE(w.shows(QStringLiteral("open_cash_button")));
    EXPECT_FALSE(w.shows(QStringLiteral("close_cash_button")));
    EXPECT_EQ(w.textOf(QStringLiteral("no_closing_text")),
              QStringLiteral("Nenhum fechamento registrado."));
    EXPECT_TRUE(w.shows(QStringLiteral("no_history_text")));
    EXPECT_FALSE(w.shows(QStringLiteral("history_page_text")));

    w.press(QStringLiteral("open_cash_button"));
    // The click has already returned while the dialog exists, so opening it does not block the
    // caller. It is found because it is a descendant of the screen.
    EXPECT_NE(w.screen->findChild<OpenCashDialog *>(), nullptr);
}

// A failed load must not look like a closed register: the error takes the place of the opening
// button, since a session may already be stored.
TEST(CashRegisterScreenTest, AFailedLoadShowsItsErrorAndOffersNoOpening)
{
    ScreenWorld w;
    storeSession(w.database.service(), cashSession(QStringLiteral("s1")));
    // Written straight to the table because cashMovement takes a PaymentMethod value and could not
    // carry the text "cheque".
    insertRow(w.database.service(), "cash_movement",
              {{"id", "m1"},
               {"session_id", "s1"},
               {"type", "sale"},
               {"amount", 10.0},
               {"payment_method", "cheque"},
               {"created_at", "2026-03-05T09:00:00.000"}});
    w.show();
    // Only the fixed start of the message is compared; what follows it is left open.
    EXPECT_TRUE(w.textOf(QStringLiteral("cash_error"))
                    .startsWith(QStringLiteral("Erro ao carregar sessão de caixa: ")));
    EXPECT_TRUE(w.shows(QStringLiteral("cash_error")));
    EXPECT_FALSE(w.shows(QStringLiteral("open_cash_button")));
}

// Stores one session with ten movements and a separate sales summary, so that each figure can be
// traced to its source: the drawer to the movements, the sales and payment cards to the summary.
TEST(CashRegisterScreenTest, TheOpenSessionShowsItsCardsAndMovements)
{
    ScreenWorld w;
    // The amounts by key add up to 245.50, not to netTotal, so the payment card's total is shown
    // to come from the keys. The average ticket is 250 / 4 = 62.50.
    w.summaries.summary = {
        .salesCount = 4,
        .netTotal = 250,
        .amountByPaymentKey = {{"cash", 100},
                               {"pix", 50},
                               {"creditCard", 0},
                               {"debitCard", 40},
                               {"app:iFood", 30},
                               {"other", 25.5}},
        .discountTotal = 5,
    };
    storeSession(w.database.service(),
                 cashSession(QStringLiteral("s1"), CashSessionStatus::open,
                             at("2026-03-05T08:05:00.000"), std::nullopt, 50));
    // Fixes the session and the cash method and returns the fields rather than a movement, so a
    // test can still add a reason, category or reference before storing it.
    const auto movement = [](const char *id, CashMovementType type, double amount,
                             const char *time) {
        return cashMovement(QString::fromLatin1(id), QStringLiteral("s1"), type, amount,
                            PaymentMethod::cash, at(time))
            .fields();
    };
    // Gives a receipt number to sale-42 alone. The other sales have no such row and are labelled
    // differently, as #007 against #000042.
    insertRow(w.database.service(), "sale_receipt_number",
              {{"number", 42}, {"sale_id", "sale-42"}});
    // Seven sales of 10, one a minute from 09:01 to 09:07. Each gets its own id, replacing the
    // placeholder passed to the lambda, and only the first refers to sale-42.
    for (int sale = 1; sale <= 7; ++sale) {
        CashMovementFields fields =
            movement("sale", CashMovementType::sale, 10, "2026-03-05T09:00:00.000");
        fields.id = QStringLiteral("sale-m%1").arg(sale);
        fields.referenceId =
            sale == 1 ? QStringLiteral("sale-42") : QStringLiteral("sale-%1").arg(sale);
        fields.createdAt = at(qPrintable(QStringLiteral("2026-03-05T09:0%1:00.000").arg(sale)));
        storeMovement(w.database.service(), CashMovement(fields));
    }
    // No referenceId is set, so the expected text has a dash where the sale number would be.
    CashMovementFields reversal =
        movement("rev-1", CashMovementType::saleCancellation, 10, "2026-03-05T10:00:00.000");
    reversal.reason = QStringLiteral("Cliente desistiu");
    storeMovement(w.database.service(), CashMovement(reversal));
    CashMovementFields bleed =
        movement("bleed-1", CashMovementType::bleed, 30, "2026-03-05T10:30:00.000");
    bleed.categoryName = QStringLiteral("Fornecedor");
    bleed.reason = QStringLiteral("Gelo");
    storeMovement(w.database.service(), CashMovement(bleed));
    storeMovement(w.database.service(), CashMovement(movement("supply-1", CashMovementType::supply,
                                                              25, "2026-03-05T10:40:00.000")));
    w.show();

    EXPECT_EQ(w.textOf(QStringLiteral("cash_status_title")), QStringLiteral("Caixa Aberto"));
    EXPECT_EQ(w.textOf(QStringLiteral("cash_status_line")),
              QStringLiteral("Operador: Caixa Antigo • Aberto em: 08:05"));
    // 50 + 70 + 25 - 30 - 10.
    EXPECT_EQ(w.card(QStringLiteral("Saldo em Gaveta (Dinheiro)"), "summary_value"),
              QStringLiteral("R$ 105,00"));
    EXPECT_EQ(w.card(QStringLiteral("Vendas Totais"), "summary_subtitle"),
              QStringLiteral("Ticket Médio: R$ 62,50\nDescontos: R$ 5,00\nVendas válidas: 4"));
    // The total includes the 25.50 under "other", although the subtitle expected below has no line
    // for it. A fixed method with zero, such as the credit card, still gets its line.
    EXPECT_EQ(w.card(QStringLiteral("Formas de pagamento"), "summary_value"),
              QStringLiteral("R$ 245,50"));
    EXPECT_EQ(w.card(QStringLiteral("Formas de pagamento"), "summary_subtitle"),
              QStringLiteral("Dinheiro: R$ 100,00\nPix: R$ 50,00\nCartão de Crédito: R$ 0,00\n"
                             "Cartão de Débito: R$ 40,00\nApp — iFood: R$ 30,00"));
    // Supply minus bleed, 25 - 30 = -5. Sales and the cancellation do not count here.
    EXPECT_EQ(w.card(QStringLiteral("Entradas & Saídas (Extras)"), "summary_value"),
              QStringLiteral("R$ -5,00"));
    EXPECT_EQ(w.card(QStringLiteral("Entradas & Saídas (Extras)"), "summary_subtitle"),
              QStringLiteral("+ Sup: R$ 25,00 | - Sang: R$ 30,00"));

    EXPECT_EQ(w.textOf(QStringLiteral("cash_movement_count")), QStringLiteral("10 registro(s)"));
    // Newest first: the supply of 10:40, the bleed of 10:30, the reversal of 10:00, then the sales
    // from 09:07 down to 09:01.
    const QStringList all = w.details();
    EXPECT_EQ(all.first(), QStringLiteral("Sem observação • Pagamento: Dinheiro"));
    EXPECT_EQ(all[1], QStringLiteral("Fornecedor • Gelo • Pagamento: Dinheiro"));
    EXPECT_EQ(all[2],
              QStringLiteral("Venda - • Pagamento: Dinheiro • Autorizado por: Não informado "
                             "(registro anterior) • Motivo: Cliente desistiu"));
    EXPECT_EQ(all[3], QStringLiteral("Venda #007 • Pagamento: Dinheiro"));
    EXPECT_EQ(all.last(), QStringLiteral("Venda #000042 • Pagamento: Dinheiro"));
    EXPECT_EQ(w.movements().tile(1).amount, QStringLiteral("- R$ 30,00"));
    EXPECT_EQ(w.movements().tile(1).time, QStringLiteral("05/03 às 10:30"));

    // Any filter hides what is no sale, cash too; a sale keeps its number.
    w.filterBy(QStringLiteral("Dinheiro"));
    // The eight are the seven sales and the reversal, which counts as belonging to a sale. The
    // reversal is the newest of them, so sale 7 is at index 1.
    EXPECT_EQ(w.textOf(QStringLiteral("cash_movement_count")), QStringLiteral("8 registro(s)"));
    EXPECT_EQ(w.details()[1], QStringLiteral("Venda #007 • Pagamento: Dinheiro"));
    w.filterBy(QStringLiteral("Voucher"));
    EXPECT_EQ(w.textOf(QStringLiteral("cash_movement_count")), QStringLiteral("0 registro(s)"));
    EXPECT_TRUE(w.shows(QStringLiteral("cash_movements_empty")));
}

// When the summary cannot be read, its figures must say so instead of showing zero, which would
// pass for a day without sales.
TEST(CashRegisterScreenTest, AnUnreadableSummaryLeavesItsFiguresUnavailable)
{
    ScreenWorld w;
    w.summaries.fails = true;
    w.open(0);
    w.show();
    EXPECT_EQ(w.card(QStringLiteral("Vendas Totais"), "summary_value"),
              QStringLiteral("Indisponível"));
    EXPECT_EQ(w.card(QStringLiteral("Vendas Totais"), "summary_subtitle"),
              QStringLiteral("Ticket Médio: Indisponível\nDescontos: Indisponível\nVendas válidas: "
                             "Indisponível"));
    EXPECT_EQ(w.card(QStringLiteral("Formas de pagamento"), "summary_subtitle"),
              QStringLiteral("Dinheiro: Indisponível\nPix: Indisponível\nCartão de Crédito: "
                             "Indisponível\nCartão de Débito: Indisponível"));
    EXPECT_EQ(
        w.textOf(QStringLiteral("cash_summary_error")),
        QStringLiteral("Não foi possível consultar o resumo de vendas. Dados indisponíveis."));
    // The drawer does not depend on the summary; a float of 0 leaves no movement.
    EXPECT_EQ(w.card(QStringLiteral("Saldo em Gaveta (Dinheiro)"), "summary_value"),
              QStringLiteral("R$ 0,00"));
    EXPECT_EQ(w.textOf(QStringLiteral("cash_movement_count")), QStringLiteral("0 registro(s)"));
    EXPECT_TRUE(w.shows(QStringLiteral("cash_movements_empty")));
}

// Starts a supply that takes a while and checks the buttons during it, then checks that they come
// back.
TEST(CashRegisterScreenTest, EveryActionWaitsWhileTheServiceIsBusy)
{
    ScreenWorld w;
    w.open(100);
    w.show();
    EXPECT_TRUE(w.shows(QStringLiteral("manage_payment_categories")));
    // Must be set before the supply starts: the delay keeps the operation running long enough for
    // the checks below to find the provider loading.
    w.slowMovementPrinter.delay = std::chrono::milliseconds(200);
    // Started without waiting for it. Awaiting it here would finish the operation before the
    // buttons were looked at.
    runDetached(w.provider.addSupply(QStringLiteral("Troco"), 10));
    for (const char *name :
         {"manage_payment_categories", "supply_button", "bleed_button", "close_cash_button"})
        EXPECT_FALSE(w.find(QLatin1String(name))->isEnabled()) << name;
    // Runs the event loop until the provider is idle. The assertion is fatal because the rest
    // needs the supply to be finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.provider.isLoading(); }));
    EXPECT_TRUE(w.find(QStringLiteral("close_cash_button"))->isEnabled());

    // The operator is changed first and the session loaded again afterwards, so the visibility
    // read next reflects the new operator.
    w.operators.bindSalesperson();
    awaitTask(w.provider.loadActiveSession());
    EXPECT_FALSE(w.shows(QStringLiteral("manage_payment_categories")));
}

// Covers a count below, above and equal to the expected cash, and none at all, first in the table
// and then in the panel for the selected closing.
TEST(ClosedCashHistoryTest, ShowsEachClosingsStatusAndDifference)
{
    ScreenWorld w;
    struct Row
    {
        const char *id;
        std::optional<double> counted;
        QString status;
        QString counted_;
        QString difference;
    };
    // Expected 125,05 in each: the float alone.
    const Row rows[] = {
        {"short", 120.0, "Fechado • Quebra", "R$ 120,00", "R$ -5,05"},
        {"over", 130.0, "Fechado • Sobra", "R$ 130,00", "R$ 4,95"},
        {"even", 125.05, "Fechado • Conferido", "R$ 125,05", "R$ 0,00"},
        {"uncounted", std::nullopt, "Fechado • Contagem não informada", "Não informado",
         "Não informado"},
    };
    // Each row closes one day after the previous, which fixes the order: "short" on the 1st is the
    // oldest and "uncounted" on the 4th the newest.
    int day = 1;
    for (const Row &row : rows)
        w.storeClosing(QLatin1String(row.id), QStringLiteral("2026-03-0%1").arg(day++),
                       row.counted);
    w.show();
    auto *table = w.find<QTableWidget>(QStringLiteral("closed_history_table"));
    ASSERT_EQ(table->rowCount(), 4);
    for (int index = 0; index < 4; ++index) {
        const Row &row = rows[3 - index]; // newest closing first
        SCOPED_TRACE(row.id);
        EXPECT_EQ(table->item(index, 2)->text(), row.status);
        EXPECT_EQ(table->item(index, 3)->text(), QStringLiteral("R$ 30,10"));
        EXPECT_EQ(table->item(index, 4)->text(), QStringLiteral("R$ 125,05"));
        EXPECT_EQ(table->item(index, 5)->text(), row.counted_);
        EXPECT_EQ(table->item(index, 6)->text(), row.difference);
    }
    // Nothing has been clicked yet, so the panel shows the newest closing.
    EXPECT_EQ(w.textOf(QStringLiteral("closing_status_text")),
              QStringLiteral("Fechado • Contagem não informada"));

    // Set after the table was filled, so only the summary read for the next selection fails. The
    // drawer figures stay available because they come from the session.
    w.summaries.fails = true;
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
    // table itself. Row 3 is the oldest closing, "short".
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(3, 0)).center());
    w.settle();
    EXPECT_EQ(w.textOf(QStringLiteral("closing_status_text")), QStringLiteral("Fechado • Quebra"));
    EXPECT_EQ(w.textOf(QStringLiteral("closing_metrics_text")),
              QStringLiteral("Vendas: Indisponível • Quantidade: Indisponível\n"
                             "Ticket médio: Indisponível • Descontos: Indisponível\n"
                             "Esperado em gaveta: R$ 125,05\n"
                             "Dinheiro contado: R$ 120,00 • Diferença: R$ -5,05"));
    EXPECT_TRUE(table->item(3, 0)->isSelected());
}

// Twenty-five closings make pages of 10, 10 and 5, which covers a first, a middle and a last page.
TEST(ClosedCashHistoryTest, PagesTwentyFiveClosingsTenAtATime)
{
    ScreenWorld w;
    for (int closing = 1; closing <= 25; ++closing) {
        // Padding to two digits keeps the dates valid: closing 5 becomes c05 on 2026-02-05.
        w.storeClosing(QStringLiteral("c%1").arg(closing, 2, 10, QLatin1Char('0')),
                       QStringLiteral("2026-02-%1").arg(closing, 2, 10, QLatin1Char('0')), 100);
    }
    w.show();
    auto *table = w.find<QTableWidget>(QStringLiteral("closed_history_table"));
    EXPECT_EQ(w.textOf(QStringLiteral("history_page_text")),
              QStringLiteral("Página 1 de 3 • 10 por página"));
    EXPECT_FALSE(w.find(QStringLiteral("history_previous_page"))->isEnabled());

    w.press(QStringLiteral("history_next_page"));
    EXPECT_EQ(w.textOf(QStringLiteral("history_page_text")),
              QStringLiteral("Página 2 de 3 • 10 por página"));
    EXPECT_TRUE(w.find(QStringLiteral("history_previous_page"))->isEnabled());
    EXPECT_TRUE(w.find(QStringLiteral("history_next_page"))->isEnabled());
    // Page 1 holds the 25th down to the 16th, so page 2 starts with the 15th.
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("15/02/2026 18:00"));

    w.press(QStringLiteral("history_next_page"));
    EXPECT_EQ(table->rowCount(), 5);
    EXPECT_FALSE(w.find(QStringLiteral("history_next_page"))->isEnabled());
}

// A date filter without results has its own message, different from the one for a register that
// has never been closed, and clearing it brings the closing back.
TEST(ClosedCashHistoryTest, ADayWithoutClosingsSaysSoAndCanBeCleared)
{
    ScreenWorld w;
    w.storeClosing(QStringLiteral("c1"), QStringLiteral("2026-03-05"), 100);
    w.show();
    auto *history = w.screen->findChild<ClosedCashHistory *>();
    // With no filter set, the picker starts on the day of the only closing.
    EXPECT_EQ(history->pickerStartDate(), QDate(2026, 3, 5));
    // Sets the date through the provider rather than the picker, so this also checks that the
    // filter button follows the provider.
    awaitTask(w.provider.setClosingDate(QDate(2026, 3, 6)));
    EXPECT_EQ(w.find<QPushButton>(QStringLiteral("closing_date_filter"))->text(),
              QStringLiteral("06/03/2026"));
    EXPECT_EQ(w.textOf(QStringLiteral("no_closing_text")),
              QStringLiteral("Nenhum fechamento encontrado nesta data."));
    EXPECT_FALSE(w.shows(QStringLiteral("history_page_text")));
    w.press(QStringLiteral("clear_closing_date"));
    EXPECT_EQ(w.find<QPushButton>(QStringLiteral("closing_date_filter"))->text(),
              QStringLiteral("Filtrar por data"));
    EXPECT_TRUE(w.shows(QStringLiteral("closing_status_text")));
}

TEST(ClosedCashHistoryTest, TheDetailsListEveryMovementOfTheClosing)
{
    ScreenWorld w;
    CashSessionFields fields =
        cashSession(QStringLiteral("c1"), CashSessionStatus::closed, at("2026-03-05T08:00:00.000"),
                    at("2026-03-05T18:00:00.000"), 100)
            .fields();
    fields.declaredCash = 100;
    fields.closingNotes = QStringLiteral("Conferido pelo gerente");
    // Method, time and reason are left to the helper's defaults, which is where the "09:00 •
    // Dinheiro" and "Sem observação" expected below come from.
    fields.movements = {cashMovement(QStringLiteral("m1"), QStringLiteral("c1"),
                                     CashMovementType::saleCancellation, 5)};
    storeSession(w.database.service(), CashSession(fields));
    w.show();
    w.press(QStringLiteral("closing_details_button"));
    auto *dialog = w.screen->findChild<QDialog *>(QStringLiteral("closing_details_dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Detalhes do turno • Caixa Antigo"));
    // Gathers the text of every label in the dialog, so the checks depend neither on label names
    // nor on their order.
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Conferido pelo gerente")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Cancelamento de Venda • R$ 5,00")));
    EXPECT_TRUE(texts.contains(QStringLiteral("05/03/2026 09:00 • Dinheiro\nSem observação")));
    EXPECT_EQ(dialog->findChild<QWidget *>(QStringLiteral("closing_details_content"))->size(),
              QSize(700, 500));
}

// Pictures for a person to look at (kept only when asked for), in both themes and at the two
// common counter resolutions.
TEST(CashRegisterScreenshotTest, ScreensAndDialogs)
{
    // Four passes, each with a fresh world. The suffix, such as dark_1366.png, keeps their files
    // apart.
    for (const bool dark : {false, true}) {
        for (const QSize size : {QSize(1366, 768), QSize(1024, 768)}) {
            const QString suffix =
                QStringLiteral("%1_%2.png").arg(dark ? "dark" : "light").arg(size.width());
            ScreenWorld w;
            // Has to follow the world's construction, which sets the light theme, and precede
            // show, so the screen is built in the theme being pictured.
            ApplicationTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
            // Twelve closings spill over onto a second page. Every third is counted at 120.00,
            // 5.05 short of the expected 125.05, so the table shows both kinds of status.
            for (int closing = 1; closing <= 12; ++closing)
                w.storeClosing(QStringLiteral("c%1").arg(closing),
                               QStringLiteral("2026-02-%1").arg(closing, 2, 10, QLatin1Char('0')),
                               closing % 3 == 0 ? std::optional(120.0) : std::optional(125.05));
            // The room the home shell leaves the tab: its collapsed sidebar and its top bar.
            CashRegisterScreen &screen = w.show(size - QSize(80, 64));
            EXPECT_TRUE(saveScreenshot(screen, QStringLiteral("cash_closed_") + suffix));

            w.press(QStringLiteral("closing_details_button"));
            // Found by type alone, so no other dialog may be open under the screen. If none is
            // found, the picture is skipped without a failure.
            if (auto *details = screen.findChild<QDialog *>()) {
                EXPECT_TRUE(saveScreenshot(*details, QStringLiteral("cash_details_") + suffix));
                details->accept();
            }
            w.settle();

            w.open(150);
            // Every fifth movement is a bleed, giving 6 bleeds and 24 sales from 12.50 to 41.50.
            // The methods rotate by index % 7, which needs at least seven entries in
            // allPaymentMethods.
            for (int index = 0; index < 30; ++index) {
                storeMovement(
                    w.database.service(),
                    cashMovement(QStringLiteral("m%1").arg(index, 2, 10, QLatin1Char('0')),
                                 w.provider.activeSession()->id(),
                                 index % 5 == 0 ? CashMovementType::bleed : CashMovementType::sale,
                                 12.5 + index, allPaymentMethods[index % 7],
                                 at(qPrintable(QStringLiteral("2026-03-05T09:%1:00.000")
                                                   .arg(index, 2, 10, QLatin1Char('0'))))));
            }
            // The movements went straight into the database, so the provider has to load the
            // session again before the screen can list them.
            awaitTask(w.provider.loadActiveSession());
            w.settle();
            EXPECT_TRUE(saveScreenshot(screen, QStringLiteral("cash_open_") + suffix));

            // Started without waiting for its result, which comes only once the dialog is closed
            // further down.
            startDialog(CashMovementDialog::show(w.provider, CashMovementType::bleed, &screen));
            w.settle();
            if (auto *bleed = screen.findChild<CashMovementDialog *>()) {
                EXPECT_TRUE(saveScreenshot(*bleed, QStringLiteral("cash_bleed_") + suffix));
                bleed->done(closedByItsButton);
            }
            w.settle();

            // Dereferences the active session, so it relies on the session opened above still
            // being open.
            startDialog(CloseCashDialog::show(w.provider, *w.provider.activeSession(), &screen));
            if (auto *close = screen.findChild<CloseCashDialog *>()) {
                auto *counted =
                    close->findChild<QLineEdit *>(QStringLiteral("declared_cash_input"));
                counted->clear();
                // Sent as key presses rather than with setText, so the field handles the digits as
                // typed input. It is cleared first so they do not join an existing value.
                QTest::keyClicks(counted, "15000");
                // Both resolutions are 768 high, which leaves the screen 768 - 64 = 704; a dialog
                // of up to 680 fits within that.
                EXPECT_LE(close->height(), 680);
                EXPECT_TRUE(saveScreenshot(*close, QStringLiteral("cash_close_") + suffix));
                close->done(closedByItsButton);
            }
            w.settle();

            startDialog(PaymentCategoriesDialog::show(w.provider, &screen));
            w.settle();
            if (auto *categories = screen.findChild<PaymentCategoriesDialog *>()) {
                categories->startCreating();
                // Return is pressed with nothing typed by the test, so the picture shows the form
                // after that attempt.
                QTest::keyClick(categories->findChild<QLineEdit *>(), Qt::Key_Return);
                w.settle();
                EXPECT_TRUE(
                    saveScreenshot(*categories, QStringLiteral("cash_categories_") + suffix));
                categories->accept();
            }
            w.settle();
        }
    }
    // The last pass leaves the dark theme on the whole application, so the light one is put back
    // for whatever runs next.
    ApplicationTheme::apply(AppTheme::lightTheme());
}

} // namespace
} // namespace pellacorda

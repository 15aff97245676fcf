/*
 * Drives the sales history screen with simulated mouse and keyboard input, then checks what the
 * table, the dialogs, the stores and the written files hold. HistoryScreenWorld joins the stores
 * of its base fixture to a screen it creates, with SelfConsent standing in for the administrator's
 * dialog and a lambda for the choice of receipt output. A typical test saves sales, calls show(),
 * presses a row action to open the details, and reads labels or the snack bar once settle() has
 * run. The provider belongs to the world and not to the screen, so filters and searches outlive a
 * deleted screen. The two screenshot tests build a fresh world for each theme and size.
 */
#include "features/pdv/ui/sales_history_screen.h"

#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/utils/detached_task.h"
#include "core/widgets/elided_label.h"
#include "features/auth/application/administrator_consent_prompt.h"
#include "features/pdv/application/sales_history_provider.h"
#include "features/pdv/ui/sale_details_dialog.h"
#include "features/pdv/ui/sales_history_table.h"
#include "support/await_task.h"
#include "support/dialog_outcome.h"
#include "support/pdf_inspection.h"
#include "support/sales_history_fixture.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::historySale;
using fixtures::localTime;
using fixtures::salePaymentOf;
using fixtures::saveScreenshot;
using fixtures::settle;

// Credit in 3 instalments and Pix for a customer, with an authorised discount, a surcharge and a
// line sold by weight.
SaleFields splitCreditSale(const QString &id, TimePoint createdAt, TimePoint discountAt)
{
    // The amounts must agree with each other: the lines give 2 x 25 + 0.125 x 400 = 100, less the
    // discount of 5 and plus the surcharge of 3 makes 98, which is what the payments of 60 and 38
    // add up to. Change one of them and the expected texts of the details test change too.
    SaleFields fields =
        historySale(id, createdAt,
                    {salePaymentOf(id + QStringLiteral("p1"), PaymentMethod::creditCard, 60, 3),
                     salePaymentOf(id + QStringLiteral("p2"), PaymentMethod::pix, 38)},
                    100);
    // These lines replace whatever historySale put in the sale, so the item count shown in the
    // details comes from here.
    fields.items = {fixtures::saleLine(id, id + QStringLiteral("i1"), QStringLiteral("arroz"),
                                       QStringLiteral("Arroz 5kg"), 2, 25),
                    fixtures::saleLine(id, id + QStringLiteral("i2"), QStringLiteral("pao"),
                                       QStringLiteral("Pão francês"), 0.125, 400)};
    fields.discountValue = 5;
    fields.surchargeValue = 3;
    fields.paidAmount = 98;
    fields.customerName = QStringLiteral("Maria Clara");
    fields.customerDocument = QStringLiteral("123.456.789-09");
    fields.customerPhone = QStringLiteral("(11) 98765-4321");
    fields.discountAuthorizedBy = QStringLiteral("adm-1");
    fields.discountAuthorizedByName = QStringLiteral("Ana Gerente");
    // Taken as a parameter apart from the sale's own time, so a caller can date the authorisation
    // independently of the creation.
    fields.discountAuthorizedAt = discountAt;
    return fields;
}

// An administrator consenting to himself, or nobody when the test says so.
class SelfConsent : public AdministratorConsentPrompt
{
public:
    // Only a reference is kept, so the session has to outlive this prompt.
    explicit SelfConsent(OperatorSessionProvider &session) : m_session(session) {}

    // Ignores the parent widget and the last flag, and opens no dialog. With a reason set, the
    // answer is what the session itself makes of the action, the operation and that reason, so the
    // session's own checks still apply.
    QCoro::Task<std::optional<OperationAuthorization>>
    requestConsent(QWidget *, AuthorizationAction action, QString operationId, bool) override
    {
        // Counted before the reason is looked at, so a refused request counts as well. Tests rely
        // on this to tell "asked and refused" from "not asked".
        ++asked;
        if (!reason)
            co_return std::nullopt;
        co_return m_session.validateAuthorization(action, operationId, std::nullopt, reason);
    }

    // An empty optional makes the prompt answer without consent; a text is passed on as the reason
    // for the operation.
    std::optional<QString> reason = QStringLiteral("Cliente desistiu");
    int asked = 0;

private:
    OperatorSessionProvider &m_session;
};

// The history's screen over the real stores, with the helpers that find and press its controls.
class HistoryScreenWorld : public fixtures::SalesHistoryFixture
{
public:
    // Sets the light theme at construction, so a test that wants the dark one must apply it after
    // building the world.
    HistoryScreenWorld() { ApplicationTheme::apply(AppTheme::lightTheme()); }
    // The destructor's body runs before the members and the base are destroyed, so the screen goes
    // while the provider, the prompt and the lambda's target still exist. If a test has already
    // deleted the screen, the QPointer is null and nothing happens.
    ~HistoryScreenWorld() { delete screen; }

    // The lambda captures this world, which therefore has to outlive any screen built from the
    // context. It notes whether A4 was offered and answers at once with the prepared choice, so no
    // output dialog has to be operated.
    SalesHistoryContext context()
    {
        return {history, consent, [this](QWidget *, bool allowA4) {
                    offeredA4 = allowA4;
                    return choice;
                }};
    }

    // Overwrites the pointer without deleting an earlier screen. A test that needs a second screen
    // deletes the first one itself before calling this again.
    SalesHistoryScreen &show(QSize size = QSize(1286, 704))
    {
        screen = new SalesHistoryScreen(context());
        screen->resize(size);
        screen->show();
        settle();
        return *screen;
    }

    // Searches all descendants by object name. Given a default QString() it does not filter by
    // name and returns the first descendant of type T, which is how the tests reach the stacked
    // widget. A missing widget is recorded as a non-fatal failure, since a function that returns a
    // value cannot use ASSERT, and null goes back to the caller.
    template <typename T = QWidget> T *find(QWidget *in, const QString &name)
    {
        auto *widget = in->findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    void press(QWidget *in, const QString &name)
    {
        // A real mouse click, unlike click(), goes through event delivery, so a disabled or
        // covered button does not react as if it had been pressed.
        QTest::mouseClick(find<QAbstractButton>(in, name), Qt::LeftButton);
        settle();
    }

    // Looks the sale up by its row key instead of assuming a position, so tests do not depend on
    // the sort order. Gives -1 when the sale is not in the table, for instance when a filter hides
    // it.
    int rowOf(const QString &saleId)
    {
        SalesHistoryTableModel &model = *screen->model();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row, 0).data(SalesHistoryTableModel::keyRole) ==
                QStringLiteral("sale_row_") + saleId)
                return row;
        }
        return -1;
    }
    QModelIndex actionsOf(const QString &saleId)
    {
        // Looked up anew on each call, because a plain QModelIndex must not be kept across changes
        // of the model.
        return screen->model()->index(rowOf(saleId), SalesHistoryTableModel::actionsColumn);
    }
    // Whether the row shows the action, and whether it is enabled.
    std::optional<bool> action(const QString &key, const QString &saleId)
    {
        const QModelIndex cell = actionsOf(saleId);
        const QStringList keys = cell.data(SalesHistoryTableModel::actionKeysRole).toStringList();
        // The keys and the enabled flags are parallel lists, so the position found in the first
        // also serves the second. An absent key gives nullopt, which keeps "not shown" apart from
        // "shown but disabled" (false).
        const qsizetype position = keys.indexOf(key);
        if (position < 0)
            return std::nullopt;
        return cell.data(SalesHistoryTableModel::actionEnabledRole).toList()[position].toBool();
    }
    // Row actions are areas inside one table cell and not buttons that find() could reach. The key
    // gives the action's position, the delegate turns position and cell into a rectangle, and the
    // click goes to its centre.
    void pressAction(const QString &key, const QString &saleId)
    {
        const QModelIndex cell = actionsOf(saleId);
        const int position =
            int(cell.data(SalesHistoryTableModel::actionKeysRole).toStringList().indexOf(key));
        // A failed ASSERT leaves only this helper; the calling test carries on, so callers check
        // for the dialog themselves.
        ASSERT_GE(position, 0) << key.toStdString();
        QTableView *table = screen->table();
        // visualRect() is relative to the viewport, so the cell has to be scrolled into view
        // before its rectangle is taken, or the click could land outside the visible area.
        table->scrollTo(cell);
        const QRect button = SaleRowDelegate::actionRect(table->visualRect(cell), position);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, button.center());
        settle();
    }
    SaleDetailsDialog *details() { return screen->findChild<SaleDetailsDialog *>(); }
    QStringList labelTexts(QWidget *in)
    {
        QStringList texts;
        for (const QLabel *label : in->findChildren<QLabel *>()) {
            // isVisibleTo() asks whether the label would show if the container did, so labels
            // hidden on purpose are left out even when the container itself is not on screen.
            if (label->isVisibleTo(in) && !label->text().isEmpty())
                texts.append(label->text());
        }
        return texts;
    }
    // Searches the widget's own window. A dialog is a window of its own, so passing the dialog
    // reads its message and passing the screen starts from the window of the history. No snack bar
    // gives an empty string.
    static QString snackText(QWidget *in)
    {
        const auto *label = in->window()->findChild<QLabel *>(QStringLiteral("snack_bar_text"));
        return label ? label->text() : QString();
    }

    SaleFields ticketSale(const QString &id) { return fixtures::ticketSale(id, now); }

    // The details of a stored sale with an NFC-e authorised `age` ago.
    SaleDetailsDialog &nfceDetails(const QString &id, std::chrono::microseconds age)
    {
        // The sale and its authorisation get the same time, so `age` alone decides whether the
        // NFC-e is still within its cancellation window. Both are stored before show(), and the
        // returned dialog belongs to that screen and dies with it.
        save(historySale(id, now - age));
        authorizeNfce(id, now - age);
        show();
        pressAction(QStringLiteral("view_sale_") + id, id);
        EXPECT_NE(details(), nullptr);
        return *details();
    }
    // Null either when no details are open or when they have no justification open, so one check
    // covers both.
    QDialog *justificationDialog()
    {
        return details() ? details()->findChild<QDialog *>(QStringLiteral("cancel_nfce_dialog"))
                         : nullptr;
    }
    // Presses the mouse on `window` where nothing of its own dialogs stands.
    static void clickOutside(QWidget *window)
    {
        // Sent to the native window and not to a chosen widget, so whatever lies at the top left
        // corner receives the press. The window must have been shown, otherwise it may have no
        // handle yet.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(4, 4));
        fixtures::settle();
    }
    // Keeps processing events while it polls, which network replies need in order to arrive.
    // Returns false after 5 seconds, and callers assert on that.
    static bool waitUntil(const std::function<bool()> &done) { return QTest::qWaitFor(done, 5000); }

    // The session comes from the base fixture, which is constructed before the members of this
    // class, so the reference is valid here.
    SelfConsent consent{operatorSession.session};
    // What the screen gets when it asks how to output a receipt. The reprint test measures the
    // page that results at about 595 points wide.
    std::optional<ReceiptOutputChoice> choice{{ReceiptOutputChoice::Action::pdf, 210}};
    bool offeredA4 = false;
    // Becomes null by itself when the screen is destroyed, which lets tests delete it and lets the
    // destructor delete it again without effect.
    QPointer<SalesHistoryScreen> screen;
};

// Adds the GoogleTest base to the world, so each TEST_F starts with its own stores and provider.
// The world stays a separate class because the screenshot tests create several of them inside one
// test.
struct SalesHistoryScreenTest : ::testing::Test, HistoryScreenWorld
{
};

// One cancelled, unsynchronised sale and one confirmed, synchronised sale cover both values of
// both chips.
TEST_F(SalesHistoryScreenTest, TableShowsEveryColumnWithItsChipsAndRowKeys)
{
    save(historySale(QStringLiteral("v1"), localTime(2026, 3, 5, 9, 5)));
    SaleFields card = historySale(
        QStringLiteral("v2"), localTime(2026, 3, 5, 10, 30),
        {salePaymentOf(QStringLiteral("c"), PaymentMethod::creditCard, 1234.5)}, 1234.5);
    save(card);
    // Only v2 is marked, so v1 keeps its pending chip.
    sales.markSalesAsSynced({QStringLiteral("v2")});
    // Cancels directly in the store, with no screen and no consent involved; what is tested here
    // is how the table shows the result.
    sales.cancelSaleWithAudit(QStringLiteral("v1"),
                              SaleCancellationAudit({.authorizerId = QStringLiteral("adm-1"),
                                                     .authorizerName = QStringLiteral("Ana"),
                                                     .operatorId = QStringLiteral("adm-1"),
                                                     .operatorName = QStringLiteral("Ana"),
                                                     .reason = QStringLiteral("Erro"),
                                                     .authorizedAt = now}));
    show();
    EXPECT_EQ(find<QStackedWidget>(screen, QString())->currentWidget(), screen->table());
    EXPECT_EQ(find<QLabel>(screen, QStringLiteral("sales_count"))->text(),
              QStringLiteral("2 venda(s)"));
    SalesHistoryTableModel &model = *screen->model();
    ASSERT_EQ(model.rowCount(), 2);
    QStringList cells;
    // Stops before the status column, whose content is a list of chips under its own role and is
    // compared separately below.
    for (int column = 0; column < SalesHistoryTableModel::statusColumn; ++column)
        cells.append(model.index(rowOf(QStringLiteral("v2")), column).data().toString());
    // The sale number follows the order of saving: v2 was stored second and shows as #000002. The
    // amount 1234.5 is shown in Brazilian format, with a dot for thousands and a comma for
    // decimals.
    EXPECT_EQ(cells, (QStringList{"#000002", "05/03/2026 10:30", "Ana", "Cartão de Crédito",
                                  "R$ 1.234,50"}));
    // Each chip is itself a list whose first entry is the text, so only the wording is compared.
    const auto chips = [&](const char *id) {
        QStringList texts;
        for (const QVariant &chip :
             model.index(rowOf(QString::fromLatin1(id)), SalesHistoryTableModel::statusColumn)
                 .data(SalesHistoryTableModel::chipsRole)
                 .toList())
            texts.append(chip.toList().first().toString());
        return texts;
    };
    EXPECT_EQ(chips("v2"), (QStringList{"Confirmada", "Sincronizada"}));
    EXPECT_EQ(chips("v1"), (QStringList{"Cancelada", "Pendente"}));
    EXPECT_TRUE(model.index(rowOf(QStringLiteral("v1")), 0)
                    .data(SalesHistoryTableModel::cancelledRole)
                    .toBool());
}

TEST_F(SalesHistoryScreenTest, ChipsSearchAndTheStatesInPlaceOfTheTable)
{
    show();
    QStackedWidget *body = find<QStackedWidget>(screen, QString());
    // Accepts the empty state either as the page itself or as a widget inside the page.
    EXPECT_EQ(body->currentWidget()->findChild<QWidget *>(QStringLiteral("empty")) ||
                  body->currentWidget()->objectName() == QStringLiteral("empty"),
              true);
    // The result is not used: find() records a failure itself when a chip is missing.
    for (const char *name : {"period_filter_today", "period_filter_last7Days", "period_filter_all"})
        find<QAbstractButton>(screen, QString::fromLatin1(name));
    EXPECT_TRUE(find<QAbstractButton>(screen, QStringLiteral("period_filter_today"))->isChecked());

    // Dated the day before, so the same sale tells two filters apart: "today" counts 0, and the
    // last seven days bring it into the table.
    save(historySale(QStringLiteral("ontem"), localTime(2026, 3, 4, 12, 0)));
    press(screen, QStringLiteral("refresh_sales_history"));
    EXPECT_EQ(find<QLabel>(screen, QStringLiteral("sales_count"))->text(),
              QStringLiteral("0 venda(s)"));
    press(screen, QStringLiteral("period_filter_last7Days"));
    EXPECT_EQ(history.periodFilter(), SalesPeriodFilter::last7Days);
    EXPECT_EQ(body->currentWidget(), screen->table());
    // Choosing it again keeps it chosen.
    press(screen, QStringLiteral("period_filter_last7Days"));
    EXPECT_TRUE(
        find<QAbstractButton>(screen, QStringLiteral("period_filter_last7Days"))->isChecked());

    auto *search = find<QLineEdit>(screen, QStringLiteral("sales_search_input"));
    QTest::keyClicks(search, QStringLiteral("ninguem"));
    settle();
    EXPECT_EQ(history.searchQuery(), QStringLiteral("ninguem"));
    EXPECT_EQ(find<QLabel>(screen, QStringLiteral("sales_count"))->text(),
              QStringLiteral("0 venda(s)"));
    // A new screen shows the search that filters it.
    delete screen;
    // The provider kept its search when the screen was deleted. Were the new field to start empty,
    // the table would be filtered by a text nobody can see.
    show();
    search = find<QLineEdit>(screen, QStringLiteral("sales_search_input"));
    EXPECT_EQ(search->text(), QStringLiteral("ninguem"));
    find<QAction>(screen, QStringLiteral("sales_search_clear"))->trigger();
    settle();
    // The period filter also survived in the provider, so clearing the search alone brings
    // yesterday's sale back and the count to 1.
    EXPECT_EQ(history.searchQuery(), QString());
    EXPECT_EQ(find<QLabel>(screen, QStringLiteral("sales_count"))->text(),
              QStringLiteral("1 venda(s)"));

    // Written straight to the database, because the row has to be invalid at the moment it is read
    // back. The refresh then fails and the screen replaces the table with the error text.
    valueOf("UPDATE sale SET total_amount = -1");
    press(screen, QStringLiteral("refresh_sales_history"));
    // The earlier pointer belonged to the deleted screen, so the stacked widget has to be looked
    // up again.
    body = find<QStackedWidget>(screen, QString());
    EXPECT_EQ(body->currentWidget()
                  ->findChild<QWidget *>(QStringLiteral("sales_error"))
                  ->findChild<QLabel *>(QStringLiteral("sales_error_text"))
                  ->text(),
              QStringLiteral("Erro ao carregar vendas: Invalid argument(s): "
                             "ERROR_SALE_TOTAL_NEGATIVE"));
}

// The two sales differ in having a kitchen ticket: without one, the ticket reprint must be absent
// from the row and not merely disabled, hence nullopt and not false.
TEST_F(SalesHistoryScreenTest, RowActionsFollowTheTicketAndTheSaleState)
{
    save(ticketSale(QStringLiteral("comanda")));
    save(historySale(QStringLiteral("simples"), now));
    show();
    EXPECT_EQ(action(QStringLiteral("reprint_production_order_comanda"), QStringLiteral("comanda")),
              true);
    EXPECT_EQ(action(QStringLiteral("reprint_production_order_simples"), QStringLiteral("simples")),
              std::nullopt);
    EXPECT_EQ(action(QStringLiteral("reprint_sale_simples"), QStringLiteral("simples")), true);
    EXPECT_EQ(action(QStringLiteral("view_sale_simples"), QStringLiteral("simples")), true);

    // A receipt reprint through the row: A4 is offered and the PDF is written.
    pressAction(QStringLiteral("reprint_sale_simples"), QStringLiteral("simples"));
    // Set by the lambda in context(), so this also proves that the screen asked for the output
    // choice.
    EXPECT_TRUE(offeredA4);
    EXPECT_TRUE(snackText(screen).startsWith(QStringLiteral("Comprovante salvo em: ")));
    // Fatal on purpose, since the next statement takes the first entry of the list.
    ASSERT_EQ(savedPdfs().size(), 1);
    const QString pdf = QDir(documents.filePath(QStringLiteral("Pellacorda/Comprovantes")))
                            .filePath(savedPdfs().first());
    ASSERT_EQ(fixtures::pdfPageSizes(pdf).size(), 1);
    // A4 is 210 mm wide, and 210 / 25.4 x 72 gives about 595.3 points; the tolerance of 1 absorbs
    // the rounding.
    EXPECT_NEAR(fixtures::pdfPageSizes(pdf).first().width(), 595.0, 1.0) << "A4";
    // Names a folder for pictures. When it is unset, as in an ordinary run, the PDF is not
    // rendered and pdftoppm is not needed.
    const QString shots = qEnvironmentVariable("PELLACORDA_CUSTOMER_SHOTS");
    if (!shots.isEmpty()) {
        fixtures::popplerOutput(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                 QStringLiteral("-singlefile"), pdf,
                                 QDir(shots).filePath(QStringLiteral("history_reprint_a4"))});
    }

    pressAction(QStringLiteral("view_sale_simples"), QStringLiteral("simples"));
    ASSERT_NE(details(), nullptr);
    // Number 2 because the ticket sale was saved first.
    EXPECT_EQ(find<QLabel>(details(), QStringLiteral("sale_details_id"))->text(),
              QStringLiteral("Venda #000002"));
}

// At the default 1280 x 720 window (the screen is what the side bar leaves of it) the actions are
// in sight beside the sale number, and a cashier opens a sale with the keys alone.
TEST_F(SalesHistoryScreenTest, AtTheDefaultWindowTheActionsShowAndTheKeysOpenASale)
{
    // The sales are one second apart so that "newest first" has a definite answer; with equal
    // times the key presses below could open either one.
    save(historySale(QStringLiteral("primeira"), now));
    save(historySale(QStringLiteral("segunda"), now + std::chrono::seconds(1)));
    // Leaves the screen 1060 x 656: 220 pixels of width and 64 of height are taken from the
    // window.
    show(QSize(1280 - 220, 720 - 64));
    QTableView *table = screen->table();
    // Left edge plus width gives the right edge in viewport coordinates. If that is no greater
    // than the viewport's width, the column is fully visible without scrolling sideways.
    const int actionsEnd = table->columnViewportPosition(SalesHistoryTableModel::actionsColumn) +
                           table->columnWidth(SalesHistoryTableModel::actionsColumn);
    EXPECT_LE(actionsEnd, table->viewport()->width());
    EXPECT_EQ(table->columnViewportPosition(SalesHistoryTableModel::saleColumn), 0);

    // Key events only make sense on the focused table, so the focus is asserted before the keys
    // are sent.
    table->setFocus();
    ASSERT_TRUE(table->hasFocus());
    QTest::keyClick(table, Qt::Key_Down); // to the first sale, the newest
    // Moves on to the older sale, the one saved first, which is why the dialog must show #000001.
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Return);
    settle();
    ASSERT_NE(details(), nullptr);
    EXPECT_EQ(find<QLabel>(details(), QStringLiteral("sale_details_id"))->text(),
              QStringLiteral("Venda #000001"));
}

// Guards the reader's place: a notification that changes nothing must not send the list back to
// the top.
TEST_F(SalesHistoryScreenTest, ANotificationWithTheSameRowsKeepsTheTableWhereItWas)
{
    // Forty rows in a window 500 pixels high are meant to overflow; the ASSERT on the scroll
    // position below confirms it, since an unscrolled table would make the comparison meaningless.
    for (int i = 0; i < 40; ++i)
        save(historySale(QStringLiteral("v%1").arg(i), now + std::chrono::seconds(i)));
    show(QSize(1286, 500));
    QScrollBar *rows = screen->table()->verticalScrollBar();
    rows->setValue(rows->maximum());
    const int scrolled = rows->value();
    ASSERT_GT(scrolled, 0);
    // The query is already empty, so the rows stay the same and only the notification is new. The
    // task is started without awaiting it, and settle() gives it the chance to finish.
    runDetached(history.setSearchQuery(QString())); // notifies with the same sales shown
    settle();
    EXPECT_EQ(rows->value(), scrolled);
}

TEST_F(SalesHistoryScreenTest, ReprintIsBlockedWhileATicketAttemptMayStillBePrinting)
{
    save(ticketSale(QStringLiteral("v1")));
    const Sale sale = *sales.getSaleById(QStringLiteral("v1"));
    // A changed copy in memory; the stored sale stays as it was, and the function under test takes
    // the sale as an argument.
    const Sale cancelled = sale.copyWith({.saleStatus = SaleState::cancelled});
    const auto ticket = [](const char *status, std::optional<TimePoint> started) {
        return ProductionOrder({.saleId = QStringLiteral("v1"),
                                .status = QString::fromLatin1(status),
                                .attemptCount = 1,
                                .printingStartedAt = started});
    };
    // Puts the limit exactly on 300 seconds. A start one second later is 299 seconds old and still
    // blocks; this one is 300 seconds old and no longer does.
    const TimePoint started = now - std::chrono::seconds(300);
    struct Row
    {
        const char *name;
        Sale sale;
        ProductionOrder ticket;
        bool blocked;
    };
    // A printing ticket without a start time has no age to measure and blocks. An uncertain one
    // does not block even when it started just now, so the time limit concerns the printing status
    // only. The cancelled sale comes with a submitted ticket, so its block does not come from a
    // running print.
    const Row rows[] = {
        {"cancelled sale", cancelled, ticket("submitted", std::nullopt), true},
        {"printing without a start", sale, ticket("printing", std::nullopt), true},
        {"printing for 299 s", sale, ticket("printing", started + std::chrono::seconds(1)), true},
        {"printing for 300 s", sale, ticket("printing", started), false},
        {"uncertain", sale, ticket("uncertain", now), false},
    };
    for (const Row &row : rows) {
        // Adds the row's name to a failure, which would otherwise not say which case broke.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(productionReprintBlocked(history, row.sale, row.ticket), row.blocked);
    }
}

// Follows a second copy from the warning to the kitchen printer and back into the stored ticket,
// whose attempt count has to go from 1 to 2.
TEST_F(SalesHistoryScreenTest, SecondCopyAsksForSegundaViaAndReportsTheOutcome)
{
    save(ticketSale(QStringLiteral("v1")));
    // The first copy went out but its outcome never came back.
    valueOf("UPDATE production_order SET status = 'uncertain', attempt_count = 1");
    // Shown only after the ticket was altered, so the screen loads the uncertain state that adds
    // the second paragraph to the warning.
    show();
    pressAction(QStringLiteral("view_sale_v1"), QStringLiteral("v1"));
    ASSERT_NE(details(), nullptr);
    press(details(), QStringLiteral("reprint_production_order_details"));
    // Searched under the details, because the question belongs to that dialog and not to the
    // screen.
    auto *dialog = details()->findChild<QMessageBox *>(QStringLiteral("production_reprint_dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Reimprimir Comanda"));
    EXPECT_EQ(dialog->text(),
              QStringLiteral("Será enviada uma SEGUNDA VIA da comanda original. Confira a cozinha "
                             "antes de confirmar para evitar produção duplicada.\n\nO envio "
                             "anterior é incerto ou foi interrompido. A primeira via pode já ter "
                             "sido impressa. Há risco de duplicidade."));
    EXPECT_TRUE(saveScreenshot(*dialog, QStringLiteral("history_second_copy.png")));
    // A second press while it is open opens nothing more.
    details()
        ->findChild<QAbstractButton *>(QStringLiteral("reprint_production_order_details"))
        ->click();
    // click() acts on the button directly and sends no mouse event, so the open message box does
    // not stand in its way. The count of one box therefore shows that the repeated request itself
    // is ignored.
    settle();
    EXPECT_EQ(details()->findChildren<QMessageBox *>().size(), 1);

    press(dialog, QStringLiteral("confirm_production_reprint"));
    // Exactly one job, fatal if not, because front() on an empty container would be undefined.
    ASSERT_EQ(kitchen.printed.size(), 1u);
    EXPECT_TRUE(kitchen.printed.front().reprint);
    const auto *result =
        details()->findChild<QWidget *>(QStringLiteral("production_reprint_result"));
    ASSERT_NE(result, nullptr);
    // The message comes from the printer's result and is compared with that, so the wording is not
    // fixed in this test.
    EXPECT_EQ(snackText(details()), kitchen.result.message);
    // Asked from the provider after printing: the outcome is known now, so the ticket leaves the
    // uncertain state.
    EXPECT_EQ(history.productionOrderFor(QStringLiteral("v1"))->status(),
              QStringLiteral("submitted"));
    EXPECT_EQ(history.productionOrderFor(QStringLiteral("v1"))->attemptCount(), 2);
}

// Uses the sale whose parts add up to 98, so each amount of the summary has a different label to
// check.
TEST_F(SalesHistoryScreenTest, DetailsOfASplitCreditSaleWithCustomerDiscountAndSurcharge)
{
    save(splitCreditSale(QStringLiteral("v1"), localTime(2026, 3, 5, 11, 42), now));
    show();
    pressAction(QStringLiteral("view_sale_v1"), QStringLiteral("v1"));
    ASSERT_NE(details(), nullptr);
    const QStringList texts = labelTexts(details());
    // Compared by membership and not by position, so the layout may change freely. The item count
    // is the number of lines: 2, although the quantities are 2 and 0.125.
    for (const char *expected : {"Venda #000001",
                                 "05/03/2026 11:42 • Operador: Ana",
                                 "Desconto autorizado por: Ana Gerente",
                                 "Confirmada",
                                 "Pendente de Sync",
                                 "Cartão de Crédito 3x • R$ 60,00",
                                 "Pix • R$ 38,00",
                                 "Cliente: Maria Clara",
                                 "CPF/CNPJ: 123.456.789-09",
                                 "Telefone: (11) 98765-4321",
                                 "Itens da Venda (2)",
                                 "2 x R$ 25,00",
                                 "0.125 x R$ 400,00",
                                 "Subtotal:",
                                 "R$ 100,00",
                                 "Desconto:",
                                 "R$ 5,00",
                                 "Acréscimo:",
                                 "R$ 3,00",
                                 "Valor Total:",
                                 "R$ 98,00",
                                 "Valor Pago:"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    // The paid 98 covers the total exactly, so no change line may appear, and a confirmed sale
    // offers no cancellation receipt.
    EXPECT_FALSE(texts.contains(QStringLiteral("Troco:")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Reimprimir cancelamento")));
    // Upper bounds for the dialog, which hold even for this sale with many optional lines.
    EXPECT_LE(details()->width(), 600);
    EXPECT_LE(details()->height(), 680);
}

TEST_F(SalesHistoryScreenTest, CashSaleWithoutCustomerOrPaymentsShowsItsMainMethod)
{
    SaleFields fields = historySale(QStringLiteral("v1"), now);
    // Paid 20 with 10 given back makes the change line appear and keeps the paid amount distinct
    // from the change.
    fields.paidAmount = 20;
    fields.changeAmount = 10;
    fields.payments = {salePaymentOf(QStringLiteral("p"), PaymentMethod::cash, 20)};
    save(fields);
    // Removes the payment rows after saving, so that reading the sale must fall back on the paid
    // amount kept with the sale itself. Done before show() so the screen loads the sale in that
    // state.
    valueOf("DELETE FROM payment");
    show();
    pressAction(QStringLiteral("view_sale_v1"), QStringLiteral("v1"));
    const QStringList texts = labelTexts(details());
    EXPECT_TRUE(texts.contains(QStringLiteral("Cliente: Consumidor Final")));
    // Absent from the dialog altogether, not an empty label.
    EXPECT_FALSE(details()->findChild<QLabel *>(QStringLiteral("sale_customer_document")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Troco:")));
    // The sale read back without payment rows has one payment of its paid amount.
    EXPECT_TRUE(texts.contains(QStringLiteral("Dinheiro • R$ 20,00")));
}

// Goes through the cancellation twice in one dialog, first refused and then granted, so it also
// shows that a refusal leaves the button usable.
TEST_F(SalesHistoryScreenTest, CancellingFromTheDetailsTurnsThemCancelledWithTheAuditLines)
{
    save(historySale(QStringLiteral("v1"), now));
    show();
    pressAction(QStringLiteral("view_sale_v1"), QStringLiteral("v1"));
    SaleDetailsDialog *dialog = details();
    ASSERT_NE(dialog, nullptr);

    consent.reason.reset(); // the administrator's dialog closed without consent
    press(dialog, QStringLiteral("cancel_sale_button"));
    // Shows that the prompt was reached, so the unchanged sale below is due to the missing
    // consent. Status 3 is how a cancelled sale is stored, as the count after the granted attempt
    // confirms.
    EXPECT_EQ(consent.asked, 1);
    EXPECT_EQ(rowCount("SELECT COUNT(*) FROM sale WHERE status = 3"), 0);

    consent.reason = QStringLiteral("Cliente desistiu");
    press(dialog, QStringLiteral("cancel_sale_button"));
    settle();
    EXPECT_EQ(rowCount("SELECT COUNT(*) FROM sale WHERE status = 3"), 1);
    // The same dialog stays open and is brought up to date in place, so its old button must be
    // gone while the dialog pointer remains usable.
    EXPECT_EQ(dialog->findChild<QAbstractButton *>(QStringLiteral("cancel_sale_button")), nullptr);
    const QStringList texts = labelTexts(dialog);
    EXPECT_TRUE(texts.contains(QStringLiteral("Cancelada")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Cancelamento autorizado por: Ana")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Motivo: Cliente desistiu")));
    // Printing does not succeed in this setup, so the cancellation receipt falls back to a PDF,
    // and the message must say both things.
    EXPECT_TRUE(snackText(dialog).startsWith(
        QStringLiteral("Não foi possível imprimir. Comprovante de cancelamento salvo em: ")));
    // Cancelling does not take the ordinary receipt reprint away from the row.
    EXPECT_EQ(action(QStringLiteral("reprint_sale_v1"), QStringLiteral("v1")), true);

    press(dialog, QStringLiteral("reprint_cancellation_button"));
    EXPECT_TRUE(snackText(dialog).startsWith(
        QStringLiteral("Não foi possível imprimir. Comprovante de cancelamento salvo em: ")));
    // One PDF from the cancellation itself and one from the reprint; the second did not replace
    // the first.
    EXPECT_EQ(savedPdfs().size(), 2);
}

TEST_F(SalesHistoryScreenTest, CancelledSaleWithoutAReasonShowsNoAuditLines)
{
    save(historySale(QStringLiteral("v1"), now));
    // Sets the status alone, with no reason or authoriser recorded. The details must then leave
    // out the reason line and the cancellation reprint, and still withdraw the cancel button.
    valueOf("UPDATE sale SET status = 3");
    show();
    pressAction(QStringLiteral("view_sale_v1"), QStringLiteral("v1"));
    EXPECT_EQ(details()->findChild<QLabel *>(QStringLiteral("sale_cancel_reason")), nullptr);
    EXPECT_EQ(
        details()->findChild<QAbstractButton *>(QStringLiteral("reprint_cancellation_button")),
        nullptr);
    EXPECT_EQ(details()->findChild<QAbstractButton *>(QStringLiteral("cancel_sale_button")),
              nullptr);
}

// Compares the three cases side by side: authorised, cancelled and no NFC-e at all.
TEST_F(SalesHistoryScreenTest, TableShowsTheNfceChips)
{
    save(historySale(QStringLiteral("autorizada"), now));
    save(historySale(QStringLiteral("cancelada"), now));
    save(historySale(QStringLiteral("sem-nfce"), now));
    authorizeNfce(QStringLiteral("autorizada"), now, 1234);
    authorizeNfce(QStringLiteral("cancelada"), now, 77);
    // Touches the NFC-e record only, so this sale's own chip still says "Confirmada" beside the
    // cancelled NFC-e.
    nfceRecords.markCancelled(QStringLiteral("cancelada"), now, QStringLiteral("Cliente desistiu"),
                              std::nullopt);
    show();
    const auto chips = [&](const QString &id) {
        QStringList texts;
        for (const QVariant &chip : screen->model()
                                        ->index(rowOf(id), SalesHistoryTableModel::statusColumn)
                                        .data(SalesHistoryTableModel::chipsRole)
                                        .toList())
            texts.append(chip.toList().first().toString());
        return texts;
    };
    EXPECT_EQ(chips(QStringLiteral("autorizada")),
              (QStringList{"Confirmada", "Pendente", "NFC-e #1234"}));
    EXPECT_EQ(chips(QStringLiteral("cancelada")),
              (QStringList{"Confirmada", "Pendente", "NFC-e Cancelada"}));
    // No third chip, not a chip saying that there is no NFC-e.
    EXPECT_EQ(chips(QStringLiteral("sem-nfce")), (QStringList{"Confirmada", "Pendente"}));
}

TEST_F(SalesHistoryScreenTest, CancelButtonFollowsTheNfceWindow)
{
    using namespace std::chrono_literals;
    struct Row
    {
        const char *name;
        std::chrono::microseconds age;
        QString label;
        bool enabled;
        bool notice;
    };
    // The limit of 30 minutes is inclusive: exactly 30 still allows the cancellation, while 31
    // disables the button, changes its label and shows the notice.
    const Row rows[] = {
        {"issued 31 minutes ago", 31min, QStringLiteral("NFC-e fora do prazo"), false, true},
        {"issued exactly 30 minutes ago", 30min, QStringLiteral("Cancelar NFC-e / Venda"), true,
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Turns the case's name into an identifier of its own, such as "issued-31-minutes-ago", so
        // both sales can stand in the same store.
        const QString id = QString::fromUtf8(row.name).replace(u' ', u'-');
        SaleDetailsDialog &dialog = nfceDetails(id, row.age);
        auto *cancel = find<QAbstractButton>(&dialog, QStringLiteral("cancel_sale_button"));
        EXPECT_EQ(cancel->text(), row.label);
        EXPECT_EQ(cancel->isEnabled(), row.enabled);
        EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("nfce_cancel_expired_notice")) !=
                      nullptr,
                  row.notice);
        EXPECT_EQ(find<QLabel>(&dialog, QStringLiteral("sale_details_nfce_key"))->text(),
                  nfce.getBySaleId(id)->accessKey());
        const QStringList texts = labelTexts(&dialog);
        EXPECT_TRUE(texts.contains(QStringLiteral("NFC-e Autorizada")));
        // fullText() gives the whole text even when the label draws it shortened for lack of
        // width.
        EXPECT_EQ(
            find<ElidedLabel>(&dialog, QStringLiteral("sale_details_nfce_number"))->fullText(),
            QStringLiteral("NFC-e 000123 • Série 1"));
        // Clears up before the next case: nfceDetails() shows a new screen, so this one must be
        // closed and deleted first, and the document is removed because both cases use number 123.
        dialog.reject();
        settle();
        delete screen;
        valueOf("DELETE FROM nfce_document");
    }
}

TEST_F(SalesHistoryScreenTest, NfceCancellationAsksForAJustificationOf15Characters)
{
    using namespace std::chrono_literals;
    // Leaves 30 seconds of the 30 minutes. The remaining time is given in whole minutes, hence "~0
    // min", though cancelling is still allowed.
    SaleDetailsDialog &dialog = nfceDetails(QStringLiteral("v1"), 29min + 30s);
    press(&dialog, QStringLiteral("cancel_sale_button"));
    QDialog *asking = justificationDialog();
    ASSERT_NE(asking, nullptr);
    EXPECT_EQ(asking->windowTitle(), QStringLiteral("Cancelar NFC-e #123"));
    EXPECT_EQ(find<QLabel>(asking, QStringLiteral("nfce_cancel_remaining"))->text(),
              QStringLiteral("Esta ação cancelará a NFC-e na SEFAZ e estornará a venda "
                             "localmente. Tempo restante na janela legal: ~0 min."));

    // Fourteen characters between blanks are refused, and the dialog stays.
    auto *field = find<QPlainTextEdit>(asking, QStringLiteral("nfce_cancel_justification_input"));
    // The counter ignores blanks at both ends: 16 characters are typed, but "Cliente saiu" counts
    // as 12.
    QTest::keyClicks(field, QStringLiteral("  Cliente saiu  "));
    EXPECT_EQ(find<QLabel>(asking, QStringLiteral("nfce_cancel_justification_counter"))->text(),
              QStringLiteral("12/15 caracteres mínimos"));
    // One short of the minimum after trimming: 20 characters in the field, 14 of them counted.
    // Counting the blanks would let this text through.
    field->setPlainText(QStringLiteral("   Cliente desist   "));
    EXPECT_EQ(find<QLabel>(asking, QStringLiteral("nfce_cancel_justification_counter"))->text(),
              QStringLiteral("14/15 caracteres mínimos"));
    press(asking, QStringLiteral("confirm_cancel_nfce_button"));
    auto *error = find<QLabel>(asking, QStringLiteral("nfce_cancel_justification_error"));
    // The error label exists from the start and is only shown or hidden, so its visibility is
    // checked and not its presence.
    EXPECT_TRUE(error->isVisibleTo(asking));
    EXPECT_EQ(error->text(), QStringLiteral("A justificativa deve ter no mínimo 15 caracteres."));
    EXPECT_EQ(justificationDialog(), asking);
    // The length is checked before the administrator is bothered, so a refused text leads to no
    // prompt.
    EXPECT_EQ(consent.asked, 0);
    // Typing clears the error.
    field->moveCursor(QTextCursor::End);
    // The cursor was moved first because setPlainText() leaves it at the start. What matters is
    // that an edit hides the old error without another press of the button.
    QTest::keyClicks(field, QStringLiteral("u"));
    EXPECT_FALSE(error->isVisibleTo(asking));

    // Fifteen are accepted without their blanks, then the administrator consents.
    field->setPlainText(QStringLiteral("   Cliente desisti   "));
    press(asking, QStringLiteral("confirm_cancel_nfce_button"));
    EXPECT_EQ(consent.asked, 1);
    // Two flags, because the NFC-e request and the cancellation of the sale are tracked
    // separately; waiting for only one could read the result too early.
    ASSERT_TRUE(waitUntil([&] { return !history.isNfceBusy() && !history.isCancelling(); }));
    settle();
    EXPECT_EQ(cancelRequests(), 1);
    // The cloud received the text without its surrounding blanks, the same 15 characters that were
    // counted.
    EXPECT_EQ(nfceCloud.cloud.nfces["nfce-123"]["justification"], "Cliente desisti");
    EXPECT_EQ(snackText(&dialog), QStringLiteral("NFC-e #123 cancelada na SEFAZ."));
    // The sale is cancelled locally along with the NFC-e, in the one operation the administrator
    // consented to.
    EXPECT_EQ(rowCount("SELECT COUNT(*) FROM sale WHERE status = 3"), 1);
    const QStringList texts = labelTexts(&dialog);
    EXPECT_TRUE(texts.contains(QStringLiteral("NFC-e Cancelada")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Justificativa fiscal: Cliente desisti")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Pendente de Sync")));
    EXPECT_EQ(dialog.findChild<QAbstractButton *>(QStringLiteral("cancel_sale_button")), nullptr);
}

// Checks that each outside click closes just the topmost dialog, and that leaving the
// justification by either way asks for no consent.
TEST_F(SalesHistoryScreenTest, ClicksOutsideCloseTheJustificationThenTheDetails)
{
    SaleDetailsDialog &dialog = nfceDetails(QStringLiteral("v1"), std::chrono::minutes(5));
    press(&dialog, QStringLiteral("cancel_sale_button"));
    ASSERT_NE(justificationDialog(), nullptr);

    // Outside the justification, on the details: only the justification goes, asking nothing.
    clickOutside(&dialog);
    EXPECT_EQ(justificationDialog(), nullptr);
    // Still the same object, so the click did not close and reopen the details.
    EXPECT_EQ(details(), &dialog);
    EXPECT_EQ(consent.asked, 0);

    // Opens the justification again to leave it by its own button. No request may have reached the
    // cloud after either way out.
    press(&dialog, QStringLiteral("cancel_sale_button"));
    press(justificationDialog(), QStringLiteral("back_cancel_nfce_button"));
    EXPECT_EQ(justificationDialog(), nullptr);
    EXPECT_EQ(consent.asked, 0);
    EXPECT_EQ(cancelRequests(), 0);

    // Outside the details, on the history: the details go.
    clickOutside(screen);
    EXPECT_EQ(details(), nullptr);
    // No barrier widget may remain in the history's window once both dialogs are gone.
    EXPECT_EQ(screen->window()->findChildren<QWidget *>(QStringLiteral("outside_click_barrier")),
              QList<QWidget *>());
}

TEST_F(SalesHistoryScreenTest, NfceKeyAndFilesFromTheDetails)
{
    SaleDetailsDialog &dialog = nfceDetails(QStringLiteral("v1"), std::chrono::minutes(5));
    // Read from the store and not written out, so the clipboard and the file names are compared
    // with the key actually saved.
    const QString key = nfce.getBySaleId(QStringLiteral("v1"))->accessKey();
    press(&dialog, QStringLiteral("copy_nfce_key_button"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), key);
    EXPECT_EQ(snackText(&dialog), QStringLiteral("Chave da NFC-e copiada."));

    // While the DANFE is on its way, the NFC-e's other actions wait; the copy does not.
    nfceCloud.cloud.setFault(QStringLiteral("GET"), QStringLiteral("/api/v1/nfe/download/"),
                             {.delay = std::chrono::milliseconds(300)});
    // The reply is delayed by 300 ms so that the busy state lasts long enough to be examined; the
    // ASSERT below fails if the download is already over.
    press(&dialog, QStringLiteral("download_nfce_pdf_button"));
    ASSERT_TRUE(history.isNfceBusy());
    for (const char *name :
         {"download_nfce_pdf_button", "download_nfce_xml_button", "cancel_sale_button"})
        EXPECT_FALSE(find<QAbstractButton>(&dialog, QString::fromLatin1(name))->isEnabled())
            << name;
    EXPECT_TRUE(
        find<QAbstractButton>(&dialog, QStringLiteral("copy_nfce_key_button"))->isEnabled());
    // The files and messages are complete only once the provider is no longer busy, and settle()
    // then lets the dialog follow.
    ASSERT_TRUE(waitUntil([&] { return !history.isNfceBusy(); }));
    settle();
    // Uses the application's own functions for the folder and the name, so the test follows the
    // storage rules instead of repeating them.
    const QString folder = NfceFileStorage::resolveDirectory();
    const QString pdf = QDir(folder).filePath(NfceFileStorage::fileNameFor(key, "pdf"));
    EXPECT_EQ(snackText(&dialog), QStringLiteral("DANFE PDF aberto (%1).").arg(pdf));
    // Compared with a whole list, so the PDF must have been opened exactly once.
    EXPECT_EQ(nfceViewer.opened, QStringList{pdf});

    press(&dialog, QStringLiteral("download_nfce_xml_button"));
    ASSERT_TRUE(waitUntil([&] { return !history.isNfceBusy(); }));
    settle();
    EXPECT_EQ(snackText(&dialog),
              QStringLiteral("XML da NFC-e salvo em: ") +
                  QDir(folder).filePath(NfceFileStorage::fileNameFor(key, "xml")));
    // The PDF and the XML stand side by side under the same key.
    EXPECT_EQ(nfceFiles().size(), 2);

    // Without a cloud session the refusal shows in red.
    cloud.baseUrl.clear();
    press(&dialog, QStringLiteral("download_nfce_xml_button"));
    // Read straight after the press with no waiting for a download, because the refusal comes
    // without one.
    EXPECT_EQ(snackText(&dialog),
              QStringLiteral("Conecte-se à conta online para baixar o XML da NFC-e."));
}

// Pictures for a person to look at (kept only when asked for), in both themes and at the two
// common counter resolutions.
TEST(SalesHistoryScreenshotTest, TableDetailsAndStates)
{
    // Four rounds, each with its own world, so the stores start without sales and no picture
    // depends on the one before.
    for (const bool dark : {false, true}) {
        for (const QSize size : {QSize(1366, 768), QSize(1024, 768)}) {
            const QString suffix =
                QStringLiteral("%1_%2.png").arg(dark ? "dark" : "light").arg(size.width());
            HistoryScreenWorld w;
            // Comes after the world on purpose, whose constructor sets the light theme.
            ApplicationTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
            fixtures::awaitTask(w.history.setPeriodFilter(SalesPeriodFilter::all));
            // For 1366 x 768 this gives 1286 x 704, the same as the default size of show(). The
            // empty state is captured before any sale is saved.
            SalesHistoryScreen &empty = w.show(size - QSize(80, 64));
            EXPECT_TRUE(saveScreenshot(empty, QStringLiteral("history_empty_") + suffix));
            delete w.screen;

            // Registers the product that the sales with a line of their own refer to below.
            w.addProduct(QStringLiteral("cafe"), QStringLiteral("UN"), 100000, true);
            // The numbers are chosen by remainders, so the table mixes states predictably.
            // Identifiers are padded to three digits ("s007"), and sales 3 minutes apart run from
            // 08:00 to 17:57.
            for (int i = 0; i < 200; ++i) {
                const QString id = QStringLiteral("s%1").arg(i, 3, 10, QLatin1Char('0'));
                SaleFields fields = historySale(
                    id, localTime(2026, 3, 5, 8, 0) + std::chrono::minutes(3 * i),
                    {salePaymentOf(id + QStringLiteral("p"),
                                   allPaymentMethods[size_t(i % 4 == 0 ? 0 : i % 4)], 12.5 + i)},
                    12.5 + i);
                if (i % 5 == 0)
                    fields.items = {fixtures::saleLine(id, id + QStringLiteral("t"),
                                                       QStringLiteral("cafe"),
                                                       QStringLiteral("Café"), 1, 12.5 + i)};
                fields.operatorName = i % 2 ? QStringLiteral("Ana") : QStringLiteral("Bruno Lima");
                // Replaces all the fields, including the lines and the operator set just above, so
                // it has to come last before saving. Only the creation time is carried over.
                if (i == 10)
                    fields = splitCreditSale(id, fields.createdAt, w.now);
                w.save(fields);
                if (i % 3 == 0)
                    w.sales.markSalesAsSynced({id});
                // Gives an NFC-e to sales 1, 7, 13 and so on. The next step cancels it for 1, 13,
                // 25; as 12 is a multiple of 6, each of those has been authorised first.
                if (i % 6 == 1)
                    w.authorizeNfce(id, fields.createdAt, 500 + i);
                if (i % 12 == 1)
                    w.nfceRecords.markCancelled(id, fields.createdAt,
                                                QStringLiteral("Cliente desistiu da compra"),
                                                std::nullopt);
                // Asks for the cancellation of sales 0, 7, 14 and so on, with the task awaited so
                // that it is over before the next sale is saved.
                if (i % 7 == 0)
                    fixtures::awaitTask(
                        w.history.cancelSale(id, std::nullopt, QStringLiteral("Cliente desistiu")));
            }
            SalesHistoryScreen &table = w.show(size - QSize(80, 64));
            // The screen is then 944 pixels wide, too narrow for all the columns, so the table
            // must offer sideways scrolling instead of cutting them off.
            if (size.width() == 1024) {
                EXPECT_GT(table.table()->horizontalScrollBar()->maximum(), 0)
                    << "the table scrolls sideways";
            }
            EXPECT_TRUE(saveScreenshot(table, QStringLiteral("history_table_") + suffix));

            w.pressAction(QStringLiteral("view_sale_s007"), QStringLiteral("s007"));
            // Without a dialog the picture is left out and the round goes on; nothing here records
            // that as a failure.
            if (SaleDetailsDialog *dialog = w.details()) {
                EXPECT_TRUE(saveScreenshot(*dialog, QStringLiteral("history_cancelled_") + suffix));
                dialog->reject();
            }
            // Lets the closed dialog go before the next one opens, because details() returns the
            // first one it finds under the screen.
            settle();
            w.pressAction(QStringLiteral("view_sale_s004"), QStringLiteral("s004"));
            if (SaleDetailsDialog *dialog = w.details()) {
                EXPECT_TRUE(saveScreenshot(*dialog, QStringLiteral("history_cash_") + suffix));
                dialog->reject();
            }
            settle();
            w.pressAction(QStringLiteral("view_sale_s010"), QStringLiteral("s010"));
            if (SaleDetailsDialog *dialog = w.details()) {
                EXPECT_TRUE(saveScreenshot(*dialog, QStringLiteral("history_split_") + suffix));
                dialog->reject();
            }
            settle();
            // One invalid sale is enough to make the whole list fail to load, which is what the
            // error picture needs.
            w.valueOf("UPDATE sale SET total_amount = -1 WHERE id = 's001'");
            w.press(&table, QStringLiteral("refresh_sales_history"));
            EXPECT_TRUE(saveScreenshot(table, QStringLiteral("history_error_") + suffix));
        }
    }
    // The theme belongs to the whole application, so the light one is put back for tests that run
    // later.
    ApplicationTheme::apply(AppTheme::lightTheme());
}

TEST(SalesHistoryScreenshotTest, NfceDetailsAndJustification)
{
    using namespace std::chrono_literals;
    for (const bool dark : {false, true}) {
        for (const QSize size : {QSize(1366, 768), QSize(1024, 768)}) {
            const QString suffix =
                QStringLiteral("%1_%2.png").arg(dark ? "dark" : "light").arg(size.width());
            HistoryScreenWorld w;
            ApplicationTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
            fixtures::awaitTask(w.history.setPeriodFilter(SalesPeriodFilter::all));
            // Twelve minutes old, so within the 30 minutes and still open to cancellation; the 45
            // minutes of the other sale put it past the limit. Together they give both looks of
            // the details.
            SaleFields within = splitCreditSale(QStringLiteral("nfce-ok"), w.now - 12min, w.now);
            w.save(within);
            w.authorizeNfce(QStringLiteral("nfce-ok"), w.now - 12min, 1234);
            w.save(historySale(QStringLiteral("nfce-late"), w.now - 45min));
            w.authorizeNfce(QStringLiteral("nfce-late"), w.now - 45min, 1233);
            w.show(size - QSize(80, 64));
            w.screen->window()->move(0, 0);

            w.pressAction(QStringLiteral("view_sale_nfce-ok"), QStringLiteral("nfce-ok"));
            SaleDetailsDialog *dialog = w.details();
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(saveScreenshot(*dialog, QStringLiteral("history_nfce_") + suffix));
            w.press(dialog, QStringLiteral("cancel_sale_button"));
            QDialog *asking = w.justificationDialog();
            ASSERT_NE(asking, nullptr);
            // Fourteen characters, one below the minimum. Confirming is refused, so the dialog
            // stays open with its error in the picture and nothing is cancelled.
            QTest::keyClicks(asking->findChild<QPlainTextEdit *>(
                                 QStringLiteral("nfce_cancel_justification_input")),
                             QStringLiteral("Cliente desist"));
            w.press(asking, QStringLiteral("confirm_cancel_nfce_button"));
            EXPECT_TRUE(
                saveScreenshot(*asking, QStringLiteral("history_nfce_justification_") + suffix));
            // Passes the two dialogs along with the screen, for a single picture that shows how
            // they lie over it.
            EXPECT_TRUE(saveScreenshot(*w.screen, {dialog, asking},
                                       QStringLiteral("history_nfce_over_screen_") + suffix));
            // The justification is closed first because it belongs to the details.
            asking->reject();
            dialog->reject();
            settle();

            w.pressAction(QStringLiteral("view_sale_nfce-late"), QStringLiteral("nfce-late"));
            ASSERT_NE(w.details(), nullptr);
            EXPECT_TRUE(
                saveScreenshot(*w.details(), QStringLiteral("history_nfce_late_") + suffix));
            w.details()->reject();
            settle();
        }
    }
    // As above, later tests should not inherit the dark theme.
    ApplicationTheme::apply(AppTheme::lightTheme());
}

} // namespace
} // namespace pellacorda

/*
 * Runs the SQLite cash register store against a test database and checks what it writes, refuses
 * and reads back. The store's own calls are used where they are under test, while storeSession,
 * storeMovement, insertRow and plain SQL put the surrounding rows in place, including some the
 * store would refuse. Pages of closed sessions come back as tasks, which awaitTask waits for.
 * Several refusals are checked by their text and again by the rows left behind. The last test
 * holds the paged history against a slower reading of the same rows in memory.
 */
#include "core/storage/background_reader.h"
#include "features/cash_register/infrastructure/sqlite_cash_register_repository.h"

#include "support/await_task.h"
#include "support/cash_register_fixture.h"
#include "support/failure_of.h"
#include "support/scoped_time_zone.h"
#include "support/test_database.h"

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace pellacorda {
namespace {

using namespace fixtures;

// One text covers both a closed and an unknown session, so a caller cannot tell the two apart by
// it. The category text below does the same for removed and unknown categories.
const QString sessionGone = QStringLiteral("StateError: O turno já foi fechado ou não existe.");
const QString categoryGone = QStringLiteral("StateError: A categoria foi removida ou não existe.");

class SqliteCashRegisterRepositoryTest : public ::testing::Test
{
protected:
    // Asks the database directly, so a check of what was written does not lean on the store under
    // test. The query has to yield a row, as a COUNT does, because execAndGet throws without one.
    int count(const char *sql) { return database.database().execAndGet(sql).getInt(); }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the reader and the store, which are both built on database.service(), are gone
    // before the database is.
    TestDatabase database;
    BackgroundReader reads{database.service()};
    SqliteCashRegisterRepository store{database.service(), reads};
};

// Puts ids and receipt numbers into one text, with "-" for no number, so that a single comparison
// covers both the order and the numbers.
QString describe(const QList<CashMovement> &movements)
{
    QStringList lines;
    for (const CashMovement &movement : movements) {
        lines << movement.id() + QLatin1Char(' ') +
                     (movement.receiptNumber() ? QString::number(*movement.receiptNumber())
                                               : QStringLiteral("-"));
    }
    return lines.join(QLatin1Char(','));
}

TEST_F(SqliteCashRegisterRepositoryTest, AnEmptyFileHasNoSessions)
{
    EXPECT_FALSE(store.getActiveSession());
    // The arguments are the closing day to filter by, here none, the page counted from 0, and the
    // page size.
    const ClosedShiftPage page = fixtures::awaitTask(store.closedSessionPage(std::nullopt, 0, 10));
    EXPECT_TRUE(page.shifts.isEmpty());
    EXPECT_EQ(page.totalCount, 0);
    EXPECT_FALSE(store.getSessionById(QStringLiteral("s-1")));
}

TEST_F(SqliteCashRegisterRepositoryTest, OpensOneSessionAtATimeAndReadsItBackWithItsMovements)
{
    // The opening movement travels inside the session, and openSession has to store both.
    CashSessionFields fields = cashSession(QStringLiteral("s-1")).fields();
    fields.movements = {cashMovement(QStringLiteral("m-open"), QStringLiteral("s-1"),
                                     CashMovementType::opening, 100)};
    const CashSession session(fields);
    store.openSession(session);

    const std::optional<CashSession> active = store.getActiveSession();
    ASSERT_TRUE(active);
    // Maps are compared because session equality ignores amounts and notes. The movement is
    // compared separately, as the session's map does not contain it.
    EXPECT_EQ(active->toMap(), session.toMap());
    ASSERT_EQ(active->movements().size(), 1);
    EXPECT_EQ(active->movements().first().toMap(), session.movements().first().toMap());

    CashSessionFields second = cashSession(QStringLiteral("s-2")).fields();
    second.movements = {cashMovement(QStringLiteral("m-open-2"), QStringLiteral("s-2"),
                                     CashMovementType::opening, 50)};
    // The second session has its own ids, so nothing but the shift that is already open stands in
    // its way.
    EXPECT_EQ(failureOf([&] { store.openSession(CashSession(second)); }),
              QStringLiteral("StateError: Já existe um turno de caixa aberto."));
    // The refused session brought a movement along. Both counts staying at 1 shows that no part of
    // it was kept, neither the session row nor m-open-2.
    EXPECT_EQ(count("SELECT COUNT(*) FROM cash_session"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM cash_movement"), 1);
}

TEST_F(SqliteCashRegisterRepositoryTest, NeverRewritesAStoredSessionOrMovement)
{
    storeSession(database.service(),
                 cashSession(QStringLiteral("s-1"), CashSessionStatus::closed,
                             at("2026-03-05T08:00:00.000"), at("2026-03-05T18:00:00.000")));
    storeMovement(database.service(), cashMovement(QStringLiteral("m-1"), QStringLiteral("s-1"),
                                                   CashMovementType::supply, 20));

    // The same id again, now open: refused instead of reopening the closed shift.
    EXPECT_FALSE(
        failureOf([&] { store.openSession(cashSession(QStringLiteral("s-1"))); }).isEmpty());
    // An insert that replaced the row on a repeated id would show up here as an open session.
    EXPECT_EQ(store.getSessionById(QStringLiteral("s-1"))->status(), CashSessionStatus::closed);

    // With s-2 open, the next movement has a session that accepts it, which leaves the reused id
    // m-1 as the reason for the refusal.
    store.openSession(cashSession(QStringLiteral("s-2")));
    EXPECT_FALSE(failureOf([&] {
                     store.addMovement(cashMovement(QStringLiteral("m-1"), QStringLiteral("s-2"),
                                                    CashMovementType::supply, 999));
                 }).isEmpty());
    // Read through s-1, so this catches a movement that was moved over to s-2 as well as one whose
    // amount became 999.
    const QList<CashMovement> kept = store.getMovementsForSession(QStringLiteral("s-1"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().amount(), 20);
}

TEST_F(SqliteCashRegisterRepositoryTest, AddsMovementsOnlyToAnOpenSession)
{
    storeSession(database.service(),
                 cashSession(QStringLiteral("closed"), CashSessionStatus::closed,
                             at("2026-03-04T08:00:00.000"), at("2026-03-04T18:00:00.000")));
    storeSession(database.service(), cashSession(QStringLiteral("open")));
    // The session's name goes into the movement id, which gives each attempt an id of its own and
    // rules out a clash of ids as the cause of a refusal.
    const auto supplyInto = [](const QString &session) {
        return cashMovement(QStringLiteral("sup-") + session, session, CashMovementType::supply,
                            20);
    };

    store.addMovement(supplyInto(QStringLiteral("open")));
    EXPECT_EQ(failureOf([&] { store.addMovement(supplyInto(QStringLiteral("closed"))); }),
              sessionGone);
    EXPECT_EQ(failureOf([&] { store.addMovement(supplyInto(QStringLiteral("unknown"))); }),
              sessionGone);
    // The single row is the supply into the open session; the two refused ones left nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM cash_movement"), 1);
}

TEST_F(SqliteCashRegisterRepositoryTest, ReadsMovementsByTimeThenIdWithTheirSalesReceiptNumbers)
{
    store.openSession(cashSession(QStringLiteral("s-1")));
    insertRow(database.service(), "sale_receipt_number", {{"sale_id", "sale-7"}});
    // The row id SQLite gave the insert is the receipt number. It has to be fetched at once,
    // because the next insert on this connection would change it.
    const qint64 number = database.database().getLastInsertRowid();
    CashMovementFields sale =
        cashMovement(QStringLiteral("sale-7-m0"), QStringLiteral("s-1"), CashMovementType::sale, 95)
            .fields();
    // The reference ties the movement to the sale, and through it to the receipt number. The
    // number is looked up when movements are read; it is not part of the movement's own row.
    sale.referenceId = QStringLiteral("sale-7");
    storeMovement(database.service(), CashMovement(sale));
    storeMovement(database.service(),
                  cashMovement(QStringLiteral("a-supply"), QStringLiteral("s-1"),
                               CashMovementType::supply, 5, PaymentMethod::cash,
                               at("2026-03-05T09:00:00.000")));
    storeMovement(database.service(), cashMovement(QStringLiteral("z-early"), QStringLiteral("s-1"),
                                                   CashMovementType::supply, 5, PaymentMethod::cash,
                                                   at("2026-03-05T08:30:00.000")));

    // By id alone the order would be a-supply, sale-7-m0, z-early. Having z-early in front, at
    // 08:30, shows that time comes before id.
    EXPECT_EQ(describe(store.getMovementsForSession(QStringLiteral("s-1"))),
              QStringLiteral("z-early -,a-supply -,sale-7-m0 %1").arg(number));
}

TEST_F(SqliteCashRegisterRepositoryTest, AMovementThatCannotBeReadNamesItselfAndItsSession)
{
    storeSession(database.service(), cashSession(QStringLiteral("s-1")));
    // Written as plain SQL because a CashMovement cannot hold the method "cheque": reading it is
    // exactly what fails.
    database.database().exec(
        "INSERT INTO cash_movement (id, session_id, type, amount, payment_method, created_at) "
        "VALUES ('m-bad', 's-1', 'sale', 10, 'cheque', '2026-03-05T09:00:00.000')");

    // One unreadable movement fails the whole read. Skipping it would return a session whose
    // expected cash is silently wrong. Just the start of the text is compared, so the cause after
    // the colon is left open.
    const QString failure = failureOf([&] { store.getActiveSession(); });
    EXPECT_TRUE(failure.startsWith(
        QStringLiteral("FormatError: Movimentação m-bad do turno s-1 não pôde ser lida: ")))
        << failure.toStdString();
}

TEST_F(SqliteCashRegisterRepositoryTest, PagesTheClosedSessionsNewestClosingFirst)
{
    // The first two sessions overlap: "old" was opened a day before "late-opened" but closed after
    // it, at 18:00 against 12:00 on 2 March. Sorting by opening time would swap them.
    storeSession(database.service(),
                 cashSession(QStringLiteral("old"), CashSessionStatus::closed,
                             at("2026-03-01T08:00:00.000"), at("2026-03-02T18:00:00.000")));
    storeSession(database.service(),
                 cashSession(QStringLiteral("late-opened"), CashSessionStatus::closed,
                             at("2026-03-02T08:00:00.000"), at("2026-03-02T12:00:00.000")));
    storeSession(database.service(),
                 cashSession(QStringLiteral("newest"), CashSessionStatus::closed,
                             at("2026-03-03T08:00:00.000"), at("2026-03-03T18:00:00.000")));
    // Opened last of all and still open, so it must neither appear on a page nor be counted.
    storeSession(database.service(), cashSession(QStringLiteral("open"), CashSessionStatus::open,
                                                 at("2026-03-04T08:00:00.000")));
    const auto idsOf = [](const ClosedShiftPage &page) {
        QStringList ids;
        for (const ClosedShift &shift : page.shifts)
            ids << shift.session.id();
        return ids;
    };
    const ClosedShiftPage first = fixtures::awaitTask(store.closedSessionPage(std::nullopt, 0, 2));
    EXPECT_EQ(idsOf(first), (QStringList{QStringLiteral("newest"), QStringLiteral("old")}));
    // The total counts all sessions that match, here 3, and not the 2 on this page.
    EXPECT_EQ(first.totalCount, 3);
    // Page 1 of size 2 skips two rows and holds the one that remains.
    EXPECT_EQ(idsOf(fixtures::awaitTask(store.closedSessionPage(std::nullopt, 1, 2))),
              QStringList{QStringLiteral("late-opened")});
    // The day is the day of closing: "old" was opened on 1 March and still belongs to 2 March. The
    // total follows the filter and drops from 3 to 2.
    const ClosedShiftPage ofDay =
        fixtures::awaitTask(store.closedSessionPage(QDate(2026, 3, 2), 0, 10));
    EXPECT_EQ(idsOf(ofDay), (QStringList{QStringLiteral("old"), QStringLiteral("late-opened")}));
    EXPECT_EQ(ofDay.totalCount, 2);
    // Sessions on a page come without their movements. Working out the drawer from such a session
    // would give the initial amount alone, so each ClosedShift carries the expected cash beside
    // it.
    EXPECT_TRUE(first.shifts.first().session.movements().isEmpty());
}

TEST_F(SqliteCashRegisterRepositoryTest, ClosesFromTheSessionAsItStandsInsideTheClose)
{
    store.openSession(cashSession(QStringLiteral("s-1")));
    // Stored by the sale store after the caller last read the session.
    storeMovement(database.service(),
                  cashMovement(QStringLiteral("sale-1-m0"), QStringLiteral("s-1"),
                               CashMovementType::sale, 95));
    // The rule receives the session as closeSession finds it. Writing the expected cash into the
    // note makes visible which movements were taken into account.
    const ClosingNoteRule noteOf = [](const CashSession &open) {
        return QString::number(open.expectedCashInDrawer());
    };

    // The declared cash of 190 differs from the expected 195, and the closing goes through all the
    // same.
    const CashSession closed =
        store.closeSession(QStringLiteral("s-1"), at("2026-03-05T18:00:00.000"), 190, noteOf);
    // 100 + 95 = 195. A note made from the session as it was opened, before the sale was stored,
    // would read 100.
    EXPECT_EQ(closed.closingNotes(), QStringLiteral("195"));
    EXPECT_EQ(closed.movements().size(), 1);
    const CashSession stored = *store.getSessionById(QStringLiteral("s-1"));
    // The returned session has to be what was stored, so a caller can use it without reading the
    // row again.
    EXPECT_EQ(stored.toMap(), closed.toMap());
    EXPECT_EQ(stored.closedAt(), at("2026-03-05T18:00:00.000"));
    EXPECT_EQ(stored.declaredCash(), 190);

    // A closed row never changes again, nor does an unknown id close anything.
    EXPECT_EQ(failureOf([&] {
                  store.closeSession(QStringLiteral("s-1"), at("2026-03-05T19:00:00.000"), 1,
                                     noteOf);
              }),
              sessionGone);
    EXPECT_EQ(failureOf([&] {
                  store.closeSession(QStringLiteral("nope"), at("2026-03-05T19:00:00.000"), 1,
                                     noteOf);
              }),
              sessionGone);
    // The refused call for s-1 carried another closing time and a declared cash of 1; if either
    // had been written, this map would differ.
    EXPECT_EQ(store.getSessionById(QStringLiteral("s-1"))->toMap(), closed.toMap());
}

// Gives each test an open session s-1 and an active category c-1, the two things a categorized
// bleed depends on. A test then takes one away or swaps it to meet a particular refusal.
class CategorizedBleedTest : public SqliteCashRegisterRepositoryTest
{
protected:
    void SetUp() override
    {
        store.openSession(cashSession(QStringLiteral("s-1")));
        store.createPaymentCategory(QStringLiteral("c-1"), QStringLiteral("Fornecedor"));
    }

    // The defaults describe a bleed that the store accepts, and the type and session parameters
    // let a case break one condition at a time. The id is b-1 throughout, so a test can store one
    // of these at most.
    CashMovement bleed(double amount = 10,
                       std::optional<QString> reason = std::nullopt,
                       CashMovementType type = CashMovementType::bleed,
                       const QString &session = QStringLiteral("s-1"))
    {
        CashMovementFields fields =
            cashMovement(QStringLiteral("b-1"), session, type, amount).fields();
        fields.reason = std::move(reason);
        fields.operatorId = QStringLiteral("adm-1");
        fields.operatorName = QStringLiteral("Ana");
        return CashMovement(fields);
    }
};

TEST_F(CategorizedBleedTest, StoresTheTrimmedReasonAndTheCategoryNameOfTheMoment)
{
    // Even 0.001 is accepted, as the amount only has to be above zero and finite. The trimmed
    // reason and the category name are on the returned movement, not on the one passed in, so
    // callers should go on with the returned one.
    const CashMovement stored = store.addCategorizedBleed(
        bleed(0.001, QStringLiteral("  troco do fornecedor  ")), QStringLiteral("c-1"));
    EXPECT_EQ(stored.reason(), QStringLiteral("troco do fornecedor"));
    EXPECT_EQ(stored.categoryName(), QStringLiteral("Fornecedor"));

    // Renaming and then removing the category must not reach back into the stored bleed. The name
    // is copied when the bleed is written, so it stays "Fornecedor" after the category became
    // "Fornecedores" and was removed.
    store.updatePaymentCategory(QStringLiteral("c-1"), QStringLiteral("Fornecedores"));
    store.removePaymentCategory(QStringLiteral("c-1"));
    const CashMovement read = store.getMovementsForSession(QStringLiteral("s-1")).first();
    // Comparing the maps covers every column, among them the category name, which a lookup at
    // reading time could no longer find.
    EXPECT_EQ(read.toMap(), stored.toMap());
    EXPECT_EQ(read.categoryId(), QStringLiteral("c-1"));
    EXPECT_EQ(read.operatorName(), QStringLiteral("Ana"));
}

TEST_F(CategorizedBleedTest, RefusesWithoutWritingAnything)
{
    // Leaves c-1 removed and c-2 active, so the cases for type and session use a valid category
    // and cannot fail on it.
    store.removePaymentCategory(QStringLiteral("c-1"));
    store.createPaymentCategory(QStringLiteral("c-2"), QStringLiteral("Retirada"));
    storeSession(database.service(),
                 cashSession(QStringLiteral("s-old"), CashSessionStatus::closed,
                             at("2026-03-04T08:00:00.000"), at("2026-03-04T18:00:00.000")));
    struct Row
    {
        const char *name;
        std::function<void()> call;
        QString failure;
    };
    const QString c2 = QStringLiteral("c-2");
    // Each case breaks one condition. A supply is turned down with the text about the amount
    // although its 10 is valid, so that text covers a wrong type too. A category id of blanks
    // counts as none chosen.
    const Row rows[] = {
        {"a supply",
         [&] { store.addCategorizedBleed(bleed(10, {}, CashMovementType::supply), c2); },
         QStringLiteral("ArgumentError: A sangria deve ter valor positivo e finito.")},
        {"no category", [&] { store.addCategorizedBleed(bleed(), QStringLiteral("  ")); },
         QStringLiteral("ArgumentError: Selecione uma categoria de sangria.")},
        {"a removed category", [&] { store.addCategorizedBleed(bleed(), QStringLiteral("c-1")); },
         categoryGone},
        {"a closed session",
         [&] {
             store.addCategorizedBleed(
                 bleed(10, {}, CashMovementType::bleed, QStringLiteral("s-old")), c2);
         },
         sessionGone},
    };
    // The cases share one database and one movement id, which works because none of them may
    // write: a bleed left by an earlier case would get in the way of a later one.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(failureOf(row.call), row.failure);
    }
    // Counted once at the end, so a zero clears all the cases together.
    EXPECT_EQ(count("SELECT COUNT(*) FROM cash_movement"), 0);
}

TEST_F(SqliteCashRegisterRepositoryTest, KeepsCategoryNamesUniqueAmongTheActiveOnes)
{
    const QString duplicate =
        QStringLiteral("StateError: Já existe uma categoria ativa com este nome ou identificador.");
    const QString badName =
        QStringLiteral("ArgumentError: Informe um nome de categoria entre 1 e 100 caracteres.");
    // Given with outer blanks, which do not count when names are compared: " fornecedor " below
    // clashes with this one, and so does "FORNECEDOR", since case is ignored as well.
    store.createPaymentCategory(QStringLiteral("c-1"), QStringLiteral("  Fornecedor "));
    store.createPaymentCategory(QStringLiteral("c-2"), QStringLiteral("Aluguel"));

    EXPECT_EQ(failureOf([&] {
                  store.createPaymentCategory(QStringLiteral("c-3"),
                                              QStringLiteral(" fornecedor "));
              }),
              duplicate);
    EXPECT_EQ(failureOf([&] {
                  // The name is free this time and the id is taken; creating reports both clashes
                  // with the same text.
                  store.createPaymentCategory(QStringLiteral("c-2"), QStringLiteral("Outro"));
              }),
              duplicate);
    EXPECT_EQ(failureOf([&] {
                  // An update names a category that already exists, so the name alone can clash,
                  // and the text leaves the identifier out.
                  store.updatePaymentCategory(QStringLiteral("c-2"), QStringLiteral("FORNECEDOR"));
              }),
              QStringLiteral("StateError: Já existe uma categoria ativa com este nome."));
    EXPECT_EQ(failureOf([&] {
                  store.createPaymentCategory(QStringLiteral("  "), QStringLiteral("Outro"));
              }),
              QStringLiteral("ArgumentError: O id da categoria não pode ser vazio."));
    EXPECT_EQ(failureOf([&] {
                  // Blanks trim down to a length of 0, which is below the minimum of 1.
                  store.createPaymentCategory(QStringLiteral("c-4"), QStringLiteral("   "));
              }),
              badName);
    EXPECT_EQ(failureOf([&] {
                  // After trimming, 101 letters remain, one over the limit.
                  store.createPaymentCategory(QStringLiteral("c-4"),
                                              QStringLiteral(" ") + QString(101, u'x'));
              }),
              badName);
    // The limit applies to the trimmed name: 100 letters and two blanks make 102 characters and
    // still pass. The id c-4 was refused twice above, so its success here also shows that those
    // attempts left no row.
    store.createPaymentCategory(QStringLiteral("c-4"), QString(100, u'x') + QStringLiteral("  "));

    // A removed category counts as gone from here on: removing it again or renaming it is refused,
    // as for an unknown id.
    store.removePaymentCategory(QStringLiteral("c-1"));
    EXPECT_EQ(failureOf([&] { store.removePaymentCategory(QStringLiteral("c-1")); }), categoryGone);
    EXPECT_EQ(failureOf([&] {
                  store.updatePaymentCategory(QStringLiteral("c-1"), QStringLiteral("Nome"));
              }),
              categoryGone);
    // The removal has freed the name, so another id may now take it.
    store.createPaymentCategory(QStringLiteral("c-5"), QStringLiteral("fornecedor"));
    store.updatePaymentCategory(QStringLiteral("c-2"), QStringLiteral(" Água "));

    QStringList listed;
    // Three letters are enough to tell the names apart and keep the 100 letters of c-4 out of the
    // expected list.
    for (const PaymentCategory &category : store.getPaymentCategories())
        listed << category.id + QLatin1Char('=') + category.name.left(3);
    // The removed c-1 is missing and "Água" is listed without its blanks. It comes last, behind
    // the x's, and not in front among the A's.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("c-5=for"), QStringLiteral("c-4=xxx"),
                                   QStringLiteral("c-2=Águ")}));
}

// The closed history as it was read before it was paged in the database: every session with its
// movements, the closed ones with an instant, newest closing first, filtered by local day in
// memory.
QList<CashSession> closedHistoryReadWhole(TestDatabase &database,
                                          SqliteCashRegisterRepository &store,
                                          const std::optional<QDate> &day)
{
    QList<CashSession> closed;
    // This order survives among sessions with the same closing instant, because the sort below is
    // stable.
    SQLite::Statement ids(database.database(),
                          "SELECT id FROM cash_session ORDER BY opened_at DESC");
    while (ids.executeStep()) {
        // getSessionById reads each session in full with its movements, so the expected cash can
        // be worked out from them. The id has just come from the table, so there is a session to
        // dereference.
        CashSession session =
            *store.getSessionById(QString::fromStdString(ids.getColumn(0).getString()));
        // A closed session without a closing instant is left out: it belongs to no day and has no
        // place in an order by closing. The day is taken in local time, so the result depends on
        // the time zone in force.
        if (session.status() == CashSessionStatus::closed && session.closedAt() &&
            (!day || toLocalDateTime(*session.closedAt()).date() == *day))
            closed.append(std::move(session));
    }
    // Both closing instants can be dereferenced because the loop kept no session without one.
    std::stable_sort(closed.begin(), closed.end(), [](const CashSession &a, const CashSession &b) {
        return *a.closedAt() > *b.closedAt();
    });
    return closed;
}

// Holds closedSessionPage against closedHistoryReadWhole on 45 generated sessions, once without a
// filter and once for each of nine days, page by page.
TEST(SqliteCashRegisterRepositoryReferenceTest, PagesReadWhatTheWholeHistoryGave)
{
    // Set before any time is built or read. Local days decide the filter, and this zone is three
    // hours behind UTC, so a filter by UTC day would move sessions closed after 21:00 to the next
    // day and fail.
    const ScopedTimeZone saoPaulo("America/Sao_Paulo");
    // The fixed seed lets a failing run be repeated with the same data.
    std::mt19937 random(43);
    // Gives a number from 0 up to, but not including, the limit, which has to be above 0.
    const auto pick = [&random](int below) { return int(random() % unsigned(below)); };
    TestDatabase database;
    BackgroundReader reads(database.service());
    SqliteCashRegisterRepository store(database.service(), reads);
    const TimePoint start = at("2026-03-08T20:00:00.000");
    // Spellings as a row might hold them. "CLOSED" and the unknown "fechado" read as closed and
    // "Open" as open, so the paging query has to apply the same rule as the code that reads a
    // status from its text.
    const char *const statuses[] = {"closed", "closed", "CLOSED", "fechado", "open", "Open"};
    // The two ways of reading must agree on which of these stored texts count as cash, or the
    // expected drawer amounts will differ.
    const char *const methods[] = {"cash", "dinheiro", "pix", "creditCard", "debitCard"};
    const CashMovementType types[] = {CashMovementType::opening, CashMovementType::supply,
                                      CashMovementType::bleed, CashMovementType::sale,
                                      CashMovementType::saleCancellation};
    for (int n = 0; n < 45; ++n) {
        const QString id = QStringLiteral("s-%1").arg(n, 2, 10, QLatin1Char('0'));
        // Opening times can repeat, closing times cannot. From 20:00, the closings advance by 7
        // minutes for each session and are shifted by 0, 2 or 4 days: session 34 closes at 23:58
        // and session 35 at 00:05 the next day. The added milliseconds stay under one second, too
        // little to bridge 7 minutes.
        const TimePoint openedAt = start + std::chrono::minutes(97 * pick(60));
        // Distinct closing instants, many near midnight.
        const TimePoint closedAt = start + std::chrono::minutes(7 * n + 2880 * pick(3)) +
                                   std::chrono::milliseconds(pick(1000));
        // About one session in eight gets no closing instant even though it is built as closed,
        // and both readings have to leave it out.
        CashSession session = cashSession(id, CashSessionStatus::closed, openedAt,
                                          pick(8) == 0 ? std::nullopt : std::optional(closedAt),
                                          double(pick(20000)) / 100);
        insertRow(database.service(), "cash_session", session.toMap());
        // Changed by SQL after the insert, because a CashSession writes its status from the enum
        // and cannot produce spellings such as "fechado".
        database.database().exec(
            "UPDATE cash_session SET status = '" +
            std::string(statuses[pick(std::size(statuses))]) + "', declared_cash = " +
            (pick(4) == 0 ? std::string("NULL") : std::to_string(pick(50000) / 100.0)) +
            " WHERE id = '" + id.toStdString() + "'");
        // Between 0 and 29 movements, so sessions without any are covered as well.
        for (int m = pick(30); m > 0; --m) {
            // Amounts run from 0.01 to 999.99 and are never 0, which the constructor would refuse.
            // The times span five minutes at most, so several movements of a session can share an
            // instant.
            CashMovement movement =
                cashMovement(id + QStringLiteral("-m%1").arg(m), id, types[pick(std::size(types))],
                             double(1 + pick(99999)) / 100, PaymentMethod::cash,
                             openedAt + std::chrono::minutes(pick(5)));
            insertRow(database.service(), "cash_movement", movement.toMap());
            // The movement was built as cash; its stored method is replaced here so that spellings
            // outside the enum's own names occur too.
            database.database().exec("UPDATE cash_movement SET payment_method = '" +
                                     std::string(methods[pick(std::size(methods))]) +
                                     "' WHERE id = '" + movement.id().toStdString() + "'");
        }
    }

    std::vector<std::optional<QDate>> days = {std::nullopt};
    // Covers 7 to 15 March. The closings fall between 8 and 13 March, so days without a single
    // session are asked for as well.
    for (int offset = -1; offset < 8; ++offset)
        days.push_back(QDate(2026, 3, 8).addDays(offset));
    for (const std::optional<QDate> &day : days) {
        SCOPED_TRACE(day ? day->toString(Qt::ISODate).toStdString() : "every day");
        const QList<CashSession> whole = closedHistoryReadWhole(database, store, day);
        // Guards the sample itself: with more than 25 sessions there are at least three pages of
        // ten, so a middle page is tested and not just the first and last.
        if (!day) {
            ASSERT_GT(whole.size(), 25);
        }
        // The loop also asks for an empty page when the size is a multiple of ten: 20 sessions
        // give pages 0, 1 and 2. A day without sessions still asks for page 0.
        for (int page = 0; page <= int(whole.size()) / 10; ++page) {
            const ClosedShiftPage read =
                fixtures::awaitTask(store.closedSessionPage(day, page, 10));
            // The total must be the same on every page, an empty one included.
            EXPECT_EQ(read.totalCount, whole.size());
            // mid returns a shorter or an empty list near the end, which is what the last page
            // should hold.
            const QList<CashSession> expected = whole.mid(page * 10, 10);
            // Stops the test on a mismatch, because the loop below uses the same index for both
            // lists.
            ASSERT_EQ(read.shifts.size(), expected.size()) << "page " << page;
            for (int row = 0; row < expected.size(); ++row) {
                const ClosedShift &shift = read.shifts[row];
                // The session's map does not include movements, so a page that leaves them out can
                // still match the full reading.
                EXPECT_EQ(shift.session.toMap(), expected[row].toMap());
                // The page brings this amount ready-made, while the other side adds up the
                // movements it has read. The doubles are compared exactly, so both ways have to
                // round alike.
                EXPECT_EQ(shift.expectedCashInDrawer, expected[row].expectedCashInDrawer());
            }
        }
    }
}

} // namespace
} // namespace pellacorda

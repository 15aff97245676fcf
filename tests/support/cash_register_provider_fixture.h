/*
 * Wires a CashRegisterProvider to a SQLite repository, a clock the test sets and printers that
 * record, so a test can run an operation and then look at what was stored or printed. Helpers such
 * as open() run the provider's task to its end, while storedMovements() and sessionCount() query
 * the database directly and so do not depend on the provider's own state. Opening and movement
 * receipts pass through wrappers that can wait before they hand over to the recording printers.
 */
#pragma once

// The cash register service over a real database file holding the shop's company, signed in as
// an administrator, with the receipt printers and the sales summary standing in as
// fake_cash_receipt_printers.h describes.
#include "core/storage/background_reader.h"
#include "features/cash_register/application/cash_register_provider.h"
#include "features/cash_register/infrastructure/sqlite_cash_register_repository.h"
#include "features/issuer/infrastructure/sqlite_issuer_repository.h"
#include "support/await_task.h"
#include "support/cash_register_fixture.h"
#include "support/dialog_outcome.h"
#include "support/fake_cash_receipt_printers.h"
#include "support/operator_session_fixture.h"
#include "support/test_database.h"

#include <qcoro/qcorotimer.h>

#include <SQLiteCpp/Database.h>

#include <chrono>

namespace pellacorda::fixtures {

// Keeps the operation that prints waiting for `delay` first, so a screen can be seen busy.
class SlowOpeningPrinter : public OpeningReceiptPrinter
{
public:
    explicit SlowOpeningPrinter(RecordingOpeningPrinter &printer) : m_printer(printer) {}
    // Taking the session by value lets the coroutine keep its own copy across the sleep, when the
    // caller's object may be gone.
    QCoro::Task<std::optional<QString>> printOpening(CashSession session) override
    {
        // At the default of 0 nothing is awaited here. With 50 ms the coroutine suspends and the
        // event loop runs on, while the operation that awaits the receipt stays unfinished.
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        QCoro::Task<std::optional<QString>> printing = m_printer.printOpening(std::move(session));
        co_return co_await std::move(printing);
    }
    std::chrono::milliseconds delay{0};

private:
    RecordingOpeningPrinter &m_printer;
};

class SlowMovementPrinter : public MovementReceiptPrinter
{
public:
    explicit SlowMovementPrinter(RecordingMovementPrinter &printer) : m_printer(printer) {}
    QCoro::Task<std::optional<QString>> printMovement(CashSession session,
                                                      CashMovement movement) override
    {
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        QCoro::Task<std::optional<QString>> printing =
            m_printer.printMovement(std::move(session), std::move(movement));
        co_return co_await std::move(printing);
    }
    // Read when printing starts, so set it before the operation that prints; a later change does
    // not shorten a wait already begun.
    std::chrono::milliseconds delay{0};

private:
    RecordingMovementPrinter &m_printer;
};

// Creates the category through the service and gives its id.
inline QString createdCategory(CashRegisterProvider &provider, const QString &name)
{
    awaitTask(provider.createPaymentCategory(name));
    // The new category is found by its name: if two share it, the first in the provider's list is
    // taken, and an empty id means that none matched.
    for (const PaymentCategory &category : provider.paymentCategories()) {
        if (category.name == name)
            return category.id;
    }
    return {};
}

struct CashRegisterProviderFixture
{
    CashRegisterProviderFixture()
    {
        // Members are initialised before this body runs, so the provider already exists when the
        // administrator is bound and the shop is saved.
        operators.bindAdministrator();
        Issuer shop;
        shop.id = QStringLiteral("loja-1");
        shop.name = QStringLiteral("Padaria Central Ltda");
        shop.document = QStringLiteral("11222333000181");
        issuers.saveIssuer(shop);
    }

    CashSession open(double amount = 100) { return awaitTask(provider.openSession(amount)); }
    QString categoryNamed(const QString &name) { return createdCategory(provider, name); }
    // One text per stored movement of the file, oldest first: "type amount reason category".
    QStringList storedMovements()
    {
        // Movements with equal times are ordered by id, which happens easily because `now` stands
        // still until a test moves it. A NULL reason or category reads as "-", so each line keeps
        // its four parts.
        SQLite::Statement rows(database.database(),
                               "SELECT type, amount, COALESCE(reason, '-'), "
                               "COALESCE(category_name, '-') FROM cash_movement "
                               "ORDER BY created_at, id");
        QStringList lines;
        while (rows.executeStep()) {
            // Reason and category are filled in by one call, so a reason that contains "%4" is not
            // taken for a place to fill. An amount of 50.0 appears as "50".
            lines << QStringLiteral("%1 %2 %3 %4")
                         .arg(QString::fromStdString(rows.getColumn(0).getString()))
                         .arg(rows.getColumn(1).getDouble())
                         .arg(QString::fromStdString(rows.getColumn(2).getString()),
                              QString::fromStdString(rows.getColumn(3).getString()));
        }
        return lines;
    }
    int sessionCount()
    {
        return database.database().execAndGet("SELECT COUNT(*) FROM cash_session").getInt();
    }

    // Handles the events until the closed-shift reads have come back and been shown.
    void settle() { fixtures::settle(reads); }

    // The order of these members matters: each is built from ones above it, and the provider,
    // which takes most of them, comes last and is destroyed first.
    TestDatabase database;
    BackgroundReader reads{database.service()};
    SqliteCashRegisterRepository store{database.service(), reads};
    OperatorSessionFixture operators;
    FakeSessionSummaries summaries;
    SqliteIssuerRepository issuers{database.service()};
    RecordingOpeningPrinter openingPrinter;
    RecordingMovementPrinter movementPrinter;
    RecordingClosingPrinter closingPrinter;
    SlowOpeningPrinter slowOpeningPrinter{openingPrinter};
    SlowMovementPrinter slowMovementPrinter{movementPrinter};
    TimePoint now = at("2026-03-05T08:00:00.000");
    // `store` fills two of the provider's dependencies. The clock reads `now` through `this` at
    // each call, so assigning `now` takes effect at once, and the fixture must stay at its
    // address.
    CashRegisterProvider provider{{operators.session, store, store, summaries, issuers,
                                   slowOpeningPrinter, slowMovementPrinter, closingPrinter},
                                  [this] { return now; }};
};

} // namespace pellacorda::fixtures

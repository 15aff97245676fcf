/*
 * Implements the three receipt printer interfaces and the sales summary source in memory, with
 * public fields that choose each result. Calls log what they were given before they return or
 * throw, so failed calls appear in the logs too. The opening and movement printers turn their
 * outcome into a result through one shared helper, while the closing printer picks its result from
 * its own fields. Settings stay in force until a test changes them.
 */
#pragma once

// Stand-ins for the cash register's receipt printers and its reader of the sales summaries. Each
// records what it was given and answers as a test sets it: a PDF sentence, nothing (printed), or a
// failure.
#include "core/domain/errors.h"
#include "features/cash_register/domain/closing_receipt_printer.h"
#include "features/cash_register/domain/movement_receipt_printer.h"
#include "features/cash_register/domain/opening_receipt_printer.h"
#include "features/cash_register/domain/session_sales_summary_source.h"

#include <QStringList>

#include <optional>

namespace pellacorda::fixtures {

// What one printer call does.
struct PrintOutcome
{
    std::optional<QString> pdfText{}; // none: printed
    bool fails = false;

    static PrintOutcome printed() { return {}; }
    static PrintOutcome savedAs(QString text) { return {std::move(text), false}; }
    static PrintOutcome failing() { return {std::nullopt, true}; }
};

// Failure wins over text: when `fails` is set, `pdfText` is ignored. The printers call this inside
// a coroutine, so the exception reaches whoever awaits the task.
inline std::optional<QString> answer(const PrintOutcome &outcome)
{
    if (outcome.fails)
        throw GeneralError(QStringLiteral("falha da impressora"));
    return outcome.pdfText;
}

class RecordingOpeningPrinter : public OpeningReceiptPrinter
{
public:
    QCoro::Task<std::optional<QString>> printOpening(CashSession session) override
    {
        printedSessions << session.id();
        co_return answer(outcome);
    }

    PrintOutcome outcome = PrintOutcome::printed();
    QStringList printedSessions;
};

class RecordingMovementPrinter : public MovementReceiptPrinter
{
public:
    QCoro::Task<std::optional<QString>> printMovement(CashSession session,
                                                      CashMovement movement) override
    {
        calls << session.id() + QLatin1Char('/') + movement.id();
        // Kept whole, at the same index as the entry in `calls`, so a test can look at the session
        // that was handed over and not just its id.
        sessionsGiven.append(session);
        co_return answer(outcome);
    }

    PrintOutcome outcome = PrintOutcome::printed();
    QStringList calls; // session id / movement id
    QList<CashSession> sessionsGiven;
};

// Thermal printing succeeds, finds no printer or fails; the PDF gives its sentence or fails.
class RecordingClosingPrinter : public WidthAwareClosingReceiptPrinter
{
public:
    enum class Thermal { prints, notConfigured, fails };

    // Delegates with a width of 80, so a plain call for session s1 is logged as "thermal s1 80"
    // and can fail in the same ways as a call with an explicit width.
    QCoro::Task<> printThermal(CashSession session) override
    {
        QCoro::Task<> printing = printThermalWithWidth(std::move(session), 80);
        co_await std::move(printing);
    }
    QCoro::Task<QString> savePdf(CashSession session) override
    {
        QCoro::Task<QString> saving = savePdfWithWidth(std::move(session), 80);
        co_return co_await std::move(saving);
    }
    QCoro::Task<> printThermalWithWidth(CashSession session, int paperWidthMm) override
    {
        calls << QStringLiteral("thermal %1 %2").arg(session.id()).arg(paperWidthMm);
        // A session without notes adds an empty string, which keeps one entry per thermal call.
        // PDF calls add none, so the indexes part from those of `calls` once both kinds are mixed.
        closingNotes << session.closingNotes().value_or(QString());
        if (thermal == Thermal::notConfigured)
            throw PrinterNotConfigured();
        if (thermal == Thermal::fails)
            throw GeneralError(QStringLiteral("papel acabou"));
        co_return;
    }
    QCoro::Task<QString> savePdfWithWidth(CashSession session, int paperWidthMm) override
    {
        calls << QStringLiteral("pdf %1 %2").arg(session.id()).arg(paperWidthMm);
        if (pdfFails)
            throw GeneralError(QStringLiteral("disco cheio"));
        co_return QStringLiteral("Comprovante salvo em: /tmp/Fechamento.pdf");
    }

    Thermal thermal = Thermal::prints;
    bool pdfFails = false;
    QStringList calls;
    QStringList closingNotes; // of the sessions sent to the printer
};

// One summary for every session, or a failure.
class FakeSessionSummaries : public SessionSalesSummarySource
{
public:
    ReportSummary sessionSummary(const QString &sessionId) override
    {
        askedFor << sessionId;
        if (fails)
            throw GeneralError(QStringLiteral("relatório indisponível"));
        return summary;
    }
    QCoro::Task<QList<std::optional<ReportSummary>>>
    sessionSummaries(QStringList sessionIds) override
    {
        QList<std::optional<ReportSummary>> summaries;
        for (const QString &id : sessionIds) {
            // A failed lookup becomes an empty entry instead of ending the loop, so the result
            // keeps the length and order of `sessionIds`. With `fails` set, two ids give two empty
            // entries, and both ids are still in `askedFor`.
            try {
                summaries.append(sessionSummary(id));
            } catch (const std::exception &) {
                summaries.append(std::nullopt);
            }
        }
        co_return summaries;
    }

    ReportSummary summary{.salesCount = 1, .netTotal = 30.1};
    bool fails = false;
    QStringList askedFor;
};

} // namespace pellacorda::fixtures

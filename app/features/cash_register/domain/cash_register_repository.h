#pragma once

#include "features/cash_register/domain/cash_movement.h"
#include "features/cash_register/domain/cash_session.h"

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace pellacorda {

// The closing note of a session, written from the session as it stands when it is closed.
using ClosingNoteRule = std::function<QString(const CashSession &openSession)>;

// A closed session as the history lists it: without its movements, with the cash they leave
// expected in the drawer (what `CashSession::expectedCashInDrawer` gives for it).
struct ClosedShift
{
    CashSession session;
    double expectedCashInDrawer = 0;

    static ClosedShift of(const CashSession &session)
    {
        return {session, session.expectedCashInDrawer()};
    }
};

// One page of the closed sessions that have a closing instant, and how many there are in all.
struct ClosedShiftPage
{
    QList<ClosedShift> shifts;
    int totalCount = 0;
};

// Cash sessions and their movements. At most one session is open: opening refuses while one is,
// and every write into a session first checks that it is still open. Sale movements and their
// reversals are written by the sale store inside its own transactions. Refusals are StateErrors.
class CashRegisterRepository
{
public:
    virtual ~CashRegisterRepository() = default;

    // The open session (the newest, should there be several) with its movements.
    virtual std::optional<CashSession> getActiveSession() = 0;
    // Page `page` (from 0) of `pageSize` closed sessions with a closing instant, newest closing
    // first; with a day, only those closed on that local day. Read off the calling thread.
    virtual QCoro::Task<ClosedShiftPage>
    closedSessionPage(std::optional<QDate> closingDay, int page, int pageSize) = 0;
    virtual std::optional<CashSession> getSessionById(const QString &id) = 0;
    // By time, then id; sale movements carry their sale's receipt number.
    virtual QList<CashMovement> getMovementsForSession(const QString &sessionId) = 0;

    // Stores the session with its movements, or nothing: "Já existe um turno de caixa aberto."
    // while a session is open; an id already stored is refused.
    virtual CashSession openSession(const CashSession &session) = 0;
    // Adds a movement (a supply) to its session: "O turno já foi fechado ou não existe." unless
    // the session is open; an id already stored is refused.
    virtual void addMovement(const CashMovement &movement) = 0;
    // Adds a bleed under an active category, whose name it keeps, with the reason trimmed.
    // Refuses, before touching the database, a movement other than a bleed of a finite positive
    // amount ("A sangria deve ter valor positivo e finito.") and a blank category ("Selecione uma
    // categoria de sangria."); then "O turno já foi fechado ou não existe." and "A categoria foi
    // removida ou não existe.". Gives the movement as stored.
    virtual CashMovement addCategorizedBleed(const CashMovement &movement,
                                             const QString &categoryId) = 0;
    // Closes the open session with the counted cash and the note `noteOf` writes from the
    // session and its movements as they stand inside the close, so a sale stored a moment before
    // is counted. "O turno já foi fechado ou não existe." unless the session is open. Gives the
    // closed session with its movements.
    virtual CashSession closeSession(const QString &sessionId,
                                     TimePoint closedAt,
                                     double declaredCash,
                                     const ClosingNoteRule &noteOf) = 0;
};

} // namespace pellacorda

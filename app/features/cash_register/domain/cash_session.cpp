/*
 * Builds, checks, stores and sums up one shift of the cash drawer. A session comes from a database
 * row plus its separately read movements, and every way of making one here passes through the
 * checking constructor. The cash expected in the drawer is not stored: the tally is fed the
 * movements one by one, and the float is added only when the final figure is asked for.
 */
#include "features/cash_register/domain/cash_session.h"

#include "core/domain/errors.h"
#include "core/utils/json_row.h"
#include "core/utils/money.h"
#include "core/utils/value_hash.h"

#include <cmath>

namespace pellacorda {

CashSession::CashSession(CashSessionFields fields) : m_fields(std::move(fields))
{
    // The checks read `m_fields` because `fields` has already been moved from.
    if (m_fields.id.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("ID da sessão não pode ser vazio."));
    if (m_fields.operatorId.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("Operador não identificado."));
    if (m_fields.operatorName.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("Nome do operador não pode ser vazio."));
    // The finite test is needed on its own: NaN < 0 is false, so NaN would pass the second test.
    if (!std::isfinite(m_fields.initialAmount) || m_fields.initialAmount < 0)
        throw ArgumentError(QStringLiteral("O valor inicial do caixa não pode ser negativo."));
}

CashSession CashSession::fromMap(const nlohmann::ordered_json &row, QList<CashMovement> movements)
{
    const JsonRow::Reader read(row, QStringLiteral("da sessão de caixa"));
    // Since this goes through the constructor, a row with a blank id or operator, or a negative
    // float, is refused on reading as well.
    return CashSession({
        .id = read.requiredText({"id"}),
        .operatorId = read.requiredText({"operator_id"}),
        .operatorName = read.requiredText({"operator_name"}),
        .openedAt = read.requiredTimestamp({"opened_at"}),
        .closedAt = read.timestamp({"closed_at"}),
        .initialAmount = read.number({"initial_amount"}).value_or(0.0),
        .status = cashSessionStatusFromDbValue(read.requiredText({"status"})),
        .closingNotes = read.text({"closing_notes"}),
        .declaredCash = read.number({"declared_cash"}),
        .declaredPix = read.number({"declared_pix"}),
        .declaredCredit = read.number({"declared_credit"}),
        .declaredDebit = read.number({"declared_debit"}),
        .movements = std::move(movements),
    });
}

nlohmann::ordered_json CashSession::toMap() const
{
    using JsonRow::numberOrNull;
    const CashSessionFields &f = m_fields;
    // `ordered_json` keeps the keys as written here, and `openSession` binds them to unnamed
    // placeholders, so this order must match its column list. The movements are left out; they
    // have rows of their own.
    return {
        {"id", f.id.toStdString()},
        {"operator_id", f.operatorId.toStdString()},
        {"operator_name", f.operatorName.toStdString()},
        {"opened_at", localIsoTimestamp(f.openedAt).toStdString()},
        {"closed_at", JsonRow::timestampOrNull(f.closedAt)},
        {"initial_amount", f.initialAmount},
        {"status", cashSessionStatusName(f.status).toStdString()},
        {"closing_notes", JsonRow::textOrNull(f.closingNotes)},
        {"declared_cash", numberOrNull(f.declaredCash)},
        {"declared_pix", numberOrNull(f.declaredPix)},
        {"declared_credit", numberOrNull(f.declaredCredit)},
        {"declared_debit", numberOrNull(f.declaredDebit)},
    };
}

CashSession CashSession::copyWith(const CashSessionClosing &closing) const
{
    CashSessionFields fields = m_fields;
    if (closing.closedAt)
        fields.closedAt = closing.closedAt;
    if (closing.closingNotes)
        fields.closingNotes = closing.closingNotes;
    if (closing.declaredCash)
        fields.declaredCash = closing.declaredCash;
    // Set even when `closing` is empty, so the copy is closed whatever it was given.
    fields.status = CashSessionStatus::closed;
    return CashSession(std::move(fields));
}

void CashDrawerTally::add(CashMovementType type, PaymentMethod method, double amount)
{
    // Amounts come in positive; the sign is applied in `expectedCash`. A card sale and its
    // cancellation are both skipped, so together they leave the drawer figure unchanged.
    const bool cash = method == PaymentMethod::cash;
    switch (type) {
    case CashMovementType::sale:
        if (cash)
            m_salesInCash += amount;
        break;
    case CashMovementType::supply:
        m_supplies += amount;
        break;
    case CashMovementType::bleed:
        m_bleeds += amount;
        break;
    case CashMovementType::saleCancellation:
        if (cash)
            m_cancellationsInCash += amount;
        break;
    // The float is already in the initial amount; adding the opening here would count it twice.
    case CashMovementType::opening:
        break;
    }
}

double CashDrawerTally::expectedCash(double initialAmount) const
{
    // Rounds once, at the end. A float of 100 with 50.25 of cash sales, 20 of supplies, 30 of
    // bleeds and 10 of cash reversals gives 130.25.
    return round2(initialAmount + m_salesInCash + m_supplies - m_bleeds - m_cancellationsInCash);
}

CashDrawerTally CashSession::drawerTally() const
{
    CashDrawerTally tally;
    for (const CashMovement &movement : m_fields.movements)
        tally.add(movement.type(), movement.paymentMethod(), movement.amount());
    return tally;
}

bool operator==(const CashSession &a, const CashSession &b)
{
    // Movements and closing data are not compared, so a session read before and after a new sale
    // is still equal to itself.
    return a.id() == b.id() && a.operatorId() == b.operatorId() && a.status() == b.status() &&
           a.openedAt() == b.openedAt();
}

size_t qHash(const CashSession &session, size_t seed) noexcept
{
    // Hashes the same fields as operator==, so equal sessions get equal hashes.
    return hashFields(seed, session.id(), session.operatorId(), int(session.status()),
                      session.openedAt());
}

} // namespace pellacorda

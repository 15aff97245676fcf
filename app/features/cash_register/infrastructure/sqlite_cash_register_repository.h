#pragma once

#include "features/cash_register/domain/cash_register_repository.h"
#include "features/cash_register/domain/payment_category_repository.h"

namespace pellacorda {

class BackgroundReader;
class DatabaseService;

// The cash register's sessions, movements and bleed categories in the local database. Every
// write that checks before it writes runs in one IMMEDIATE transaction, so a check and its write
// see the same data even when another window of the program writes meanwhile. The closed-shift
// history is read on a worker thread with a read connection of its own.
class SqliteCashRegisterRepository : public CashRegisterRepository, public PaymentCategoryRepository
{
public:
    SqliteCashRegisterRepository(DatabaseService &database, BackgroundReader &reads);

    std::optional<CashSession> getActiveSession() override;
    QCoro::Task<ClosedShiftPage>
    closedSessionPage(std::optional<QDate> closingDay, int page, int pageSize) override;
    std::optional<CashSession> getSessionById(const QString &id) override;
    QList<CashMovement> getMovementsForSession(const QString &sessionId) override;
    CashSession openSession(const CashSession &session) override;
    void addMovement(const CashMovement &movement) override;
    CashMovement addCategorizedBleed(const CashMovement &movement,
                                     const QString &categoryId) override;
    CashSession closeSession(const QString &sessionId,
                             TimePoint closedAt,
                             double declaredCash,
                             const ClosingNoteRule &noteOf) override;

    QList<PaymentCategory> getPaymentCategories() override;
    void createPaymentCategory(const QString &id, const QString &name) override;
    void updatePaymentCategory(const QString &id, const QString &name) override;
    void removePaymentCategory(const QString &id) override;

private:
    // The sessions the query selects, each with its movements.
    QList<CashSession> sessionsOf(std::string_view sql,
                                  const std::optional<QString> &parameter = std::nullopt);
    bool isOpen(const QString &sessionId);
    void insertMovement(const CashMovement &movement);

    DatabaseService &m_database;
    BackgroundReader &m_reads;
};

} // namespace pellacorda

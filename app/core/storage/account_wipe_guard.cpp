#include "core/storage/account_wipe_guard.h"

#include "core/storage/database_service.h"

#include <QStringList>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace pellacorda {
namespace {

// One kind of work that would be lost with the wipe: how to count it, and how the refusal names
// one or several of it.
struct PendingWork
{
    const char *countSql; // ?1, when used, is the e-mail of the account that is kept
    const char *one;
    const char *many; // %1 is the count
};

// Every store whose rows exist nowhere else until they are sent adds its kind here. Cancelled
// sales do not count: they are never uploaded, so waiting would not clear them.
const PendingWork pendingWork[] = {
    {"SELECT COUNT(*) FROM sale WHERE sync_status = 'pending_sync' AND status <> 3",
     "1 venda não sincronizada", "%1 vendas não sincronizadas"},
    {"SELECT COUNT(*) FROM cash_session WHERE status = 'open'", "1 caixa aberto",
     "%1 caixas abertos"},
    {"SELECT COUNT(*) FROM local_account "
     "WHERE status = 'pending_sync' AND (?1 = '' OR LOWER(TRIM(email)) <> ?1)",
     "1 conta local não enviada", "%1 contas locais não enviadas"},
    {"SELECT COUNT(*) FROM product WHERE sync_status <> 'synced'", "1 produto não sincronizado",
     "%1 produtos não sincronizados"},
};

int countOf(SQLite::Database &database, const PendingWork &work, const QString &keptEmail)
{
    SQLite::Statement query(database, work.countSql);
    if (query.getBindParameterCount() > 0)
        query.bind(1, keptEmail.toStdString());
    query.executeStep();
    return query.getColumn(0).getInt();
}

QString joinedAsList(const QStringList &items)
{
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" e ") +
           items.last();
}

} // namespace

void refuseWipeWhileWorkIsPending(SQLite::Database &transaction, const QString &keptEmail)
{
    QStringList pending;
    for (const PendingWork &work : pendingWork) {
        const int count = countOf(transaction, work, keptEmail);
        if (count > 0) {
            pending << (count == 1 ? QString::fromUtf8(work.one)
                                   : QString::fromUtf8(work.many).arg(count));
        }
    }
    if (pending.isEmpty())
        return;
    throw DatabaseError(
        QStringLiteral("Os dados locais não foram apagados porque ainda há trabalho "
                       "que só existe neste computador: %1. Sincronize e feche o "
                       "caixa antes de trocar de conta.")
            .arg(joinedAsList(pending)));
}

} // namespace pellacorda

#include "features/auth/infrastructure/sqlite_auth_repository.h"

#include "core/domain/errors.h"
#include "features/catalog/infrastructure/database_service.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sodium.h>

namespace pellacorda {
namespace {

nlohmann::ordered_json rowOf(SQLite::Statement &query)
{
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    for (int column = 0; column < query.getColumnCount(); ++column) {
        const SQLite::Column value = query.getColumn(column);
        if (value.isNull())
            row[value.getName()] = nullptr;
        else if (value.isInteger())
            row[value.getName()] = value.getInt64();
        else
            row[value.getName()] = value.getString();
    }
    return row;
}

void bind(SQLite::Statement &statement, int index, const nlohmann::ordered_json &value)
{
    if (value.is_null())
        statement.bind(index);
    else if (value.is_number_integer())
        statement.bind(index, value.get<int64_t>());
    else
        statement.bind(index, value.get<std::string>());
}

} // namespace

SqliteAuthRepository::SqliteAuthRepository(DatabaseService &database) : m_database(database) {}

QString SqliteAuthRepository::hashPassword(const QString &password)
{
    if (sodium_init() < 0)
        throw StateError(QStringLiteral("Biblioteca de senhas indisponível."));
    const QByteArray plain = password.toUtf8();
    char verifier[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(verifier, plain.constData(), quint64(plain.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw StateError(QStringLiteral("Memória insuficiente para proteger a senha."));
    return QString::fromLatin1(verifier);
}

bool SqliteAuthRepository::verifyPassword(const QString &verifier, const QString &password)
{
    if (sodium_init() < 0 || !verifier.startsWith(QLatin1String("$argon2")))
        return false;
    const QByteArray stored = verifier.toLatin1();
    const QByteArray plain = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), plain.constData(), quint64(plain.size())) ==
           0;
}

std::optional<LocalAccount> SqliteAuthRepository::getLocalAccountByEmail(const QString &email)
{
    SQLite::Statement query(m_database.database(),
                            "SELECT * FROM local_account WHERE LOWER(email) = ? LIMIT 1");
    query.bind(1, email.trimmed().toLower().toStdString());
    if (!query.executeStep())
        return std::nullopt;
    return LocalAccount::fromMap(rowOf(query));
}

User SqliteAuthRepository::login(const QString &email, const QString &password)
{
    const std::optional<LocalAccount> account = getLocalAccountByEmail(email);
    const bool accepted = account && (verifyPassword(account->passwordHash, password) ||
                                      (account->rawPassword && *account->rawPassword == password));
    if (!accepted)
        throw GeneralError(QStringLiteral("Email ou senha incorretos"));
    return account->toUser();
}

LocalAccount SqliteAuthRepository::registerLocalAccount(const LocalAccount &account)
{
    const nlohmann::ordered_json row = account.toMap();
    const bool exists = getLocalAccountByEmail(account.email).has_value();
    if (exists && account.status != AccountSyncStatus::synced)
        throw GeneralError(QStringLiteral("Este email já está cadastrado"));
    std::string sql;
    if (exists) {
        sql = "UPDATE local_account SET ";
        for (auto it = row.begin(); it != row.end(); ++it)
            sql += (it == row.begin() ? "" : ", ") + it.key() + " = ?";
        sql += " WHERE LOWER(email) = ?";
    } else {
        std::string columns, places;
        for (auto it = row.begin(); it != row.end(); ++it) {
            columns += (it == row.begin() ? "" : ", ") + it.key();
            places += it == row.begin() ? "?" : ", ?";
        }
        sql = "INSERT INTO local_account (" + columns + ") VALUES (" + places + ")";
    }
    SQLite::Statement statement(m_database.database(), sql);
    int index = 1;
    for (const auto &value : row)
        bind(statement, index++, value);
    if (exists)
        statement.bind(index, account.email.trimmed().toLower().toStdString());
    statement.exec();
    return account;
}

} // namespace pellacorda

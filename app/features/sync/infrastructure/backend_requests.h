#pragma once

// Small pieces every request of the sync's backend client is built from.
#include "core/domain/errors.h"
#include "core/network/http_exchange.h"
#include "features/sync/domain/branch_sync_exception.h"
#include "features/sync/domain/sync_error.h"

#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <optional>

namespace pellacorda::BackendRequests {

inline const QByteArray jsonContentType = "application/json";

inline QUrl endpoint(const QString &base, const QString &path, const QUrlQuery &query = {})
{
    QUrl url(base + path);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

inline QUrlQuery ownerQuery(const std::optional<QString> &branchOwnerId)
{
    QUrlQuery query;
    const QString owner = branchOwnerId.value_or(QString()).trimmed();
    if (!owner.isEmpty())
        query.addQueryItem(QStringLiteral("branch_owner"), owner);
    return query;
}

// An id as one path segment: it cannot climb out of the path or add a query.
inline QString pathSegment(const QString &id)
{
    if (id.isEmpty() || id == QStringLiteral(".") || id == QStringLiteral(".."))
        throw ArgumentError(
            QStringLiteral("Identificador inválido para o endereço: \"%1\".").arg(id));
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

inline HttpHeaders jsonHeaders(const std::optional<QString> &accessToken = std::nullopt)
{
    HttpHeaders headers{{"Content-Type", jsonContentType}};
    if (accessToken)
        headers.append({"Authorization", "Bearer " + accessToken->toUtf8()});
    return headers;
}

inline QByteArray bodyOf(const nlohmann::ordered_json &json)
{
    return QByteArray::fromStdString(json.dump());
}

// The array of a list answer: the answer itself, or an object's "results".
inline const nlohmann::ordered_json *listIn(const nlohmann::ordered_json &json)
{
    if (json.is_array())
        return &json;
    if (json.is_object()) {
        const auto results = json.find("results");
        if (results != json.end() && results->is_array())
            return &*results;
    }
    return nullptr;
}

inline bool isSuccess(const HttpResponse &response)
{
    return response.statusCode == 200 || response.statusCode == 201;
}

// The backend did not answer: no connection, the time limit ran out (the branch creation's own
// timeout included), or a server failure. Asking it again at once would only wait once more.
inline bool isUnanswered(const std::exception &error)
{
    if (const auto *transport = dynamic_cast<const HttpTransportError *>(&error))
        return transport->kind() == HttpTransportError::Kind::connection ||
               transport->kind() == HttpTransportError::Kind::timeout;
    if (dynamic_cast<const SyncServerFailure *>(&error))
        return true;
    if (const auto *branch = dynamic_cast<const BranchSyncException *>(&error))
        return !branch->statusCode();
    const auto *sync = dynamic_cast<const SyncError *>(&error);
    return sync && sync->message() == QStringLiteral("ERROR_TIMEOUT");
}

// A server failure ends the exchange as if the backend had not answered.
inline void requireServerAnswered(const HttpResponse &response)
{
    if (response.statusCode >= 500)
        throw SyncServerFailure(QStringLiteral("ERROR_SERVER_COMMUNICATION"));
}

} // namespace pellacorda::BackendRequests

/*
 * Registers HTTP handlers on a fake backend that read and change the public JSON members of one
 * object, so a test can seed data before a request and inspect it afterwards. The constructor
 * wires the routes, and each goes through one wrapper that checks the token, then looks up a fault
 * for the method and path, and only then runs the route's effect. Handlers hold a pointer to this
 * object, so it has to stay alive and in place while the backend serves requests.
 */
#include "support/fake_cloud.h"

#include <QUuid>

namespace pellacorda::fixtures {

FakeCloud::FakeCloud(FakeBackend &backend, FakeAccount account)
    : m_backend(backend), m_account(std::move(account))
{
    serveAccount(backend, m_account);
    profile = {{"id", m_account.userId.toStdString()},
               {"name", m_account.name.toStdString()},
               {"email", m_account.email.toStdString()},
               {"access_type", m_account.accessType}};
    branches = Json::array({{{"id", m_account.branchOwnerId.toStdString()}, {"status", 1}}});
    nextLink = [this](int page) {
        return m_backend.baseAddress() + QStringLiteral("/api/v1/products/?page=%1").arg(page);
    };

    // Registered after `serveAccount` because newer routes win: these versions pass through
    // `serve` and so can be given faults. They are open, since a client asking for a token has no
    // valid one to show yet.
    serve(QStringLiteral("POST"), QStringLiteral("/api/token/"), tokenHandler(m_account),
          Access::open);
    serve(QStringLiteral("POST"), QStringLiteral("/api/token/refresh/"),
          tokenRefreshHandler(m_account), Access::open);
    // Captures the list by reference, so each answer shows its content at the time of the request.
    // Pass only members of this object; a local or temporary list would be gone when the handler
    // runs.
    const auto listed = [this](const Json &list) {
        return [this, &list](const RecordedRequest &) { return FakeResponse::json(200, list); };
    };
    serve(QStringLiteral("GET"), QStringLiteral("/api/v1/users/"),
          [this](const RecordedRequest &) { return FakeResponse::json(200, profile); });
    serve(QStringLiteral("GET"), QStringLiteral("/api/v1/branches/"), listed(branches));
    serve(QStringLiteral("GET"), QStringLiteral("/api/v1/payment-methods/"),
          listed(paymentMethods));
    serve(QStringLiteral("GET"), QStringLiteral("/api/v1/clients/"), listed(clients));
    serve(QStringLiteral("GET"), QStringLiteral("/api/v1/products/units/"), listed(units));
    serve(QStringLiteral("GET"), QStringLiteral("/api/v1/products/categories/"),
          listed(categories));
    serve(QStringLiteral("POST"), QStringLiteral("/api/v1/clients/"),
          [this](const RecordedRequest &request) { return appendCreated(clients, request); });
    serve(QStringLiteral("POST"), QStringLiteral("/api/v1/products/units/"),
          [this](const RecordedRequest &request) { return appendCreated(units, request); });
    serve(QStringLiteral("POST"), QStringLiteral("/api/v1/products/categories/"),
          [this](const RecordedRequest &request) { return appendCreated(categories, request); });
    serve(QStringLiteral("GET"), QStringLiteral("/api/v1/products/"),
          [this](const RecordedRequest &request) { return productPage(request); });
    serve(QStringLiteral("POST"), QStringLiteral("/api/v1/products/"),
          [this](const RecordedRequest &request) { return appendCreated(products, request); });
    serve(
        QStringLiteral("PUT"), QStringLiteral("/api/v1/products/"),
        [this](const RecordedRequest &request) {
            // Section 4 is the id, as the leading slash makes section 0 empty:
            // "/api/v1/products/p1/" splits into "", "api", "v1", "products", "p1".
            const std::string id = request.path.section(u'/', 4, 4).toStdString();
            for (Json &product : products) {
                if (product.value("id", "") == id) {
                    // The body replaces the whole product, so fields it leaves out are lost. The
                    // id is then set again from the path, whatever the body says.
                    product = request.json();
                    product["id"] = id;
                    return FakeResponse::json(200, product);
                }
            }
            return FakeResponse::json(404, {{"detail", "Not found."}});
        },
        Access::token, Match::prefix);
    serve(QStringLiteral("POST"), QStringLiteral("/api/v1/sales/"),
          [this](const RecordedRequest &request) {
              const Json sale = request.json();
              // Emissions branch off before the checks below, so they need no `external_id`, are
              // not affected by `refusedSales` and are not kept in `sales`.
              if (sale.value("invoice_type", 0) == 2)
                  return emitNfce(request);
              const std::string externalId = sale.value("external_id", "");
              if (externalId.empty())
                  return FakeResponse::json(400, {{"external_id", "required"}});
              if (const auto refused = refusedSales.find(externalId); refused != refusedSales.end())
                  return FakeResponse::json(refused->second, {{"detail", "refused"}});
              // Keeps the first body stored under this id; a repeat with different content still
              // gets 201 but changes nothing.
              sales.try_emplace(externalId, sale);
              return FakeResponse::json(201, {{"id", externalId}});
          });
    serveNfce();
}

void FakeCloud::setFault(const QString &method, const QString &path, RouteFault fault)
{
    m_faults[{method, path}] = fault;
}

void FakeCloud::serve(
    const QString &method, const QString &path, Effect effect, Access access, Match match)
{
    // The fault is looked up on each request, so `setFault` and `clearFaults` also work on routes
    // already registered. A missing token is answered 401 before any fault is considered. Among
    // faults, `status` comes before `body`, and `body` before a drop ahead of storing; the
    // remaining ones can be combined on one answer.
    const auto handler = [this, method, effect, access](const RecordedRequest &request) {
        if (access == Access::token && !carriesAccessToken(request, m_account))
            return FakeResponse::json(401, {{"detail", "Not authenticated"}});
        const auto found = m_faults.find({method, request.path});
        const RouteFault fault = found == m_faults.end() ? RouteFault{} : found->second;
        if (fault.status) {
            // Run only for what it stores; its own response is discarded in favour of the fault's
            // status.
            if (fault.statusAfterStoring)
                effect(request);
            return FakeResponse::json(*fault.status, {{"detail", "fault"}});
        }
        if (fault.body)
            return FakeResponse::text(200, *fault.body, "application/json");
        if (fault.drop == RouteFault::Drop::beforeStoring) {
            FakeResponse dropped;
            dropped.dropConnection = true;
            return dropped;
        }
        FakeResponse response = effect(request);
        response.dropConnection = fault.drop == RouteFault::Drop::afterStoring;
        response.delay = fault.delay;
        response.answerTwice = fault.answerTwice;
        if (fault.cutBodyAfterBytes) {
            // The full size has to be taken before truncating. A 200-byte body cut at 50 then
            // announces 200 bytes, sends 50 and closes, which the client can recognise as
            // incomplete.
            response.contentLength = response.body.size();
            response.body.truncate(*fault.cutBodyAfterBytes);
            response.ending = FakeResponse::Ending::close;
        }
        return response;
    };
    if (match == Match::prefix)
        m_backend.onPrefix(method, path, handler);
    else
        m_backend.on(method, path, handler);
}

FakeResponse FakeCloud::appendCreated(Json &list, const RecordedRequest &request)
{
    Json created = request.json();
    created["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    list.push_back(created);
    return FakeResponse::json(201, created);
}

FakeResponse FakeCloud::productPage(const RecordedRequest &request) const
{
    // `pageSize` wins over the query. A missing or unreadable `end_count` becomes 0, which is
    // treated below as one product per page.
    const int size =
        pageSize.value_or(request.query.queryItemValue(QStringLiteral("end_count")).toInt());
    const int page = std::max(1, request.query.queryItemValue(QStringLiteral("page")).toInt());
    // With 5 products and a size of 2, page 2 starts at index 2 and returns indexes 2 and 3; 2 + 2
    // is below 5, so `next` is set. Page 3 starts at 4 and returns the last product, and `next` is
    // null. A page past the end gives empty results and a null `next`.
    const std::size_t first = std::size_t(std::max(size, 1)) * std::size_t(page - 1);
    Json results = Json::array();
    for (std::size_t index = first;
         index < products.size() && index < first + std::size_t(std::max(size, 1)); ++index)
        results.push_back(products[index]);
    const bool more = first + results.size() < products.size();
    return FakeResponse::json(200,
                              {{"count", products.size()},
                               {"next", more ? Json(nextLink(page + 1).toStdString()) : Json()},
                               {"results", std::move(results)}});
}

} // namespace pellacorda::fixtures

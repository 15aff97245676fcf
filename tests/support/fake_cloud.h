#pragma once

// A stateful backend on top of FakeBackend for the sync: account, profile, branches, payment
// methods, clients, units, categories, products paged by `end_count` and `next`, and sales kept
// once per `external_id`. Each route can be switched to fail in the ways a real network fails.
#include "support/fake_backend.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellacorda::fixtures {

// How one route misbehaves. Left empty, the route answers normally.
struct RouteFault
{
    enum class Drop {
        none,
        beforeStoring, // the connection closes before the request has any effect
        afterStoring,  // the request takes effect, then the connection closes unanswered
    };

    std::optional<int> status{};      // answered instead, with {"detail": "..."}; nothing is stored
    bool statusAfterStoring = false;  // with `status`: the request takes effect first
    std::optional<QByteArray> body{}; // answered 200 with this body instead; nothing is stored
    std::chrono::milliseconds delay{0}; // the request takes effect, the answer comes this late
    Drop drop = Drop::none;
    bool answerTwice = false;                     // the answer written twice on one connection
    std::optional<qsizetype> cutBodyAfterBytes{}; // the connection closes mid-body
};

class FakeCloud
{
public:
    using Json = nlohmann::ordered_json;

    // Serves the account's routes (`serveAccount`; faults apply to its token and refresh routes)
    // and the sync routes below on `backend`, which must outlive the cloud. A connection cut
    // while the request is still being sent is made with a `CuttingRelay` in front.
    explicit FakeCloud(FakeBackend &backend, FakeAccount account = {});

    // GET /api/v1/users/: this object for a valid token.
    Json profile;
    // GET /api/v1/branches/, /api/v1/payment-methods/, /api/v1/clients/, /api/v1/products/units/,
    // /api/v1/products/categories/: these lists; POST to clients, units and categories appends
    // the body with a new UUID `id` and answers 201 with it.
    Json branches = Json::array();
    Json paymentMethods = Json::array();
    Json clients = Json::array();
    Json units = Json::array();
    Json categories = Json::array();
    // GET /api/v1/products/: pages of `end_count` products (or `pageSize` when set) as
    // {"count", "next", "results"}; `next` is `nextLink(page)` while products remain.
    // POST appends with a new UUID; PUT /api/v1/products/<id>/ replaces the product, 404 when
    // there is none with that id.
    Json products = Json::array();
    std::optional<int> pageSize{};
    std::function<QString(int page)> nextLink;
    // POST /api/v1/sales/: stored once per `external_id`; a repeated upload is answered 201 again
    // and stores nothing.
    std::map<std::string, Json> sales;
    // Uploads of these `external_id`s are answered with the status and store nothing.
    std::map<std::string, int> refusedSales;

    // The NFC-e routes (fake_cloud_nfce.cpp). POST /api/v1/sales/ with "invoice_type": 2 is an
    // emission: its body is kept in `emissions` and it is answered 201 {"id", "nfce": {...}} with
    // the next `nfceNumber`, a new UUID and a 44-digit key; the NFC-e is kept in `nfces` by id.
    std::vector<Json> emissions;
    std::map<std::string, Json> nfces;
    qint64 nfceNumber = 123;
    // GET /api/v1/nfe/download/?key=: these documents for a key of `nfces`, else 404.
    std::function<Json(const QString &key)> documentsOf;
    // POST /api/v1/nfce/<id>/cancel/: a known id becomes status 2, answered
    // {"status": 2, "xml_cancellation_url"}; else 404.
    // GET /api/v1/config/: this object; 404 while there is none.
    std::optional<Json> nfceConfig;

    // The fault of `method` on `path` (exact; a product's own path is "/api/v1/products/<id>/").
    void setFault(const QString &method, const QString &path, RouteFault fault);
    void clearFaults() { m_faults.clear(); }

    const FakeAccount &account() const { return m_account; }

private:
    using Effect = std::function<FakeResponse(const RecordedRequest &request)>;

    enum class Access { open, token }; // token: 401 without the account's access token
    enum class Match { exact, prefix };

    void serve(const QString &method,
               const QString &path,
               Effect effect,
               Access access = Access::token,
               Match match = Match::exact);
    FakeResponse productPage(const RecordedRequest &request) const;
    FakeResponse appendCreated(Json &list, const RecordedRequest &request);
    void serveNfce();
    FakeResponse emitNfce(const RecordedRequest &request);

    FakeBackend &m_backend;
    FakeAccount m_account;
    std::map<std::pair<QString, QString>, RouteFault> m_faults;
};

} // namespace pellacorda::fixtures

#pragma once

// The backend's branch, location, salesperson and certificate routes for one account, on top of a
// FakeCloud (whose branch list they add to). Every route asks for the account's token. Tests
// change single routes on the backend afterwards: newer routes win.
#include "support/fake_cloud.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <vector>

namespace pellacorda::fixtures {

// One part of a multipart/form-data body as the server received it.
struct ReceivedPart
{
    QByteArray name;
    QByteArray fileName; // empty for a plain field
    QByteArray contentType;
    QByteArray data;
};

// The parts of a multipart request; empty when the request is not one.
std::vector<ReceivedPart> multipartParts(const RecordedRequest &request);

class FakeBranchCloud
{
public:
    using Json = nlohmann::ordered_json;

    // `backend` is the one `cloud` serves on; both must outlive this object.
    FakeBranchCloud(FakeBackend &backend, FakeCloud &cloud);

    // POST /api/v1/branches/: 201 with the body, the id `createdBranchId` and "status" 1, which
    // also joins the cloud's branch list. PUT /api/v1/branches/<id>/: 200 with the body and the id.
    // PUT /api/v1/branches/<id>/active/: 204, remembered in `activatedBranches`.
    QString createdBranchId = QStringLiteral("branch-new-1");
    QStringList activatedBranches;
    // GET /api/v1/state-location/?uf=: the entries whose "uf" equals the query's.
    // GET /api/v1/city-location/?city=: the entries whose "city_name" contains the query's,
    // without regard to case.
    Json states = Json::array({{{"id", "st-35"}, {"uf", "SP"}, {"uf_code", "35"}}});
    Json cities = Json::array({{{"id", "city-3550308"}, {"city_name", "São Paulo"}}});
    // GET, POST /api/v1/salespersons/, PUT and DELETE /api/v1/salespersons/<id>/: the branch's
    // salespersons, each with its "branch_owner". A POST with a listed e-mail is answered
    // 400 {"email_error"}; a new one gets the id "sp-backend-<n>".
    Json salespersons = Json::array();
    // POST /api/v1/certificates/: 201 with `certificate`, which GET then answers (an empty body
    // while none was uploaded).
    Json certificate = {{"id", "cert-1"},
                        {"issuer_name", "LOJA DA ANA LTDA"},
                        {"expiry_date", "2027-06-30T00:00:00"}};
    bool hasCertificate = false;

private:
    void serve(const QString &method, const QString &path, FakeHandler handler, bool prefix);
    FakeResponse createSalesperson(const RecordedRequest &request);

    FakeCloud &m_cloud;
    FakeBackend &m_backend;
    int m_salespersonsCreated = 0;
};

} // namespace pellacorda::fixtures

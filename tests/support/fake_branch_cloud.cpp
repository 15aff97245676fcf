/*
 * Imitates the branch, location, salesperson and certificate routes of the backend, keeping their
 * data in memory so that a later request sees what an earlier one changed. The constructor
 * registers each route through serve(), which puts a token check in front of the handler. Created
 * branches go into the shared FakeCloud, while salespersons and the certificate flag stay in this
 * object. The handlers hold a pointer to this object, so it must live as long as the backend may
 * still answer these routes. Uploads can be taken apart afterwards from a recorded request with
 * multipartParts.
 */
#include "support/fake_branch_cloud.h"

namespace pellacorda::fixtures {
namespace {

// Gives an empty result unless the type is multipart/form-data with a boundary. The value ends at
// the next ";" and loses its quotes: boundary="abc"; charset=x gives abc.
QByteArray boundaryOf(const RecordedRequest &request)
{
    const QByteArray type = request.header("Content-Type").value_or(QByteArray());
    const qsizetype at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0)
        return {};
    QByteArray boundary = type.mid(at + 9).split(';').first().trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    return boundary;
}

QByteArray quotedParameter(const QByteArray &disposition, const QByteArray &name)
{
    // The leading "; " keeps a search for name from matching inside filename, which ends in the
    // same letters.
    const QByteArray key = "; " + name + "=\"";
    const qsizetype at = disposition.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype start = at + key.size();
    return disposition.mid(start, disposition.indexOf('"', start) - start);
}

// The text after the last "/" but a trailing one: "/api/v1/salespersons/sp-1/" gives "sp-1".
QString idInPath(const QString &path, int fromEnd = 0)
{
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    // Counts back from the last segment: with fromEnd 1, "/api/v1/branches/b-1/active/" gives
    // "b-1". value() returns an empty text when the path is too short.
    return segments.value(segments.size() - 1 - fromEnd);
}

} // namespace

// Walks from delimiter to delimiter and takes the bytes between two of them as one part. A request
// that is not multipart gives an empty list.
std::vector<ReceivedPart> multipartParts(const RecordedRequest &request)
{
    const QByteArray boundary = boundaryOf(request);
    std::vector<ReceivedPart> parts;
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    const QByteArray &rest = request.body;
    qsizetype at = rest.indexOf(delimiter);
    while (at >= 0) {
        const qsizetype start = at + delimiter.size();
        // Two dashes right after the boundary mark the closing delimiter.
        if (rest.mid(start, 2) == "--")
            break;
        // The line break before a delimiter belongs to the delimiter, so it is searched for
        // together with it and stays out of the part's data.
        const qsizetype next = rest.indexOf("\r\n" + delimiter, start);
        // A part with no delimiter after it is left out of the result.
        if (next < 0)
            break;
        // Skips the line break after the delimiter: with start 10 and next 50, the block is the 38
        // bytes from 12 to 49.
        const QByteArray block = rest.mid(start + 2, next - start - 2);
        const qsizetype split = block.indexOf("\r\n\r\n");
        ReceivedPart part;
        // Splitting at the line feed leaves a carriage return at the end of each line, which
        // trimmed() removes.
        for (const QByteArray &line : block.left(split).split('\n')) {
            const QByteArray header = line.trimmed();
            // Only the comparison is in lower case; the values are cut from the original header
            // and keep their case.
            if (header.toLower().startsWith("content-disposition:")) {
                part.name = quotedParameter(header, "name");
                part.fileName = quotedParameter(header, "filename");
            } else if (header.toLower().startsWith("content-type:")) {
                // 13 is the length of "content-type:".
                part.contentType = header.mid(13).trimmed();
            }
        }
        // Skips the 4 bytes of the blank line. The rest is taken untouched, so binary data and its
        // own line breaks survive.
        part.data = block.mid(split + 4);
        parts.push_back(part);
        // Steps over the line break, so that the position is at the delimiter itself, as the top
        // of the loop expects.
        at = next + 2;
    }
    return parts;
}

FakeBranchCloud::FakeBranchCloud(FakeBackend &backend, FakeCloud &cloud)
    : m_cloud(cloud), m_backend(backend)
{
    serve(
        QStringLiteral("POST"), QStringLiteral("/api/v1/branches/"),
        [this](const RecordedRequest &request) {
            Json created = request.json();
            // The id comes from createdBranchId at the time of the request and replaces one sent
            // by the client; a test that creates several branches has to change it in between to
            // tell them apart.
            created["id"] = createdBranchId.toStdString();
            created["status"] = 1;
            m_cloud.branches.push_back(created);
            return FakeResponse::json(201, created);
        },
        false);
    serve(
        QStringLiteral("PUT"), QStringLiteral("/api/v1/branches/"),
        [this](const RecordedRequest &request) {
            // Activation and update share this prefix route, so the longer form has to be picked
            // out first. Its body is not read as JSON.
            if (request.path.endsWith(QStringLiteral("/active/"))) {
                activatedBranches.append(idInPath(request.path, 1));
                return FakeResponse::text(204, {});
            }
            // The update is echoed with the id from the path; the stored branches are not changed.
            Json updated = request.json();
            updated["id"] = idInPath(request.path).toStdString();
            return FakeResponse::json(200, updated);
        },
        true);
    serve(
        QStringLiteral("GET"), QStringLiteral("/api/v1/state-location/"),
        [this](const RecordedRequest &request) {
            const std::string uf = request.query.queryItemValue(QStringLiteral("uf")).toStdString();
            Json found = Json::array();
            for (const Json &state : states) {
                // Exact and case-sensitive. An unknown state gives 200 with an empty array, not a
                // 404.
                if (state.value("uf", "") == uf)
                    found.push_back(state);
            }
            return FakeResponse::json(200, found);
        },
        false);
    serve(
        QStringLiteral("GET"), QStringLiteral("/api/v1/city-location/"),
        [this](const RecordedRequest &request) {
            // Fully decoded so that percent-encoded accents compare as letters. The match is on
            // part of the name, so "paulo" finds "São Paulo" and an empty text finds each entry.
            const QString city =
                request.query.queryItemValue(QStringLiteral("city"), QUrl::FullyDecoded);
            Json found = Json::array();
            for (const Json &entry : cities) {
                if (QString::fromStdString(entry.value("city_name", ""))
                        .contains(city, Qt::CaseInsensitive))
                    found.push_back(entry);
            }
            return FakeResponse::json(200, found);
        },
        false);
    serve(
        QStringLiteral("GET"), QStringLiteral("/api/v1/salespersons/"),
        [this](const RecordedRequest &request) {
            const std::string owner =
                request.query.queryItemValue(QStringLiteral("branch_owner")).toStdString();
            Json listed = Json::array();
            for (const Json &salesperson : salespersons) {
                if (salesperson.value("branch_owner", "") == owner)
                    listed.push_back(salesperson);
            }
            return FakeResponse::json(200, listed);
        },
        false);
    serve(
        QStringLiteral("POST"), QStringLiteral("/api/v1/salespersons/"),
        [this](const RecordedRequest &request) { return createSalesperson(request); }, false);
    serve(
        QStringLiteral("PUT"), QStringLiteral("/api/v1/salespersons/"),
        [this](const RecordedRequest &request) {
            const std::string id = idInPath(request.path).toStdString();
            for (Json &salesperson : salespersons) {
                if (salesperson.value("id", "") == id) {
                    Json changed = request.json();
                    // Removed before the merge so that the password is neither stored nor sent
                    // back.
                    changed.erase("password");
                    // Merges key by key: fields that were sent replace the stored ones, and the
                    // others stay as they were.
                    salesperson.update(changed);
                    return FakeResponse::json(200, salesperson);
                }
            }
            return FakeResponse::json(404, {{"detail", "Not found."}});
        },
        true);
    serve(
        QStringLiteral("DELETE"), QStringLiteral("/api/v1/salespersons/"),
        [this](const RecordedRequest &request) {
            const std::string id = idInPath(request.path).toStdString();
            for (auto it = salespersons.begin(); it != salespersons.end(); ++it) {
                if (it->value("id", "") == id) {
                    // Returns straight after erasing, since the iterator is no longer valid.
                    // Deleting the same id again then gives the 404.
                    salespersons.erase(it);
                    return FakeResponse::text(204, {});
                }
            }
            return FakeResponse::json(404, {{"detail", "Not found."}});
        },
        true);
    serve(
        QStringLiteral("POST"), QStringLiteral("/api/v1/certificates/"),
        [this](const RecordedRequest &) {
            // The upload's content is not looked at; any authorized POST makes the GET route below
            // return the prepared certificate.
            hasCertificate = true;
            return FakeResponse::json(201, certificate);
        },
        false);
    serve(
        QStringLiteral("GET"), QStringLiteral("/api/v1/certificates/"),
        [this](const RecordedRequest &) {
            // Having no certificate is answered with 200 and an empty body that still claims to be
            // JSON, so a client has to check for emptiness before parsing.
            return hasCertificate ? FakeResponse::json(200, certificate)
                                  : FakeResponse::text(200, {}, "application/json");
        },
        false);
}

void FakeBranchCloud::serve(const QString &method,
                            const QString &path,
                            FakeHandler handler,
                            bool prefix)
{
    // The check runs before the handler, so a refused request changes no state. The account is
    // asked for on each request, not copied at registration.
    FakeHandler guarded = [this, handler = std::move(handler)](const RecordedRequest &request) {
        if (!carriesAccessToken(request, m_cloud.account()))
            return FakeResponse::json(401, {{"detail", "Not authenticated"}});
        return handler(request);
    };
    if (prefix)
        m_backend.onPrefix(method, path, std::move(guarded));
    else
        m_backend.on(method, path, std::move(guarded));
}

// Checks for a duplicate email before anything is stored, so a refusal leaves the list and the id
// counter as they were. Two entries without an email count as duplicates, because both read as
// empty.
FakeResponse FakeBranchCloud::createSalesperson(const RecordedRequest &request)
{
    Json created = request.json();
    for (const Json &salesperson : salespersons) {
        if (salesperson.value("email", "") == created.value("email", ""))
            return FakeResponse::json(400, {{"email_error", "email_already_exists"}});
    }
    created.erase("password");
    // The delete route does not lower the counter, so an id is not given out again after its
    // salesperson is removed.
    created["id"] = "sp-backend-" + std::to_string(++m_salespersonsCreated);
    // The owner comes from the query and replaces any in the body; the GET route filters on this
    // field.
    created["branch_owner"] =
        request.query.queryItemValue(QStringLiteral("branch_owner")).toStdString();
    salespersons.push_back(created);
    return FakeResponse::json(201, created);
}

} // namespace pellacorda::fixtures

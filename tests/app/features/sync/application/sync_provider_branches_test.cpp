/*
 * Checks what the sync provider does with branches, salespersons and certificates, against a
 * scripted backend and with real local storage. A test usually signs in, saves an issuer, calls
 * the provider, and then compares the recorded requests with the stored issuers, the local
 * accounts and the provider's state. Sign-in clears the recorded requests, so request counts start
 * after it; tests that skip it cover work without a session. Replacing a backend route after
 * sign-in brings in refusals and dropped connections, and those tests check that local data stays
 * as it was.
 */
#include "core/logging/app_logger.h"
#include "features/issuer/application/issuer_provider.h"
#include "support/failure_of.h"
#include "support/fake_branch_cloud.h"
#include "support/local_account_fixture.h"
#include "support/sync_fixture.h"
#include "support/unused_company_lookup.h"

#include <QFile>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::FakeResponse;
using fixtures::RecordedRequest;
using Json = nlohmann::ordered_json;

// Microseconds since the epoch: 0x1234567890abcd.
const TimePoint fixedNow{std::chrono::microseconds(0x1234567890abcdLL)};

// The sync status picks the path under test: pendingSync leads to a creation in the cloud,
// pendingUpdate to an edit being sent, and synced to neither. State and city are given as names,
// because the upload is expected to turn them into the backend's location ids.
Issuer localIssuer(const QString &id = QStringLiteral("local-1"),
                   const QString &syncStatus = IssuerSyncStatus::pendingSync)
{
    Issuer issuer;
    issuer.id = id;
    issuer.name = QStringLiteral("Loja da Ana Ltda");
    issuer.document = QStringLiteral("11222333000181");
    issuer.isActive = true;
    issuer.syncStatus = syncStatus;
    issuer.address.state = QStringLiteral("SP");
    issuer.address.city = QStringLiteral("São Paulo");
    return issuer;
}

// Adds the branch routes to the sync fixture and fixes the clock, so ids made from the time can be
// compared as exact text.
struct BranchFixture : fixtures::SyncFixture
{
    BranchFixture() { now = fixedNow; }

    // Signs in; `owner` false signs in to an account that lists no branch yet.
    void signInTo(bool owner = true)
    {
        // The list has to be emptied before signIn(), so that the session starts without a branch
        // and the issuer saved later has to become one.
        if (!owner)
            cloud.branches = Json::array();
        signIn();
        // Drops the requests of the sign-in itself. Without this, checks for exact counts or for
        // no requests at all would include them.
        backend.clearRequests();
    }

    // The path is matched as a prefix, so "/api/v1/branches/" also finds
    // "/api/v1/branches/branch-7/". Give the full path where a test counts requests to one
    // address.
    std::vector<RecordedRequest> requestsTo(const QString &method, const QString &path) const
    {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest &request : backend.requests()) {
            if (request.method == method && request.path.startsWith(path))
                found.push_back(request);
        }
        return found;
    }

    // Asks the local accounts directly and not the provider, so the answer depends on what is
    // stored on this terminal. Any standard exception counts as a refused sign-in, and false does
    // not tell the reason.
    bool signsInOffline(const QString &email, const QString &password)
    {
        try {
            awaitTask(accounts.login(email, password));
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }

    // Returns the failure text, or an empty string when the creation succeeds. The defaults are
    // valid, so a test changes just the value it wants refused. The empty first argument names no
    // branch and leaves the choice to the provider.
    QString salespersonFailure(const QString &email = QStringLiteral("bia@loja.com"),
                               const QString &password = QStringLiteral("abc"))
    {
        return failureTextOf([&] {
            awaitTask(provider().createBranchSalesperson({}, "123.456.789-01", email, "Bia Souza",
                                                         password, "(11) 98888-7777"));
        });
    }

    // The base class is complete before this member is built, so the backend and the cloud it
    // refers to already exist. It is also destroyed before them.
    fixtures::FakeBranchCloud branchCloud{backend, cloud};
};

TEST(SyncProviderBranches, WithoutTokenIssuerSyncAsksNothing)
{
    BranchFixture fixture;
    fixture.issuers.saveIssuer(localIssuer());
    // Taken after the issuer is saved, so the later comparison covers the sync call alone.
    const int notifications = fixture.notifications;
    // Without a session the call returns false but sets no error and notifies nobody: having
    // nothing to do is not shown as a failure.
    EXPECT_FALSE(awaitTask(fixture.provider().syncIssuerWithCloud()));
    EXPECT_EQ(fixture.provider().lastError(), std::nullopt);
    EXPECT_EQ(fixture.notifications, notifications);
    EXPECT_TRUE(fixture.backend.requests().empty());
}

TEST(SyncProviderBranches, NewIssuerBecomesTheBackendBranch)
{
    BranchFixture fixture;
    fixture.signInTo(false);
    fixture.issuers.saveIssuer(localIssuer());
    ASSERT_TRUE(awaitTask(fixture.provider().syncIssuerWithCloud()));

    const std::vector<RecordedRequest> created = fixture.requestsTo("POST", "/api/v1/branches/");
    ASSERT_EQ(created.size(), 1u);
    const Json body = created[0].json();
    // localIssuer() sets no state registration, and the request must then say "ISENTO". The
    // location ids below stand for the names "SP" and "São Paulo".
    EXPECT_EQ(body["company"]["state_registry"], "ISENTO");
    EXPECT_EQ(body["address"]["state_location"], "st-35");
    EXPECT_EQ(body["address"]["city_location"], "city-3550308");
    EXPECT_EQ(created[0].query.queryItemValue("utm_source"), QStringLiteral("desktop"));
    EXPECT_EQ(created[0].header("X-Client-Platform"), QByteArray("desktop"));
    // The new branch gets its default units and category.
    EXPECT_EQ(fixture.requestsTo("POST", "/api/v1/products/units/").size(), 5u);
    const auto category = fixture.requestsTo("POST", "/api/v1/products/categories/");
    ASSERT_EQ(category.size(), 1u);
    EXPECT_EQ(category[0].query.queryItemValue("branch_owner"), QStringLiteral("branch-new-1"));

    // The new id has to arrive in three places: the configuration, the list of available branches
    // and the stored issuer.
    EXPECT_EQ(fixture.provider().config().branchOwnerId(), QStringLiteral("branch-new-1"));
    ASSERT_FALSE(fixture.provider().availableBranches().isEmpty());
    EXPECT_EQ(fixture.provider().availableBranches().first().id, QStringLiteral("branch-new-1"));
    const QList<Issuer> stored = fixture.issuers.getAllIssuers();
    // One issuer remains, so the cloud's id replaced "local-1" and did not add a second entry
    // beside it.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].id, QStringLiteral("branch-new-1"));
    EXPECT_EQ(fixture.provider().lastError(), std::nullopt);
}

// The backend's own text becomes the last error, and the issuer is still active under its local
// id, so the refusal loses nothing.
TEST(SyncProviderBranches, RefusedNewIssuerKeepsItsLocalIdAndTellsWhy)
{
    BranchFixture fixture;
    fixture.signInTo(false);
    fixture.issuers.saveIssuer(localIssuer());
    fixture.backend.on("POST", "/api/v1/branches/",
                       FakeResponse::json(400, {{"cnpj_error", "CNPJ já cadastrado."}}));
    EXPECT_FALSE(awaitTask(fixture.provider().syncIssuerWithCloud()));
    EXPECT_EQ(fixture.provider().lastError(), QStringLiteral("CNPJ já cadastrado."));
    EXPECT_EQ(fixture.issuers.getActiveIssuer()->id, QStringLiteral("local-1"));
}

TEST(SyncProviderBranches, ARunSendsTheCompanyFirstAndGoesOnWhenItIsRefused)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "the backend refused the company" : "the backend took it");
        BranchFixture fixture;
        fixture.signInTo(false);
        fixture.issuers.saveIssuer(localIssuer());
        // The route is replaced after sign-in and before the run, so the refusal meets the
        // company's creation and nothing earlier.
        if (refused) {
            fixture.backend.on("POST", "/api/v1/branches/",
                               FakeResponse::json(400, {{"cnpj_error", "CNPJ já cadastrado."}}));
        }

        const SyncResult result = awaitTask(fixture.provider().syncAll());

        // Holds in both cases: a refused company does not turn the whole run into a failure.
        EXPECT_TRUE(result.isSuccess);
        // One request also in the refused case, so the run does not repeat a creation the backend
        // has turned down.
        EXPECT_EQ(fixture.requestsTo("POST", "/api/v1/branches/").size(), 1u);
        EXPECT_FALSE(fixture.requestsTo("GET", "/api/v1/products/").empty())
            << "the catalog still comes down";
        // The active id tells the two cases apart: it becomes the cloud's id on success and stays
        // local after a refusal.
        EXPECT_EQ(fixture.issuers.getActiveIssuer()->id,
                  refused ? QStringLiteral("local-1") : QStringLiteral("branch-new-1"));
    }
}

// The status must survive the failed request, because pendingUpdate is what makes the second call
// send the edit again. Two calls therefore give two PUT requests.
TEST(SyncProviderBranches, RefusedEditStaysPendingAndIsSentAgain)
{
    BranchFixture fixture;
    fixture.signInTo();
    fixture.issuers.saveIssuer(localIssuer("branch-7", IssuerSyncStatus::pendingUpdate));
    // A prefix is used because the branch id is part of the address, as in
    // "/api/v1/branches/branch-7/".
    fixture.backend.onPrefix("PUT", "/api/v1/branches/", FakeResponse::json(500, {}));
    EXPECT_FALSE(awaitTask(fixture.provider().syncIssuerWithCloud()));
    EXPECT_EQ(fixture.provider().lastError(),
              QStringLiteral("Alteração do emitente salva localmente. O envio desta edição aguarda "
                             "suporte de atualização na API."));
    EXPECT_EQ(fixture.issuers.getActiveIssuer()->syncStatus, IssuerSyncStatus::pendingUpdate);
    EXPECT_FALSE(awaitTask(fixture.provider().syncIssuerWithCloud()));
    EXPECT_EQ(fixture.requestsTo("PUT", "/api/v1/branches/branch-7/").size(), 2u);
}

TEST(SyncProviderBranches, SyncedIssuerKeepsTheSessionsBranchActive)
{
    BranchFixture fixture;
    fixture.signInTo();
    fixture.issuers.saveIssuer(localIssuer("other", IssuerSyncStatus::synced));
    // "other" is listed first and is also the active issuer here, so neither position nor the
    // local choice leads to "branch-7". It can become active only through the session's branch.
    fixture.branches.answer = QList<Issuer>{localIssuer("other", IssuerSyncStatus::synced),
                                            localIssuer("branch-7", IssuerSyncStatus::synced)};
    ASSERT_TRUE(awaitTask(fixture.provider().syncIssuerWithCloud()));
    EXPECT_EQ(fixture.issuers.getActiveIssuer()->id, QStringLiteral("branch-7"));
    EXPECT_EQ(fixture.provider().availableBranches().size(), 2);
}

TEST(SyncProviderBranches, BranchSwitchIsRefusedOrMadeLocallyWithoutSession)
{
    BranchFixture fixture;
    fixture.issuers.saveIssuer(localIssuer("A", IssuerSyncStatus::synced));
    fixture.issuers.saveIssuer(localIssuer("B", IssuerSyncStatus::synced));
    // With these flags the switch is refused with a request to close the cash shift first. The
    // calls below pass false for all three and go through.
    EXPECT_EQ(failureOf([&] {
                  awaitTask(fixture.provider().selectActiveBranch("A", true, false, true));
              }),
              QStringLiteral("StateError: Feche o turno de caixa atual antes de alterar a filial "
                             "deste terminal."));

    IssuerProvider issuerState(fixture.operatorSession.session,
                               std::make_unique<fixtures::UnusedCompanyLookup>(), fixture.issuers);
    // The issuer state is passed in so that it follows the switch. Provider state, stored issuer
    // and configuration must agree afterwards, or parts of the program would work for different
    // branches.
    const Issuer selected =
        awaitTask(fixture.provider().selectActiveBranch("A", false, false, false, &issuerState));
    EXPECT_EQ(selected.id, QStringLiteral("A"));
    EXPECT_EQ(issuerState.activeIssuer()->id, QStringLiteral("A"));
    EXPECT_EQ(fixture.issuers.getActiveIssuer()->id, QStringLiteral("A"));
    EXPECT_EQ(fixture.provider().config().branchOwnerId(), QStringLiteral("A"));
    // Without a session the switch stays on this terminal: no automatic sync starts and no request
    // goes out.
    EXPECT_FALSE(fixture.provider().isAutoSyncActive());
    EXPECT_TRUE(fixture.backend.requests().empty());
}

// With a session the same call also activates the branch in the cloud and leaves automatic sync
// running, the opposite of the offline case above.
TEST(SyncProviderBranches, BranchSwitchTellsTheBackend)
{
    BranchFixture fixture;
    fixture.signInTo();
    fixture.issuers.saveIssuer(localIssuer("branch-7", IssuerSyncStatus::synced));
    fixture.issuers.saveIssuer(localIssuer("B", IssuerSyncStatus::synced));
    awaitTask(fixture.provider().selectActiveBranch("branch-7", false, false, false));
    EXPECT_EQ(fixture.branchCloud.activatedBranches, QStringList{QStringLiteral("branch-7")});
    EXPECT_TRUE(fixture.provider().isAutoSyncActive());
    EXPECT_TRUE(fixture.settled());
}

TEST(SyncProviderBranches, OfflineSalespersonSignsInHereUntilDeactivated)
{
    BranchFixture fixture;
    fixture.issuers.saveIssuer(localIssuer());
    const SalespersonAccount created = awaitTask(fixture.provider().createBranchSalesperson(
        {}, "123.456.789-01", " Bia@Loja.com ", " Bia Souza ", "abc", "(11) 98888-7777"));
    // With no backend to give an id, it is made from the clock: "sp-" and the fixed time in
    // hexadecimal, 0x1234567890abcd.
    EXPECT_EQ(created.id, QStringLiteral("sp-1234567890abcd"));
    EXPECT_EQ(created.email, QStringLiteral("bia@loja.com"));
    EXPECT_EQ(created.cpf, QStringLiteral("12345678901"));
    EXPECT_EQ(fixture.provider().salespersons(), QList<SalespersonAccount>{created});

    const std::optional<LocalAccount> mirror =
        fixture.accounts.getLocalAccountByEmail(QStringLiteral("bia@loja.com"));
    ASSERT_TRUE(mirror);
    EXPECT_EQ(mirror->accessType, 2);
    // No branch was named, so the active issuer's id is used, here still the local one.
    EXPECT_EQ(mirror->branchOwnerId, QStringLiteral("local-1"));
    // The stored value carries the argon2id marker and is not the password itself. The sign-in
    // after it shows that the hash fits the password.
    EXPECT_TRUE(mirror->passwordHash.contains(QStringLiteral("$argon2id$")));
    EXPECT_TRUE(fixture.signsInOffline("bia@loja.com", "abc"));

    // An edit without a password keeps the one the salesperson signs in with.
    awaitTask(fixture.provider().updateBranchSalesperson(
        {}, "12345678901", "bia@loja.com", "Bia S.", std::nullopt, "11988887777", created.id));
    EXPECT_TRUE(fixture.signsInOffline("bia@loja.com", "abc"));
    EXPECT_EQ(fixture.provider().salespersons().first().name, QStringLiteral("Bia S."));

    // Deactivation has to remove the salesperson from the list and also end the offline sign-in.
    // Removing the list entry alone would leave the password working.
    EXPECT_TRUE(awaitTask(fixture.provider().deactivateBranchSalesperson({}, created.id)));
    EXPECT_TRUE(fixture.provider().salespersons().isEmpty());
    EXPECT_FALSE(fixture.signsInOffline("bia@loja.com", "abc"));
}

// No issuer is saved, so the branch check would fail for each of the three calls. That the first
// two report the password and the email shows that those checks run earlier. The password "ab" is
// one character short, while the default "abc" has exactly the minimum of three.
TEST(SyncProviderBranches, SalespersonChecksComeFirst)
{
    BranchFixture fixture;
    EXPECT_EQ(fixture.salespersonFailure(QStringLiteral("bia@loja.com"), QStringLiteral("ab")),
              QStringLiteral("Exception: A senha de acesso deve ter pelo menos 3 caracteres."));
    EXPECT_EQ(fixture.salespersonFailure(QStringLiteral("bia-loja")),
              QStringLiteral("Exception: Informe um e-mail válido para o login do vendedor."));
    EXPECT_EQ(fixture.salespersonFailure(),
              QStringLiteral("Exception: Cadastre ou selecione uma filial antes de criar um "
                             "vendedor."));
}

TEST(SyncProviderBranches, MirrorNeverTakesOverAnotherAccount)
{
    BranchFixture fixture;
    fixture.signInTo();
    // Ana's account has access type 1, while a mirrored salesperson has type 2. Overwriting it
    // would change both her password and her access.
    fixture.accounts.registerLocalAccount(
        fixtures::syncedLocalAccount("adm-1", "Ana", "ana@loja.com", "certa", 1));
    EXPECT_EQ(fixture.salespersonFailure(QStringLiteral("ana@loja.com")),
              QStringLiteral("Exception: Este e-mail já pertence a outra conta deste terminal."));
    // An update could take over the account as well as a creation, and this one brings a new
    // password, "nova". The sign-in with "certa" below shows that it was not applied.
    EXPECT_EQ(failureTextOf([&] {
                  awaitTask(fixture.provider().updateBranchSalesperson(
                      {}, "12345678901", "ana@loja.com", "Bia", QStringLiteral("nova"),
                      "11988887777", "sp-backend-1"));
              }),
              QStringLiteral("Exception: Este e-mail já pertence a outra conta deste terminal."));
    // The conflict is found before anything is sent, so no salesperson is left in the cloud
    // without a local counterpart.
    EXPECT_TRUE(fixture.backend.requests().empty());
    EXPECT_TRUE(fixture.signsInOffline("ana@loja.com", "certa"));
    EXPECT_EQ(fixture.accounts.getLocalAccountByEmail("ana@loja.com")->accessType, 1);
}

TEST(SyncProviderBranches, BackendSalespersonIsMirroredAndItsRefusalsKeepEverything)
{
    BranchFixture fixture;
    fixture.signInTo();
    const SalespersonAccount created = awaitTask(fixture.provider().createBranchSalesperson(
        {}, "12345678901", "bia@loja.com", "Bia", "abc", "11988887777"));
    // With a session the id comes from the backend's answer and not from the clock as in the
    // offline case.
    EXPECT_EQ(created.id, QStringLiteral("sp-backend-1"));
    const auto posted = fixture.requestsTo("POST", "/api/v1/salespersons/");
    ASSERT_EQ(posted.size(), 1u);
    // The call named no branch, so the request carries the session's, "branch-7".
    EXPECT_EQ(posted[0].query.queryItemValue("branch_owner"), QStringLiteral("branch-7"));
    EXPECT_TRUE(fixture.signsInOffline("bia@loja.com", "abc"));

    // The backend refuses the deactivation: the salesperson stays, here and in the list.
    fixture.backend.onPrefix("DELETE", "/", FakeResponse::json(403, {{"detail", "no"}}));
    EXPECT_EQ(failureTextOf([&] {
                  awaitTask(fixture.provider().deactivateBranchSalesperson({}, created.id));
              }),
              QStringLiteral("Exception: Não foi possível desativar o vendedor no servidor."));
    // A refused deactivation must change neither side. Removing the local account first would lock
    // out a salesperson who is still active in the cloud.
    EXPECT_EQ(fixture.provider().salespersons().size(), 1);
    EXPECT_TRUE(fixture.signsInOffline("bia@loja.com", "abc"));

    // An unreachable backend creates nothing, here either.
    FakeResponse dropped;
    // The connection closes without an answer, unlike the 403 above, so there is no backend text
    // to rely on and the test checks just that some failure is reported.
    dropped.dropConnection = true;
    fixture.backend.onPrefix("POST", "/", dropped);
    EXPECT_FALSE(fixture.salespersonFailure(QStringLiteral("caio@loja.com")).isEmpty());
    EXPECT_EQ(fixture.accounts.getLocalAccountByEmail("caio@loja.com"), std::nullopt);
    EXPECT_EQ(fixture.provider().salespersons().size(), 1);
}

TEST(SyncProviderBranches, CreatingWithAListedEmailReplacesThatEntry)
{
    BranchFixture fixture;
    fixture.signInTo();
    fixture.branchCloud.salespersons.push_back(
        {{"id", "sp-9"}, {"name", "Bia"}, {"email", "bia@loja.com"}, {"branch_owner", "branch-7"}});
    // Brings "sp-9" into the provider's list, so the creation below meets an entry that has the
    // same email and a different id.
    awaitTask(fixture.provider().fetchBranchSalespersons());
    ASSERT_EQ(fixture.provider().salespersons().size(), 1);
    fixture.backend.on("POST", "/api/v1/salespersons/",
                       FakeResponse::json(201, {{"id", "sp-10"}, {"email", "bia@loja.com"}}));
    awaitTask(fixture.provider().createBranchSalesperson({}, "12345678901", "bia@loja.com", "Bia",
                                                         "abc", "11988887777"));
    // Matching by id would leave two entries for one email. The single "sp-10" shows that the
    // email decides which entry is replaced.
    ASSERT_EQ(fixture.provider().salespersons().size(), 1);
    EXPECT_EQ(fixture.provider().salespersons().first().id, QStringLiteral("sp-10"));
}

TEST(SyncProviderBranches, CertificateOfAnUnboundSessionGoesToTheBranchItsIssuerBecomes)
{
    BranchFixture fixture;
    fixture.signInTo(false);
    // An absent branch and an empty one both pass here. Either way the session has no branch that
    // the upload could name.
    ASSERT_EQ(fixture.provider().config().branchOwnerId().value_or(""), QString());
    fixture.issuers.saveIssuer(localIssuer());
    // The issuer is still pending, so the upload has to make it a branch first. The query checked
    // below then names "branch-new-1", an id that did not exist when the call began.
    const DigitalCertificateInfo info = awaitTask(fixture.provider().uploadDigitalCertificate(
        QByteArray(25000, 'x'), QStringLiteral("loja.pfx"), QStringLiteral("s3nh@")));
    EXPECT_EQ(info.issuerName, QStringLiteral("LOJA DA ANA LTDA"));
    const auto uploads = fixture.requestsTo("POST", "/api/v1/certificates/");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].query.queryItemValue("branch_owner"), QStringLiteral("branch-new-1"));

    // The body is split into its parts to check the order, the names and the bytes. The password
    // comes first and the file second, and all 25000 bytes arrive unchanged.
    const std::vector<fixtures::ReceivedPart> parts = fixtures::multipartParts(uploads[0]);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].name, QByteArray("password"));
    EXPECT_EQ(parts[0].data, QByteArray("s3nh@"));
    EXPECT_EQ(parts[1].name, QByteArray("file"));
    EXPECT_EQ(parts[1].fileName, QByteArray("loja.pfx"));
    EXPECT_EQ(parts[1].contentType, QByteArray("application/x-pkcs12"));
    EXPECT_EQ(parts[1].data, QByteArray(25000, 'x'));
    // The first 19 characters are exactly "multipart/form-data". The rest of the header is left
    // out because the boundary follows there.
    EXPECT_EQ(uploads[0].header("Content-Type").value_or("").left(19),
              QByteArray("multipart/form-data"));

    // One byte more than the accepted upload: 25000 goes through, 25001 is refused. The count of
    // uploads stays at 1, so the size is checked before sending.
    EXPECT_EQ(failureTextOf([&] {
                  awaitTask(fixture.provider().uploadDigitalCertificate(
                      QByteArray(25001, 'x'), QStringLiteral("loja.pfx"), QStringLiteral("s")));
              }),
              QStringLiteral("Exception: ERROR_CERTIFICATE_TOO_LARGE"));
    EXPECT_EQ(fixture.requestsTo("POST", "/api/v1/certificates/").size(), 1u);
    EXPECT_EQ(awaitTask(fixture.provider().fetchDigitalCertificate())->issuerName,
              QStringLiteral("LOJA DA ANA LTDA"));
}

// A file that cannot be opened reads as empty, which lets the caller join several files without
// handling each. A search for something that must be absent needs a separate check that there was
// content.
QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Goes through three uploads, one accepted, one refused and one cut off, because errors are where
// secrets easily slip into messages and logs. The files are searched after the last of them.
TEST(SyncProviderBranches, CertificateSecretsNeverReachLogsPreferencesOrTheDatabase)
{
    BranchFixture fixture;
    fixture.signInTo();
    const QString password = QStringLiteral("Pfx-Segredo-4821");
    QByteArray certificate;
    // Builds varied text in base 36, where index 1 gives 7919, written "63z". Varied content
    // matters: a short sample from a file of one repeated character could match unrelated data, or
    // miss a leak by chance.
    for (int index = 0; index < 2000; ++index)
        certificate += QByteArray::number(index * 7919 % 65521, 36);
    certificate = certificate.left(20000);

    // Gives the failure text, or an empty string when the upload succeeds, so one call serves the
    // three cases.
    const auto upload = [&] {
        return failureTextOf([&] {
            awaitTask(
                fixture.provider().uploadDigitalCertificate(certificate, "loja.pfx", password));
        });
    };
    EXPECT_EQ(upload(), QString());
    // The answer repeats the password, contains a line break and is more than 300 characters long.
    // The three checks after it cover one of these each: the password is gone, the text is on one
    // line, and it is cut.
    fixture.backend.on(
        "POST", "/api/v1/certificates/",
        FakeResponse::json(400, {{"detail", "certificado " + password.toStdString() +
                                                " inválido\n" + std::string(300, 'x')}}));
    const QString refused = upload();
    EXPECT_TRUE(refused.startsWith("Exception: ERROR_CERTIFICATE_INVALID: "))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains(password));
    EXPECT_FALSE(refused.contains(u'\n'));
    // At most 200 characters may follow the fixed prefix, however long the backend's detail is.
    EXPECT_LE(refused.size(),
              QStringLiteral("Exception: ERROR_CERTIFICATE_INVALID: ").size() + 200);
    FakeResponse dropped;
    dropped.dropConnection = true;
    fixture.backend.on("POST", "/api/v1/certificates/", dropped);
    EXPECT_FALSE(upload().isEmpty());

    // The "-wal" file is read too, because SQLite in write-ahead mode can hold recent changes
    // there before they reach the main database file.
    const QByteArray stored = fileContents(AppLogger::logFile()) +
                              fileContents(fixture.preferences.filePath()) +
                              fileContents(fixture.path()) + fileContents(fixture.path() + "-wal");
    // Without this check, a wrong path would give empty contents and the search below would pass
    // without having looked at anything.
    ASSERT_FALSE(stored.isEmpty());
    const QByteArray sample = certificate.mid(5000, 24);
    // Looks for the password and for the certificate as raw bytes, base64 and hexadecimal. The
    // samples come from inside the data: base64 position 4000 is byte 3000, and hexadecimal
    // position 8000 is byte 4000.
    for (const QByteArray &secret :
         {password.toUtf8(), sample, certificate.toBase64().mid(4000, 24),
          certificate.toHex().mid(8000, 24)})
        EXPECT_FALSE(stored.contains(secret)) << secret.toStdString();
}

TEST(SyncProviderBranches, SalespersonCannotManageBranches)
{
    BranchFixture fixture;
    fixture.signInTo();
    // The role changes after the sign-in, so the session is valid and the refusals below come from
    // the role alone.
    fixture.operatorSession.bindSalesperson();
    EXPECT_TRUE(refusesPermission([&] { awaitTask(fixture.provider().syncIssuerWithCloud()); }));
    EXPECT_TRUE(
        refusesPermission([&] { awaitTask(fixture.provider().fetchBranchSalespersons()); }));
    EXPECT_TRUE(refusesPermission([&] {
        awaitTask(fixture.provider().createBranchSalesperson({}, "12345678901", "bia@loja.com",
                                                             "Bia", "abc", "11988887777"));
    }));
    // The permission is checked before any request. A check made after sending would still throw,
    // but the backend would already have been asked.
    EXPECT_TRUE(fixture.backend.requests().empty());
}

} // namespace
} // namespace pellacorda

/*
 * Runs the issuer provider against a real SQLite repository in a test database, with a fake
 * company lookup and a session whose role a test can change. Data goes in through the provider or
 * straight into the repository, and the checks compare both sides, because what is stored and what
 * the provider shows can differ. Failures come in two ways: a refused save is told by a false
 * result and an error text, while branch changes, lookups and missing permissions throw. The
 * number of change notifications is checked too, since listeners rely on it.
 */
#include "features/issuer/application/issuer_provider.h"

#include "features/issuer/infrastructure/sqlite_issuer_repository.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/operator_session_fixture.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;

// One instant for both the repository's and the provider's clock, so a saved time can be compared
// exactly.
const TimePoint now =
    std::chrono::sys_days{std::chrono::year{2026} / 12 / 21} + std::chrono::hours{13};

// Gives the same company for any number and notes what it was asked, so a test can prove that a
// refused request never got this far.
struct CountingLookup : CompanyLookup
{
    QCoro::Task<PublicCompanyData> lookup(QString cnpj) override
    {
        asked.append(cnpj);
        co_return PublicCompanyData{.legalName = QStringLiteral("Loja da Ana")};
    }
    QStringList asked;
};

Issuer issuerNamed(const QString &id, const QString &syncStatus = IssuerSyncStatus::localOnly)
{
    Issuer issuer;
    issuer.id = id;
    issuer.name = QStringLiteral("Loja ") + id;
    // A valid CNPJ written with its punctuation, so a save has something to normalise.
    issuer.document = QStringLiteral("11.222.333/0001-81");
    issuer.syncStatus = syncStatus;
    return issuer;
}

// The provider over a database file, its store and an administrator's session.
struct IssuerFixture
{
    IssuerFixture()
    {
        // Saving, selecting and looking up need permission; without this the tests would be
        // refused before reaching what they check.
        operators.bindAdministrator();
        QObject::connect(&provider, &IssuerProvider::changed, [this] { ++notifications; });
    }

    std::optional<Issuer> stored(const QString &id)
    {
        // Reads from the repository and not from the provider, to show what was really written.
        for (const Issuer &issuer : repository.getAllIssuers()) {
            if (issuer.id == id)
                return issuer;
        }
        return std::nullopt;
    }

    fixtures::TestDatabase database;
    fixtures::OperatorSessionFixture operators;
    // The provider takes ownership through the unique_ptr below, and this plain pointer stays for
    // the tests to look at. It must be declared before the provider, whose constructor call uses
    // it, and is valid as long as the provider lives.
    CountingLookup *lookup = new CountingLookup;
    SqliteIssuerRepository repository{database.service(), [] { return now; }};
    IssuerProvider provider{operators.session, std::unique_ptr<CompanyLookup>(lookup), repository,
                            [] { return now; }};
    int notifications = 0;
};

TEST(IssuerProvider, LoadOfAnEmptyStoreLeavesNothingActive)
{
    IssuerFixture fixture;
    awaitTask(fixture.provider.load());
    EXPECT_EQ(fixture.provider.activeIssuer(), std::nullopt);
    EXPECT_TRUE(fixture.provider.availableBranches().isEmpty());
    EXPECT_FALSE(fixture.provider.isLoading());
    EXPECT_EQ(fixture.provider.error(), std::nullopt);
    // A load notifies twice even when it finds nothing.
    EXPECT_EQ(fixture.notifications, 2);
}

TEST(IssuerProvider, SavingAStoredSyncedBranchMarksItForUpload)
{
    IssuerFixture fixture;
    // Written behind the provider's back and never loaded, so the provider has to look in the
    // store to learn that this branch was already synced.
    fixture.repository.saveIssuer(issuerNamed("A", IssuerSyncStatus::synced));
    Issuer edited = issuerNamed("A", IssuerSyncStatus::synced);
    edited.phoneNumber = QStringLiteral("(11) 98765-4321");
    ASSERT_TRUE(awaitTask(fixture.provider.saveOrUpdateIssuer(edited)));

    const Issuer saved = *fixture.stored("A");
    // The edited copy still says synced; the change of status comes from the save.
    EXPECT_EQ(saved.syncStatus, IssuerSyncStatus::pendingUpdate);
    EXPECT_EQ(saved.document, QStringLiteral("11222333000181"));
    EXPECT_EQ(saved.phoneNumber, QStringLiteral("11987654321"));
    EXPECT_EQ(saved.updatedAt, now);
    EXPECT_EQ(fixture.provider.activeIssuer()->id, QStringLiteral("A"));
    EXPECT_EQ(fixture.provider.availableBranches().size(), 1);

    // An issuer that is not the stored active one keeps the status it carries.
    ASSERT_TRUE(awaitTask(fixture.provider.saveOrUpdateIssuer(issuerNamed("B", "pending_sync"))));
    EXPECT_EQ(fixture.stored("B")->syncStatus, QStringLiteral("pending_sync"));
}

TEST(IssuerProvider, SilentSaveStoresWithoutTouchingTheState)
{
    IssuerFixture fixture;
    // The second argument makes the save silent: the row is written, but neither the active issuer
    // nor the listeners learn of it.
    ASSERT_TRUE(awaitTask(fixture.provider.saveOrUpdateIssuer(issuerNamed("A"), true)));
    EXPECT_EQ(fixture.notifications, 0);
    EXPECT_EQ(fixture.provider.activeIssuer(), std::nullopt);
    EXPECT_TRUE(fixture.stored("A").has_value());
}

struct SaveCase
{
    const char *name;
    // Applied to an issuer that would be saved as it is, so the outcome of a case is due to its
    // change.
    std::function<void(Issuer &)> change;
    QString expectedError; // empty: saved
};

class IssuerChecks : public testing::TestWithParam<SaveCase>
{
};

// GoogleTest finds this by argument type, so it must stay in the namespace of SaveCase. Without it
// a failure would print the raw bytes of the struct.
void PrintTo(const SaveCase &row, std::ostream *out)
{
    *out << row.name;
}

TEST_P(IssuerChecks, DecideWhetherTheIssuerIsSaved)
{
    IssuerFixture fixture;
    Issuer issuer = issuerNamed("A");
    GetParam().change(issuer);
    const bool saved = awaitTask(fixture.provider.saveOrUpdateIssuer(issuer, true));
    // One field drives the checks: an empty text means that the save succeeds, leaves no error and
    // stores the row, any other text the opposite.
    EXPECT_EQ(saved, GetParam().expectedError.isEmpty());
    EXPECT_EQ(fixture.provider.error().value_or(QString()), GetParam().expectedError);
    EXPECT_EQ(fixture.stored("A").has_value(), saved);
    EXPECT_FALSE(fixture.provider.isLoading());
    // A failure is told also to the listeners of a silent save.
    EXPECT_EQ(fixture.notifications, saved ? 0 : 1);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores. The first case differs from the valid CNPJ only in its last check digit, 2 for 1.
INSTANTIATE_TEST_SUITE_P(
    IssuerProvider,
    IssuerChecks,
    testing::Values(
        SaveCase{"invalidCnpj", [](Issuer &issuer) { issuer.document = "11222333000182"; },
                 QStringLiteral("Erro ao salvar emitente: CNPJ inválido. Confira os 14 caracteres "
                                "e os dígitos verificadores.")},
        SaveCase{"missingDocument", [](Issuer &issuer) { issuer.document = " "; },
                 QStringLiteral("Erro ao salvar emitente: Informe o documento.")},
        SaveCase{"foreignIssuerSkipsTheDocumentCheck",
                 [](Issuer &issuer) {
                     // Outside Brazil the document may hold letters and dashes and is not checked
                     // as a CNPJ.
                     issuer.countryCode = "PT";
                     issuer.document = " PT-509 ";
                 },
                 {}},
        SaveCase{"blankPhoneSkipsThePhoneCheck",
                 [](Issuer &issuer) { issuer.phoneNumber = QStringLiteral("  "); },
                 {}},
        SaveCase{"shortPhone", [](Issuer &issuer) { issuer.phoneNumber = "1234"; },
                 QStringLiteral("Erro ao salvar emitente: Telefone deve conter 10 ou 11 números "
                                "com DDD (ou formato internacional +código).")},
        SaveCase{"foreignShortPhone",
                 [](Issuer &issuer) {
                     // A foreign number is free of the Brazilian rule of 10 or 11 digits, yet two
                     // digits are still too few, and the message is a different one.
                     issuer.countryCode = "PT";
                     issuer.phoneNumber = "12";
                 },
                 QStringLiteral("Erro ao salvar emitente: Informe um telefone válido.")}),
    [](const testing::TestParamInfo<SaveCase> &info) { return info.param.name; });

TEST(IssuerProvider, SelectBranchRefusesInOrderAndKeepsTheBranchOnAnUnknownId)
{
    IssuerFixture fixture;
    Issuer active = issuerNamed("A");
    fixture.repository.saveIssuer(active);
    awaitTask(fixture.provider.load());
    // With every flag set the open cash shift is named first. The next call clears just the last
    // flag, which lets the sale in progress come up; the unknown id is reported once no flag is
    // set.
    EXPECT_EQ(failureOf([&] { awaitTask(fixture.provider.selectBranch("A", true, true, true)); }),
              QStringLiteral("StateError: Feche o turno de caixa atual antes de alterar a filial "
                             "deste terminal."));
    EXPECT_EQ(failureOf([&] { awaitTask(fixture.provider.selectBranch("A", true, true, false)); }),
              QStringLiteral("StateError: Finalize ou limpe a venda em andamento no PDV antes de "
                             "alterar a filial."));
    EXPECT_EQ(
        failureOf([&] { awaitTask(fixture.provider.selectBranch("Z", false, false, false)); }),
        QStringLiteral("StateError: Filial selecionada não encontrada."));
    // Checked in the store and in the provider, as a refusal must leave both on the old branch.
    EXPECT_EQ(fixture.repository.getActiveIssuer()->id, QStringLiteral("A"));
    EXPECT_EQ(fixture.provider.activeIssuer()->id, QStringLiteral("A"));
}

TEST(IssuerProvider, BranchesFromTheCloudLendTheirCertificateExpiry)
{
    IssuerFixture fixture;
    fixture.repository.saveIssuer(issuerNamed("A", IssuerSyncStatus::synced));
    awaitTask(fixture.provider.load());
    const int before = fixture.notifications;
    // An empty list from the cloud is ignored: it neither notifies nor wipes the branches stored
    // here.
    awaitTask(fixture.provider.setBranchesFromCloud({}));
    EXPECT_EQ(fixture.notifications, before);
    EXPECT_EQ(fixture.repository.getAllIssuers().size(), 1);

    Issuer remoteA = issuerNamed("A", IssuerSyncStatus::synced);
    remoteA.certificateExpiryDate = QStringLiteral("2027-06-30");
    Issuer remoteB = issuerNamed("B", IssuerSyncStatus::synced);
    // B comes first in the list, so staying on A shows that the active branch is not simply the
    // first one received.
    awaitTask(fixture.provider.setBranchesFromCloud({remoteB, remoteA}));
    // The terminal stays on its branch, and a later copy without the date still shows it.
    EXPECT_EQ(fixture.provider.activeIssuer()->id, QStringLiteral("A"));
    Issuer stripped = *fixture.stored("A");
    // Takes the date off the copy that is saved back, so the date seen after the load cannot come
    // from that copy.
    stripped.certificateExpiryDate.reset();
    fixture.repository.saveIssuer(stripped);
    awaitTask(fixture.provider.load());
    EXPECT_EQ(fixture.provider.activeIssuer()->certificateExpiryDate, QStringLiteral("2027-06-30"));
    EXPECT_EQ(fixture.provider.availableBranches().size(), 2);

    // Empties the store and the provider's state together.
    awaitTask(fixture.provider.clearLocalIssuers());
    EXPECT_EQ(fixture.provider.activeIssuer(), std::nullopt);
    EXPECT_TRUE(fixture.provider.availableBranches().isEmpty());
    EXPECT_TRUE(fixture.repository.getAllIssuers().isEmpty());
}

TEST(IssuerProvider, LookupRefusesAnInvalidCnpjWithoutAsking)
{
    IssuerFixture fixture;
    // Fourteen digits, but the check digits do not fit: the first twelve ones weigh 58, 58 mod 11
    // is 3, and the first check digit would have to be 11 - 3 = 8.
    EXPECT_EQ(failureTextOf([&] { awaitTask(fixture.provider.lookupCompany("11111111111111")); }),
              QStringLiteral("Informe um CNPJ válido para consultar."));
    EXPECT_TRUE(fixture.lookup->asked.isEmpty());
    EXPECT_EQ(awaitTask(fixture.provider.lookupCompany("11.222.333/0001-81")).legalName,
              QStringLiteral("Loja da Ana"));
    // A single entry, in digits alone: the punctuation is gone before the lookup is asked.
    EXPECT_EQ(fixture.lookup->asked, QStringList{QStringLiteral("11222333000181")});
}

TEST(IssuerProvider, RefusedPermissionChangesNothing)
{
    IssuerFixture fixture;
    fixture.repository.saveIssuer(issuerNamed("A"));
    fixture.repository.saveIssuer(issuerNamed("B"));
    awaitTask(fixture.provider.load());
    const std::optional<Issuer> active = fixture.provider.activeIssuer();
    // The role changes after the load, so there is an active branch to protect. The count is then
    // reset to leave out the notifications of that load.
    fixture.operators.bindSalesperson();
    fixture.notifications = 0;

    Issuer renamed = issuerNamed("A");
    renamed.name = QStringLiteral("Outro nome");
    EXPECT_TRUE(
        refusesPermission([&] { awaitTask(fixture.provider.saveOrUpdateIssuer(renamed)); }));
    EXPECT_TRUE(refusesPermission(
        [&] { awaitTask(fixture.provider.selectBranch("A", false, false, false)); }));
    // The CNPJ is valid, so the refusal can only come from the missing permission, and the lookup
    // must not be asked.
    EXPECT_TRUE(
        refusesPermission([&] { awaitTask(fixture.provider.lookupCompany("11222333000181")); }));
    EXPECT_EQ(fixture.notifications, 0);
    // Whole issuers are compared, not just ids, so a change to any compared field would show.
    EXPECT_EQ(fixture.provider.activeIssuer(), active);
    EXPECT_EQ(fixture.repository.getActiveIssuer(), active);
    EXPECT_EQ(fixture.stored("A")->name, QStringLiteral("Loja A"));
    EXPECT_TRUE(fixture.lookup->asked.isEmpty());
}

} // namespace
} // namespace pellacorda

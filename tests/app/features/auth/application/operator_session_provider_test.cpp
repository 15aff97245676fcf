/*
 * Checks who may act in the current session and how an administrator's consent to a single
 * operation is issued, validated and used up. The Session fixture joins a real provider to a
 * scripted credential verifier and a clock that tests move by hand. A test binds an operator,
 * obtains a consent through authorize or, for an administrator, straight from
 * validateAuthorization, and then validates or consumes it. The provider keeps its own records of
 * issued consents, and rebinding with different values, ageing or consuming makes them invalid.
 */
#include "features/auth/application/operator_session_provider.h"

#include "core/config/preferences_store.h"
#include "features/auth/domain/operator_failure.h"
#include "features/auth/infrastructure/local_access_mode_store.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/preference_files.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QSignalSpy>

#include <functional>
#include <memory>

namespace pellacorda {
namespace {

using namespace std::chrono_literals;

// What a call raised as an operator failure, or an empty text.
template <typename Call> QString refusalOf(Call &&call)
{
    // Catches OperatorFailure alone, so an exception of another type leaves this function and
    // fails the test instead of passing for a refusal.
    try {
        call();
    } catch (const OperatorFailure &failure) {
        return failure.message();
    }
    return {};
}

// Has the same id and name that bindAdministrator uses, so consents name adm-1 whether the
// administrator typed credentials or was the bound operator.
const OperatorIdentity kAdministrator{QStringLiteral("adm-1"), QStringLiteral("Ana"),
                                      OperatorRole::admin};

// The provider is declared last because its callbacks read the other members and it works through
// accessModeStore, which in turn works through preferences. The callbacks capture this, so a
// Session must not be moved.
struct Session
{
    // Passing false leaves the provider uninitialised, for the tests of what it refuses or reports
    // before then.
    explicit Session(bool initialize = true)
    {
        if (initialize)
            provider.initialize();
    }

    void bindSalesperson()
    {
        provider.bindCompany(QStringLiteral("seller-1"), true, QStringLiteral("Bia"));
    }
    void bindAdministrator()
    {
        provider.bindCompany(QStringLiteral("adm-1"), false, QStringLiteral("Ana"));
    }

    // The login is passed with spaces around it on purpose: verifiedLogin shows whether the
    // provider trimmed it before calling the verifier.
    OperationAuthorization authorize(AuthorizationAction action,
                                     const QString &target,
                                     std::optional<QString> reason = std::nullopt)
    {
        return fixtures::awaitTask(provider.authorizeAdministrator(
            action, QStringLiteral(" ana@loja.com "), QStringLiteral("senha"), target, reason));
    }

    fixtures::PreferenceFiles files;
    PreferencesStore preferences{files.newPath()};
    LocalAccessModeStore accessModeStore{preferences};
    // A fixed start instead of the real time, so a consent's age is exactly what a test adds.
    TimePoint now = TimePoint{} + 1000h;
    // Runs while the credentials are being checked, which lets a test change the session between
    // the request and its answer.
    std::function<void()> duringVerification = [] {};
    // The verifier's answer for any credentials. Each Session holds its own copy, so a test can
    // empty it or change its role without touching kAdministrator.
    std::optional<OperatorIdentity> verifiedIdentity = kAdministrator;
    // Stays empty until the verifier is called, so tests also use it to show that no credentials
    // were checked.
    QString verifiedLogin;
    OperatorSessionProvider provider{
        [this](QString login, QString) -> QCoro::Task<std::optional<OperatorIdentity>> {
            verifiedLogin = login;
            duringVerification();
            // Read after the hook has run, so a change the hook makes to the identity would count
            // as well.
            co_return verifiedIdentity;
        },
        accessModeStore, [this] { return now; }};
};

// The refusals have an order: a busy account flow is reported first, then a missing login or
// initialisation, and the role last. The two rows that are busy expect the wait message whatever
// else is wrong.
TEST(OperatorSessionProviderTest, PermissionChecksFollowTheBoundOperatorInOrder)
{
    struct Row
    {
        const char *name;
        bool initialized;
        std::optional<QString> userId;
        bool salesperson;
        bool busy;
        QString operateRefusal;
        QString administrationRefusal;
        // Does not depend on busy: in the busy administrator row both permissions are refused for
        // now, yet canAdminister stays true.
        bool canAdminister;
    };
    const QString login = QStringLiteral("Faça login para continuar.");
    const QString wait = QStringLiteral("Aguarde a operação de acesso à conta.");
    const QString adminsOnly = QStringLiteral("Acesso permitido somente a administradores.");
    const Row rows[] = {
        {"not initialised yet, even with a user bound", false, QStringLiteral("u"), false, false,
         login, login, false},
        {"nobody bound", true, std::nullopt, false, false, login, login, false},
        {"administrator", true, QStringLiteral("u"), false, false, {}, {}, true},
        {"salesperson", true, QStringLiteral("u"), true, false, {}, adminsOnly, false},
        {"busy account flow comes first", true, QStringLiteral("u"), false, true, wait, wait, true},
        {"busy before initialisation", false, std::nullopt, false, true, wait, wait, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Session session(row.initialized);
        // Binding is also done on an uninitialised provider and with no user id; it is accepted
        // without a failure, and the refusal comes when a permission is asked for.
        session.provider.bindCompany(row.userId, row.salesperson, QStringLiteral("Nome"));
        session.provider.setBusy(row.busy);
        EXPECT_EQ(
            refusalOf([&] { session.provider.requirePermission(OperatorPermission::operate); }),
            row.operateRefusal);
        EXPECT_EQ(refusalOf([&] {
                      session.provider.requirePermission(OperatorPermission::administration);
                  }),
                  row.administrationRefusal);
        EXPECT_EQ(session.provider.canAdminister(), row.canAdminister);
    }
}

TEST(OperatorSessionProviderTest, InitialisationSavesTheAccessModeOnceAndSurvivesAFailedSave)
{
    Session session(false);
    // Attached before the first initialize so that both of its signals are counted. The total of
    // two also shows that the repeated call emits nothing.
    QSignalSpy changes(&session.provider, &ChangeNotifier::changed);
    session.provider.initialize();
    session.provider.initialize();
    EXPECT_EQ(changes.count(), 2); // initialising, then initialised
    // Opens a second store on the same path, so the value has to come from the file and not from
    // the first store's memory.
    EXPECT_EQ(PreferencesStore(session.preferences.filePath())
                  .getString(QStringLiteral("operator_access_mode")),
              QStringLiteral("automatic"));

    fixtures::PreferenceFiles files;
    PreferencesStore unwritable(files.unwritablePath());
    LocalAccessModeStore failingStore(unwritable);
    // First proves that this store really does fail to save; otherwise the initialisation below
    // would succeed without having met the failure it must survive.
    EXPECT_EQ(failureOf([&] { failingStore.saveMode(AccessMode::automatic); }),
              QStringLiteral("StateError: Falha ao salvar modo de acesso."));
    OperatorSessionProvider provider(
        [](QString, QString) -> QCoro::Task<std::optional<OperatorIdentity>> { co_return {}; },
        failingStore);
    // The failed save neither escapes from initialize nor keeps the provider from becoming
    // initialised, so an unwritable preferences file does not lock the operator out.
    provider.initialize();
    EXPECT_TRUE(provider.isInitialized());
}

TEST(OperatorSessionProviderTest, ActorNamesAndRolesFollowTheBinding)
{
    struct Row
    {
        const char *name;
        std::optional<QString> userId;
        bool salesperson;
        std::optional<QString> userName;
        std::optional<OperatorIdentity> actor;
    };
    // A null or blank name falls back to a label for the role, Vendedor or Administrador. In the
    // last row the missing user id decides alone: the name Ana is still passed, but there is no
    // actor.
    const Row rows[] = {
        {"salesperson without a name", QStringLiteral("s"), true, QString(),
         OperatorIdentity{QStringLiteral("s"), QStringLiteral("Vendedor"), OperatorRole::seller}},
        {"administrator with a blank name", QStringLiteral("a"), false, QStringLiteral("  "),
         OperatorIdentity{QStringLiteral("a"), QStringLiteral("Administrador"),
                          OperatorRole::admin}},
        {"name is trimmed", QStringLiteral("a"), false, QStringLiteral(" Ana "),
         OperatorIdentity{QStringLiteral("a"), QStringLiteral("Ana"), OperatorRole::admin}},
        {"after logout nobody acts", std::nullopt, true, QStringLiteral("Ana"), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Session session;
        session.provider.bindCompany(row.userId, row.salesperson, row.userName);
        EXPECT_EQ(session.provider.actor(), row.actor);
    }
    // A bound user is not enough; until initialize has run there is no actor either.
    Session notInitialized(false);
    notInitialized.bindAdministrator();
    EXPECT_EQ(notInitialized.provider.actor(), std::nullopt);
}

TEST(OperatorSessionProviderTest, RebindingDropsConsentsOnlyWhenSomethingChanged)
{
    Session session;
    session.bindSalesperson();
    const OperationAuthorization consent =
        session.authorize(AuthorizationAction::discount, QStringLiteral("cart"));
    // Attached after the consent is issued, so the count covers the rebinding alone.
    QSignalSpy changes(&session.provider, &ChangeNotifier::changed);

    // Same id, role and name as before, so this must be a no-op: no signal, and the consent issued
    // above still validates.
    session.bindSalesperson();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_NO_THROW(session.provider.validateAuthorization(AuthorizationAction::discount,
                                                           QStringLiteral("cart"), consent));

    const int generation = session.provider.generation();
    // Only the name differs, Bia to Beatriz, with the same id and role. That already counts as a
    // change: the generation goes up by one and the earlier consent is refused.
    session.provider.bindCompany(QStringLiteral("seller-1"), true, QStringLiteral("Beatriz"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(session.provider.generation(), generation + 1);
    EXPECT_EQ(refusalOf([&] {
                  session.provider.validateAuthorization(AuthorizationAction::discount,
                                                         QStringLiteral("cart"), consent);
              }),
              QStringLiteral("Esta operação exige autorização de um administrador."));
}

TEST(OperatorSessionProviderTest, SalespersonConsentIsBoundToOperatorActionTargetAndLifetime)
{
    Session session;
    session.bindSalesperson();
    // The operator and the authoriser are different people here: seller-1 carries out the discount
    // and adm-1 allows it, and the record keeps both.
    const OperationAuthorization consent =
        session.authorize(AuthorizationAction::discount, QStringLiteral("cart-v1"));
    EXPECT_EQ(session.verifiedLogin, QStringLiteral("ana@loja.com"));
    EXPECT_EQ(consent.token.size(), 32);
    EXPECT_EQ(consent.operatorId, QStringLiteral("seller-1"));
    EXPECT_EQ(consent.authorizerId, QStringLiteral("adm-1"));
    EXPECT_EQ(consent.authorizerName, QStringLiteral("Ana"));
    EXPECT_EQ(consent.reason, std::nullopt);

    const QString refused = QStringLiteral("Esta operação exige autorização de um administrador.");
    struct Row
    {
        const char *name;
        AuthorizationAction action;
        QString target;
        // Age of the consent when it is validated. The limit is inclusive: 600 seconds still
        // passes and 601 does not.
        std::chrono::seconds age;
        QString refusal;
    };
    const Row rows[] = {
        {"unchanged cart", AuthorizationAction::discount, QStringLiteral("cart-v1"), 0s, {}},
        {"exactly 600 seconds old",
         AuthorizationAction::discount,
         QStringLiteral("cart-v1"),
         600s,
         {}},
        {"601 seconds old", AuthorizationAction::discount, QStringLiteral("cart-v1"), 601s,
         refused},
        {"cart changed", AuthorizationAction::discount, QStringLiteral("cart-v2"), 0s, refused},
        {"other action", AuthorizationAction::cancelSale, QStringLiteral("cart-v1"), 0s, refused},
    };
    const TimePoint issuedAt = session.now;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Counted from issuedAt and not added to the previous row, so after the 601-second row the
        // next one is back at age zero and is refused for its target, not for its age.
        session.now = issuedAt + row.age;
        EXPECT_EQ(refusalOf([&] {
                      session.provider.validateAuthorization(row.action, row.target, consent);
                  }),
                  row.refusal);
    }
    session.now = issuedAt;

    // The altered copy names cart-v2, the very target being asked for, so comparing the argument
    // with the request would accept it. It is refused because the consent was issued for cart-v1,
    // and editing the caller's copy does not change that.
    OperationAuthorization forged = consent;
    forged.operationId = QStringLiteral("cart-v2");
    EXPECT_EQ(refusalOf([&] {
                  session.provider.validateAuthorization(AuthorizationAction::discount,
                                                         QStringLiteral("cart-v2"), forged);
              }),
              refused);
    // Without a consent a salesperson is refused, whereas an administrator making the same call is
    // issued one.
    EXPECT_EQ(refusalOf([&] {
                  session.provider.validateAuthorization(AuthorizationAction::discount,
                                                         QStringLiteral("cart-v1"));
              }),
              refused);
}

TEST(OperatorSessionProviderTest, CancellationReasonsMustBeGivenAndStayTheSame)
{
    Session session;
    session.bindSalesperson();
    // A reason made of spaces counts as no reason, and a cancellation is refused before any
    // consent is issued.
    EXPECT_EQ(refusalOf([&] {
                  session.authorize(AuthorizationAction::cancelSale, QStringLiteral("sale-9"),
                                    QStringLiteral("  "));
              }),
              QStringLiteral("Informe o motivo do cancelamento."));
    // The reason is filled in here, so the empty target is the one thing left to refuse.
    EXPECT_EQ(refusalOf([&] {
                  session.authorize(AuthorizationAction::cancelSale, QString(),
                                    QStringLiteral("x"));
              }),
              QStringLiteral("Operação não identificada para autorização."));

    const OperationAuthorization consent = session.authorize(
        AuthorizationAction::cancelSale, QStringLiteral("sale-9"), QStringLiteral(" troca "));
    EXPECT_EQ(consent.reason, QStringLiteral("troca"));
    // The reason given at validation is optional. Left out, it is not compared; given, it is
    // trimmed and must equal the one the consent was issued with, which is troca.
    const auto validate = [&](std::optional<QString> reason) {
        return refusalOf([&] {
            session.provider.validateAuthorization(AuthorizationAction::cancelSale,
                                                   QStringLiteral("sale-9"), consent, reason);
        });
    };
    EXPECT_EQ(validate(std::nullopt), QString());
    EXPECT_EQ(validate(QStringLiteral("troca  ")), QString());
    EXPECT_EQ(validate(QStringLiteral("defeito")),
              QStringLiteral("O motivo mudou. Solicite nova autorização."));
    // A blank reason is reported as missing and not as changed, so it is tested before the
    // comparison with troca.
    EXPECT_EQ(validate(QStringLiteral(" ")), QStringLiteral("Informe o motivo do cancelamento."));
}

// An unknown login, a salesperson's login and an operator change halfway through all get the same
// message, so the text does not tell which of them happened.
TEST(OperatorSessionProviderTest, AdministratorCredentialsAreRefusedUnlessAnAdministratorStaysBound)
{
    const QString refused = QStringLiteral("Informe e-mail e senha de um administrador ativo.");
    Session unknown;
    unknown.bindSalesperson();
    unknown.verifiedIdentity.reset();
    EXPECT_EQ(
        refusalOf([&] { unknown.authorize(AuthorizationAction::discount, QStringLiteral("c")); }),
        refused);

    Session salespersonCredentials;
    salespersonCredentials.bindSalesperson();
    salespersonCredentials.verifiedIdentity->role = OperatorRole::seller;
    EXPECT_EQ(refusalOf([&] {
                  salespersonCredentials.authorize(AuthorizationAction::discount,
                                                   QStringLiteral("c"));
              }),
              refused);

    Session rebound;
    rebound.bindSalesperson();
    // The verifier still returns an administrator, but by then seller-2 is bound in place of
    // seller-1. The answer belongs to a request from an earlier binding, so no consent is issued
    // to the new operator.
    rebound.duringVerification = [&] {
        rebound.provider.bindCompany(QStringLiteral("seller-2"), true, QStringLiteral("Caio"));
    };
    EXPECT_EQ(
        refusalOf([&] { rebound.authorize(AuthorizationAction::discount, QStringLiteral("c")); }),
        refused);

    // Nobody is bound, so the call is refused before the verifier runs; the empty verifiedLogin
    // below proves that the credentials were not passed on.
    Session loggedOut;
    EXPECT_EQ(
        refusalOf([&] { loggedOut.authorize(AuthorizationAction::discount, QStringLiteral("c")); }),
        QStringLiteral("Faça login para continuar."));
    EXPECT_TRUE(loggedOut.verifiedLogin.isEmpty());
}

TEST(OperatorSessionProviderTest, AdministratorsIssueTheirOwnConsentsAndConsumingRemovesOnlyOne)
{
    Session session;
    session.bindAdministrator();
    // No consent is passed: for a bound administrator, validating issues one on the spot with the
    // same person as operator and authoriser.
    const OperationAuthorization first = session.provider.validateAuthorization(
        AuthorizationAction::discount, QStringLiteral("cart"));
    EXPECT_EQ(first.authorizerId, QStringLiteral("adm-1"));
    EXPECT_EQ(first.operatorId, QStringLiteral("adm-1"));
    EXPECT_TRUE(session.verifiedLogin.isEmpty()) << "no credentials are asked of an administrator";

    // The nullopt takes the place of the consent and the last argument is the reason, which a
    // cancellation needs from an administrator too.
    const OperationAuthorization cancellation = session.provider.validateAuthorization(
        AuthorizationAction::cancelSale, QStringLiteral("sale-1"), std::nullopt,
        QStringLiteral("erro"));
    // Validating with a held consent gives the administrator a new record with its own token. The
    // reason is not repeated here, so it has to come from the record passed in.
    const OperationAuthorization again = session.provider.validateAuthorization(
        AuthorizationAction::cancelSale, QStringLiteral("sale-1"), cancellation);
    EXPECT_EQ(again.reason, QStringLiteral("erro")) << "the held record's reason carries over";
    EXPECT_NE(again.token, cancellation.token);

    EXPECT_EQ(session.provider.consumeAuthorization(cancellation), cancellation);
    // The second attempt finds nothing, so a consent can be used once.
    EXPECT_EQ(session.provider.consumeAuthorization(cancellation), std::nullopt);
    // Same action, target and reason as the record just consumed, yet still there: consuming one
    // removes that record and not the others for the same sale.
    EXPECT_EQ(session.provider.consumeAuthorization(again), again);
}

TEST(OperatorSessionProviderTest, IssuingDropsRecordsOlderThanTheirLifetime)
{
    Session session;
    session.bindSalesperson();
    const OperationAuthorization old =
        session.authorize(AuthorizationAction::discount, QStringLiteral("a"));
    // One second past the 600 that are still accepted. Issuing the consent for b then clears out
    // the one for a, so there is nothing left to consume.
    session.now += 601s;
    session.authorize(AuthorizationAction::discount, QStringLiteral("b"));
    EXPECT_EQ(session.provider.consumeAuthorization(old), std::nullopt);
}

} // namespace
} // namespace pellacorda

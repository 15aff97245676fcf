/*
 * Pins down the remembered-access record: how its stamp is derived from an account, when it is
 * valid, and how it is written to and read from JSON. The table tests take a fresh record issued
 * at a fixed time, apply one change and look at the result, so a row's outcome hangs on that
 * change and the time asked about. Validity and reading are separate checks: isValidAt judges the
 * times and fields of a record in memory, while fromJson judges the version and field types of the
 * stored form.
 */
#include "features/auth/domain/local_account.h"
#include "features/auth/domain/remembered_access.h"
#include "support/failure_of.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using namespace std::chrono_literals;

const TimePoint issued = *parseIsoTimestamp(QStringLiteral("2026-03-01T12:00:00Z"));

LocalAccount account(QString id, QString email, QString passwordHash)
{
    LocalAccount row;
    row.id = std::move(id);
    row.email = std::move(email);
    row.passwordHash = std::move(passwordHash);
    return row;
}

RememberedAccess record()
{
    return RememberedAccess::issue(
        account(QStringLiteral("user-1"), QStringLiteral("Ana@Loja.com"), QStringLiteral("h")),
        issued);
}

TEST(RememberedAccessTest, StampIsTheDigestOfIdLowerCaseEmailAndVerifier)
{
    // Digests computed apart from this code over the compact JSON array.
    EXPECT_EQ(credentialStampOf(account(QStringLiteral("user-1"), QStringLiteral("Ana@Loja.com"),
                                        QStringLiteral("$argon2id$v=19$abc"))),
              QStringLiteral("714b1acea5857893c06f5f94f1b041614f7a1bd9af2deeca1512481d190dd46c"));
    // The accented letter and the quote pin the encoding under the digest: escaping either of them
    // in another way would change the bytes and so the stamp.
    EXPECT_EQ(credentialStampOf(account(QStringLiteral("user-1"), QStringLiteral("josé@loja.com"),
                                        QStringLiteral("h\"1"))),
              QStringLiteral("ed72b19748f0ef655efb7e831eee57e8f5530960ddc68458fc3c2c4053223937"));

    // Lower-casing makes the e-mails equal, so the verifier alone differs in the first comparison
    // and the id alone in the second.
    const QString stamp = record().credentialStamp;
    EXPECT_NE(stamp,
              credentialStampOf(account(QStringLiteral("user-1"), QStringLiteral("ana@loja.com"),
                                        QStringLiteral("h2"))));
    EXPECT_NE(stamp,
              credentialStampOf(account(QStringLiteral("user-2"), QStringLiteral("ana@loja.com"),
                                        QStringLiteral("h"))));
}

TEST(RememberedAccessTest, ValidityBounds)
{
    struct Row
    {
        const char *name;
        std::function<void(RememberedAccess &)> change;
        TimePoint now;
        bool valid;
    };
    // The valid span includes the issue time and excludes the expiry. The row one microsecond too
    // long is asked about after one second, well inside its span, so the length itself is what
    // refuses it. In the row that expires before its issue, now lies before both times, so expiry
    // is not the reason. The line-break row matters because a pattern ending in $ can also match
    // before a final line break.
    const Row rows[] = {
        {"a fresh record", [](RememberedAccess &) {}, issued, true},
        {"thirty days minus one second later", [](RememberedAccess &) {},
         issued + RememberedAccess::maxLifetime - 1s, true},
        {"at its expiry", [](RememberedAccess &) {}, issued + RememberedAccess::maxLifetime, false},
        {"a lifetime one microsecond too long, not yet expired",
         [](RememberedAccess &r) { r.expiresAt += 1us; }, issued + 1s, false},
        {"issued in the future (clock set back)", [](RememberedAccess &) {}, issued - 1s, false},
        {"expiring before it was issued",
         [](RememberedAccess &r) { r.expiresAt = r.issuedAt - 1s; }, issued - 2s, false},
        {"an upper-case stamp",
         [](RememberedAccess &r) { r.credentialStamp = r.credentialStamp.toUpper(); }, issued,
         false},
        {"a stamp followed by a line break",
         [](RememberedAccess &r) { r.credentialStamp += u'\n'; }, issued, false},
        {"a short stamp", [](RememberedAccess &r) { r.credentialStamp.chop(1); }, issued, false},
        {"no account id", [](RememberedAccess &r) { r.accountId.clear(); }, issued, false},
        {"no e-mail", [](RememberedAccess &r) { r.email.clear(); }, issued, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RememberedAccess changed = record();
        row.change(changed);
        EXPECT_EQ(changed.isValidAt(row.now), row.valid);
    }
}

TEST(RememberedAccessTest, JsonKeepsItsKeyOrderAndReadsBack)
{
    const RememberedAccess original = record();
    // Whole seconds are written with three decimals, and thirty days after 1 March gives 31 March.
    EXPECT_EQ(original.toJson().dump(),
              "{\"version\":2,\"accountId\":\"user-1\",\"email\":\"ana@loja.com\","
              "\"credentialStamp\":\"" +
                  original.credentialStamp.toStdString() +
                  "\",\"issuedAt\":\"2026-03-01T12:00:00.000Z\","
                  "\"expiresAt\":\"2026-03-31T12:00:00.000Z\"}");
    EXPECT_EQ(RememberedAccess::fromJson(original.toJson()), original);

    // An expiry of 11:59:59.999999 would not survive being cut to milliseconds, so equality shows
    // that microseconds are kept.
    RememberedAccess precise = original;
    precise.expiresAt -= 1us;
    EXPECT_EQ(RememberedAccess::fromJson(precise.toJson()), precise);
}

TEST(RememberedAccessTest, ReadingChecksVersionAndFields)
{
    struct Row
    {
        const char *name;
        std::function<void(nlohmann::ordered_json &)> change;
        QString failure;
    };
    const QString badVersion = QStringLiteral("FormatError: Versão de sessão incompatível.");
    const QString badFile = QStringLiteral("FormatError: Arquivo de sessão inválido.");
    // An empty failure means the record was read. 09:00 at -03:00 is 12:00 UTC, so the offset row
    // still meets the issue-time check. The version must be a number: the text "2" fails with the
    // version message, not the file message.
    const Row rows[] = {
        {"version 1", [](nlohmann::ordered_json &j) { j["version"] = 1; }, {}},
        {"an earlier version's password is ignored",
         [](nlohmann::ordered_json &j) { j["password"] = "segredo"; },
         {}},
        {"times with an offset",
         [](nlohmann::ordered_json &j) { j["issuedAt"] = "2026-03-01T09:00:00-03:00"; },
         {}},
        {"version 3", [](nlohmann::ordered_json &j) { j["version"] = 3; }, badVersion},
        {"version as text", [](nlohmann::ordered_json &j) { j["version"] = "2"; }, badVersion},
        {"no version", [](nlohmann::ordered_json &j) { j.erase("version"); }, badVersion},
        {"no e-mail", [](nlohmann::ordered_json &j) { j.erase("email"); }, badFile},
        {"an id that is a number", [](nlohmann::ordered_json &j) { j["accountId"] = 7; }, badFile},
        {"a time that is no time", [](nlohmann::ordered_json &j) { j["expiresAt"] = "amanhã"; },
         badFile},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        nlohmann::ordered_json json = record().toJson();
        row.change(json);
        EXPECT_EQ(failureOf([&] {
                      const RememberedAccess read = RememberedAccess::fromJson(json);
                      EXPECT_EQ(read.issuedAt, issued);
                  }),
                  row.failure);
    }
}

} // namespace
} // namespace pellacorda

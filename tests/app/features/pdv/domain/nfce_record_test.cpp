/*
 * Checks the fiscal receipt record and the configuration read from the backend. Two helpers parse
 * a time text and build a record issued at that time, and the tests vary the status, the clock or
 * a few fields from there. Time is passed in as an argument, so the cancellation window and the
 * fallback for unreadable dates can be checked to the microsecond without a real clock.
 */
#include "features/nfce/domain/nfce_config.h"
#include "features/pdv/domain/nfce_record.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// The parse result is dereferenced directly, so the text must be one that parseIsoTimestamp can
// read.
TimePoint at(const char *text)
{
    return *parseIsoTimestamp(QString::fromLatin1(text));
}

// The series is left out on purpose of the fields set here; the labels below then show the
// default, "1".
NfceRecord issuedAt(const char *time, qint64 status = NfceStatus::authorized)
{
    return NfceRecord({.id = QStringLiteral("n-1"),
                       .saleId = QStringLiteral("s-1"),
                       .accessKey = QStringLiteral("3525"),
                       .number = 123,
                       .status = status,
                       .issuedAt = at(time)});
}

TEST(NfceRecord, TheCancellationWindowEndsThirtyMinutesAfterIssueToTheMicrosecond)
{
    struct Row
    {
        const char *name;
        qint64 status;
        const char *now;
        bool allowed;
    };
    // The limit is inclusive: issued at 10:00:00, a receipt can still be cancelled at
    // 10:30:00.000000 but not at 10:30:00.000001. A clock that reads earlier than the issue time
    // does not block it, while a cancelled status refuses even one second after issue.
    const Row rows[] = {
        {"at 30 minutes exactly", NfceStatus::authorized, "2026-12-27T10:30:00.000000", true},
        {"one microsecond later", NfceStatus::authorized, "2026-12-27T10:30:00.000001", false},
        {"before the issue time", NfceStatus::authorized, "2026-12-27T09:59:00", true},
        {"cancelled, at once", NfceStatus::cancelled, "2026-12-27T10:00:01", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(issuedAt("2026-12-27T10:00:00.000000", row.status).canCancelAt(at(row.now)),
                  row.allowed);
    }
    const NfceRecord record = issuedAt("2026-12-27T10:00:00");
    // Past the window the remainder stops at zero; 10:30 minus 10:45 must not come out as minus 15
    // minutes.
    EXPECT_EQ(record.remainingCancelTimeAt(at("2026-12-27T10:45:00")), 0us);
    EXPECT_EQ(record.remainingCancelTimeAt(at("2026-12-27T10:29:59.5")), 500ms);
}

TEST(NfceRecord, LabelsNumberAndStatus)
{
    EXPECT_EQ(issuedAt("2026-12-27T10:00:00").formattedNumber(), "000123 • Série 1");
    EXPECT_EQ(issuedAt("2026-12-27T10:00:00").statusLabel(), "Autorizada");
    EXPECT_EQ(issuedAt("2026-12-27T10:00:00", NfceStatus::cancelled).statusLabel(), "Cancelada");
    NfceRecordFields big = issuedAt("2026-12-27T10:00:00").fields();
    // Six digits is a minimum width: 123 is padded to 000123, and these eight digits are kept
    // whole, not cut.
    big.number = 12345678;
    EXPECT_EQ(NfceRecord(big).formattedNumber(), "12345678 • Série 1");
}

TEST(NfceRecord, RowsKeepTheirZoneAndReadOlderValuesLeniently)
{
    NfceRecordFields fields = issuedAt("2026-12-27T13:00:00.000250Z").fields();
    // The time point carries no zone of its own, so this flag is what puts the Z back on
    // issued_at. The fraction is as long as it needs to be: 250 microseconds takes six digits, the
    // half second below takes three.
    fields.issuedAtUtc = true;
    fields.cancelledAt = at("2026-12-27T10:10:00.5");
    const Json row = NfceRecord(fields).toMap();
    EXPECT_EQ(row.size(), 14u);
    EXPECT_EQ(row["issued_at"], "2026-12-27T13:00:00.000250Z");
    EXPECT_EQ(row["cancelled_at"], "2026-12-27T10:10:00.500");
    EXPECT_TRUE(row["pdf_path"].is_null());
    EXPECT_EQ(NfceRecord::fromMap(row), NfceRecord(fields));

    const TimePoint now = at("2026-12-27T11:00:00");
    // Reading does not fail on these bad values: a null text becomes empty, the text "42" becomes
    // a number, and a null status or series takes its default. An unreadable issue time falls back
    // to the clock passed as second argument, and an unreadable cancellation time to none.
    const NfceRecord old = NfceRecord::fromMap({{"id", nullptr},
                                                {"sale_id", "s-9"},
                                                {"access_key", nullptr},
                                                {"series", nullptr},
                                                {"number", "42"},
                                                {"status", nullptr},
                                                {"issued_at", "ontem"},
                                                {"cancelled_at", "x"}},
                                               [now] { return now; });
    EXPECT_EQ(old.number(), 42);
    EXPECT_EQ(old.status(), NfceStatus::authorized);
    EXPECT_EQ(old.series(), "1");
    EXPECT_EQ(old.id(), "");
    EXPECT_EQ(old.accessKey(), "");
    EXPECT_EQ(old.issuedAt(), now);
    EXPECT_FALSE(old.cancelledAt());
}

TEST(NfceRecord, CopiesSetFieldsButNeverClearThem)
{
    const NfceRecord record =
        issuedAt("2026-12-27T10:00:00").copyWith({.pdfPath = QStringLiteral("/a.pdf")});
    // The patch leaves pdfPath unset, which means "keep it". For the same reason a copy cannot be
    // used to empty a field.
    const NfceRecord again = record.copyWith({.status = NfceStatus::cancelled});
    EXPECT_EQ(again.pdfPath(), "/a.pdf");
    EXPECT_EQ(again.status(), NfceStatus::cancelled);
    EXPECT_EQ(again.accessKey(), record.accessKey());
}

TEST(NfceConfig, ReadsTheBackendsConfigurationAndKnowsItsDefaults)
{
    // Numbers and padded texts both end up as trimmed text: 7 gives "7" and " 88 " gives "88". The
    // CSC id alone does not count as a configured CSC.
    const NfceConfig read =
        NfceConfig::fromApiJson(Json::parse(R"({"id": 7, "nfce_number": " 88 ", "nfce_serie": null,
                        "nfce_danfe_orientation": 2, "nfce_id_csc": "000001",
                        "has_nfce_csc": "true", "env_type": " 2 "})"));
    EXPECT_EQ(read.id, "7");
    EXPECT_EQ(read.nextNumber, "88");
    EXPECT_EQ(read.series, "1");
    EXPECT_EQ(read.danfeOrientation, "2");
    EXPECT_EQ(read.cscId, "000001");
    EXPECT_FALSE(read.hasCsc) << "the text true is not the JSON value";
    EXPECT_FALSE(read.hasCscConfigured());
    EXPECT_EQ(read.environmentLabel(), "Homologação");
    EXPECT_TRUE(read.found);

    const NfceConfig withToken =
        NfceConfig::fromApiJson(Json::parse(R"({"nfce_csc_token": "abc", "env_type": ""})"));
    // A token in the answer is enough to set the flag, even without has_nfce_csc. The empty
    // env_type gives no environment rather than an empty one.
    EXPECT_TRUE(withToken.hasCsc);
    EXPECT_FALSE(withToken.environment);
    EXPECT_EQ(withToken.environmentLabel(), "Não informado");
    EXPECT_TRUE(NfceConfig::fromApiJson(Json::parse(R"({"has_nfce_csc": true})")).hasCsc);

    const NfceConfig none = NfceConfig::defaults();
    // This flag tells built-in defaults from an answer of the backend, which may hold the same
    // values.
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.nextNumber, "1");
    EXPECT_EQ(none.danfeOrientation, "1");
    EXPECT_FALSE(none.hasCsc);
}

} // namespace
} // namespace pellacorda

/*
 * Pins down how PaymentSettings reads a stored JSON object and how it writes one. A table of JSON
 * texts goes through fromJson, and the resulting fields are compared with the defaults after a
 * small change, so a row states just what should differ from the defaults. The other tests cover
 * members refused with FormatError, the exact text of the written defaults, and the way back
 * through toJson, dump, parse and fromJson.
 */
#include "core/domain/errors.h"
#include "features/settings/domain/payment_settings.h"

#include <gtest/gtest.h>

#include <functional>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;
using M = PaymentMethod;

// An empty expectedChange means that the JSON has to read as the defaults.
struct FromJsonCase
{
    const char *name;
    const char *json;
    std::function<void(PaymentSettingsFields &)> expectedChange; // applied to the defaults
};

// GoogleTest finds this overload through the argument's namespace, so a failing case is reported
// by its name and not as raw bytes.
void PrintTo(const FromJsonCase &row, std::ostream *out)
{
    *out << row.name;
}

class PaymentSettingsFromJson : public testing::TestWithParam<FromJsonCase>
{
};

TEST_P(PaymentSettingsFromJson, normalisesTheStoredObject)
{
    // All fields are compared at once, so a row also fails when a member it does not mention moves
    // away from its default.
    PaymentSettingsFields expected = PaymentSettings::defaults().fields();
    GetParam().expectedChange(expected);
    EXPECT_EQ(PaymentSettings::fromJson(Json::parse(GetParam().json)).fields(), expected);
}

// The active list falls back as a whole when no usable method other than App is left. "Cash" falls
// back too, so names are matched with their case. The last lambda turns the names into test names,
// which must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    PaymentSettingsFromJson,
    testing::Values(
        FromJsonCase{"emptyObjectIsTheDefaults", "{}", [](PaymentSettingsFields &) {}},
        FromJsonCase{"nullsAreTheDefaults",
                     R"({"order":null,"active":null,"minimum":null,"parts":null,"extras":null,
                         "installments":null})",
                     [](PaymentSettingsFields &) {}},
        FromJsonCase{"onlyAppActiveFallsBack", R"({"active":["app"]})",
                     [](PaymentSettingsFields &) {}},
        FromJsonCase{"unknownActiveFallsBack", R"({"active":["cheque","Cash",1]})",
                     [](PaymentSettingsFields &) {}},
        FromJsonCase{"activeKeepsItsOrderWithoutRepeats", R"({"active":["pix","app","pix"]})",
                     [](PaymentSettingsFields &f) {
                         // App may be active beside another method. The second "pix" is dropped
                         // and the first keeps its place.
                         f.active = {M::pix, M::app};
                     }},
        FromJsonCase{"orderCompletedInTheDefaultOrder",
                     R"({"order":["app","cash","cheque","cash"]})",
                     [](PaymentSettingsFields &f) {
                         // The stored app and cash lead, "cheque" and the repeated cash are
                         // dropped, and the five missing methods follow in their default order.
                         f.order = {M::app,        M::cash,        M::pix,    M::debitCard,
                                    M::creditCard, M::foodVoucher, M::voucher};
                     }},
        FromJsonCase{"partsKeepOnlyCountsFromTwoToNinetyNine",
                     R"({"parts":[1,2,2,100,"3",99,2.5,18446744073709551615]})",
                     [](PaymentSettingsFields &f) {
                         // 1 and 100 lie just outside the range, "3" and 2.5 are not integers, and
                         // the second 2 is a repeat. The last number is the largest unsigned
                         // 64-bit value, which must not wrap into the range.
                         f.parts = {2, 99};
                     }},
        FromJsonCase{"emptyPartsStayEmpty", R"({"parts":[]})",
                     [](PaymentSettingsFields &f) { f.parts = {}; }},
        FromJsonCase{"negativeMinimumIsTen", R"({"minimum":-5})", [](PaymentSettingsFields &) {}},
        FromJsonCase{"integerMinimumIsReal", R"({"minimum":7})",
                     [](PaymentSettingsFields &f) { f.minimum = 7.0; }},
        FromJsonCase{"installmentsOnlyForJsonTrue", R"({"installments":"true"})",
                     [](PaymentSettingsFields &) {}},
        FromJsonCase{"installmentsNumberIsFalse", R"({"installments":1})",
                     [](PaymentSettingsFields &) {}},
        FromJsonCase{"installmentsTrue", R"({"installments":true})",
                     [](PaymentSettingsFields &f) { f.installments = true; }},
        FromJsonCase{"extrasKeepTextsWithoutRepeats",
                     R"({"extras":["notes",3,"customer","notes","qualquer"]})",
                     [](PaymentSettingsFields &f) {
                         f.extras = {QStringLiteral("notes"), QStringLiteral("customer"),
                                     QStringLiteral("qualquer")};
                     }}),
    [](const testing::TestParamInfo<FromJsonCase> &info) { return info.param.name; });

TEST(PaymentSettings, refusesMembersOfTheWrongKind)
{
    // A whole member of the wrong kind throws, unlike a wrong element inside a list, which the
    // table above shows being skipped.
    for (const char *json : {R"({"minimum":"7"})", R"({"order":"cash"})", R"({"active":{}})",
                             R"({"parts":2})", R"({"extras":"notes"})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(PaymentSettings::fromJson(Json::parse(json)), FormatError);
    }
}

TEST(PaymentSettings, writesTheDefaultsExactly)
{
    // The keys of an ordered_json keep their insertion order, so the order of members is part of
    // this expectation. The minimum is a real number and therefore prints as 10.0.
    EXPECT_EQ(PaymentSettings::defaults().toJson().dump(),
              R"({"order":["cash","pix","debitCard","creditCard","foodVoucher","voucher","app"],)"
              R"("active":["cash","pix","debitCard","creditCard"],"installments":false,)"
              R"("parts":[2,3],"minimum":10.0,"extras":[]})");
}

TEST(PaymentSettings, readsBackWhatItWrites)
{
    // Each field differs from its default, so one that is lost on the way and falls back makes the
    // comparison fail.
    const PaymentSettings written(
        {.order = {M::voucher, M::app, M::cash, M::pix, M::debitCard, M::creditCard,
                   M::foodVoucher},
         .active = {M::voucher, M::cash},
         .installments = true,
         .parts = {6, 2, 12},
         .minimum = 25.5,
         .extras = {QStringLiteral("surcharge"), QStringLiteral("customer")}});
    EXPECT_EQ(PaymentSettings::fromJson(Json::parse(written.toJson().dump())), written);
}

} // namespace
} // namespace pellacorda

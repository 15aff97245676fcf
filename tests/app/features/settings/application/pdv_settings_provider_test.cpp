/*
 * Exercises PdvSettingsProvider, which loads and saves the point-of-sale mode and the payment
 * settings. Most tests run it over a LocalPdvSettingsStore with a preferences file of its own:
 * they write raw values or save through the provider, then check what it shows and what the file
 * holds. Another uses a path that cannot be written, to see how failed saves are reported. The
 * last swaps in a store with timed answers, so two loads overlap in a known order.
 */
#include "features/auth/domain/operator_failure.h"
#include "features/settings/application/pdv_settings_provider.h"
#include "features/settings/infrastructure/local_pdv_settings_store.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/operator_session_fixture.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <deque>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using Json = nlohmann::ordered_json;

// Differs from the defaults, so a test can tell settings that were read from settings left
// untouched.
const PaymentSettings pixOnly({.order = PaymentSettings::defaults().order(),
                               .active = {PaymentMethod::pix},
                               .installments = true,
                               .parts = {4},
                               .minimum = 50,
                               .extras = {QStringLiteral("notes")}});

// Settings over a preferences file of their own, read by a provider as the program builds it.
class PdvSettingsOnFile : public testing::Test
{
protected:
    PdvSettingsOnFile() { operatorSession.bindAdministrator(); }

    // The order of these members matters: each of the store and the provider is built on members
    // declared above it. The store is passed twice because it serves both the mode and the payment
    // settings.
    fixtures::OperatorSessionFixture operatorSession;
    fixtures::PreferenceFiles files;
    PreferencesStore preferences{files.newPath()};
    LocalPdvSettingsStore store{preferences};
    PdvSettingsProvider provider{store, store, operatorSession.session};
};

struct StoredCase
{
    // Also the test's name in the report, so it must be unique and made of letters and digits.
    const char *name;
    // An empty optional means the key is not written at all, which differs from storing an empty
    // text.
    std::optional<QString> mode;
    std::optional<QString> payments;
    PdvMode expectedMode;
    PaymentSettings expectedSettings;
    std::optional<QString> expectedError;
};

// GoogleTest calls this to print the parameter, so a failure shows the case name.
void PrintTo(const StoredCase &row, std::ostream *out)
{
    *out << row.name;
}

class PdvSettingsLoad : public PdvSettingsOnFile, public testing::WithParamInterface<StoredCase>
{
};

TEST_P(PdvSettingsLoad, appliesBothValuesOrNeither)
{
    const StoredCase &row = GetParam();
    if (row.mode)
        preferences.setString(LocalPdvSettingsStore::modeKey, *row.mode);
    if (row.payments)
        preferences.setString(LocalPdvSettingsStore::paymentsKey, *row.payments);

    awaitTask(provider.load());

    EXPECT_EQ(provider.mode(), row.expectedMode);
    EXPECT_EQ(provider.paymentSettings(), row.expectedSettings);
    EXPECT_EQ(provider.errorMessage(), row.expectedError);
    EXPECT_FALSE(provider.isLoading());
}

// The same message is expected when it is the payment settings that cannot be read.
const QString loadFailure = QStringLiteral("Não foi possível carregar o modo do PDV.");
// Built from pixOnly, so it must stay below it: constants in one file are initialised from top to
// bottom.
const QString pixOnlyJson = QString::fromStdString(pixOnly.toJson().dump());

// An unknown mode, even "Supermarket" with a capital, falls back to touch without an error.
// Payment text that cannot be read is an error and also drops a valid stored mode: with
// {"minimum":"7"} the text is proper JSON, but the minimum is not a number, so supermarket is not
// applied.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    PdvSettingsLoad,
    testing::Values(
        StoredCase{"nothingStored", {}, {}, PdvMode::touch, PaymentSettings::defaults(), {}},
        StoredCase{"supermarket",
                   QStringLiteral("supermarket"),
                   pixOnlyJson,
                   PdvMode::supermarket,
                   pixOnly,
                   {}},
        StoredCase{"capitalisedModeIsTouch",
                   QStringLiteral("Supermarket"),
                   {},
                   PdvMode::touch,
                   PaymentSettings::defaults(),
                   {}},
        StoredCase{"paymentsNotJsonKeepEvenTheMode", QStringLiteral("supermarket"),
                   QStringLiteral("{order:"), PdvMode::touch, PaymentSettings::defaults(),
                   loadFailure},
        StoredCase{"paymentsNotAnObject",
                   {},
                   QStringLiteral("[]"),
                   PdvMode::touch,
                   PaymentSettings::defaults(),
                   loadFailure},
        StoredCase{"paymentsTooDeep",
                   {},
                   QString(QStringLiteral("[")).repeated(100),
                   PdvMode::touch,
                   PaymentSettings::defaults(),
                   loadFailure},
        StoredCase{"minimumAsText", QStringLiteral("supermarket"),
                   QStringLiteral(R"({"minimum":"7"})"), PdvMode::touch,
                   PaymentSettings::defaults(), loadFailure}),
    [](const testing::TestParamInfo<StoredCase> &info) { return info.param.name; });

TEST_F(PdvSettingsOnFile, savesBothAndReadsThemBackInAnotherRun)
{
    ASSERT_TRUE(awaitTask(provider.selectMode(PdvMode::supermarket)));
    awaitTask(provider.savePayments(pixOnly));

    EXPECT_EQ(provider.mode(), PdvMode::supermarket);
    EXPECT_EQ(provider.paymentSettings(), pixOnly);
    EXPECT_EQ(preferences.getString(LocalPdvSettingsStore::paymentsKey), pixOnlyJson);
    // The second store opens a copy of the file, so what it reads must have reached the disk and
    // cannot come from the first store's memory.
    PreferencesStore nextRun(files.copyOf(preferences.filePath()));
    LocalPdvSettingsStore nextStore(nextRun);
    EXPECT_EQ(awaitTask(nextStore.loadMode()), PdvMode::supermarket);
    EXPECT_EQ(awaitTask(nextStore.loadPaymentSettings()), pixOnly);
}

TEST_F(PdvSettingsOnFile, onlyAdministratorsChangeThem)
{
    operatorSession.bindSalesperson();
    EXPECT_THROW(awaitTask(provider.selectMode(PdvMode::supermarket)), OperatorFailure);
    EXPECT_THROW(awaitTask(provider.savePayments(pixOnly)), OperatorFailure);
    // The refusal must come before any write, so neither key may exist afterwards.
    EXPECT_FALSE(preferences.contains(LocalPdvSettingsStore::modeKey));
    EXPECT_FALSE(preferences.contains(LocalPdvSettingsStore::paymentsKey));
}

TEST(PdvSettingsUnwritable, reportsEachFailureAndKeepsTheOldValues)
{
    fixtures::OperatorSessionFixture operatorSession;
    operatorSession.bindAdministrator();
    fixtures::PreferenceFiles files;
    PreferencesStore preferences(files.unwritablePath());
    LocalPdvSettingsStore store(preferences);
    PdvSettingsProvider provider(store, store, operatorSession.session);

    EXPECT_EQ(failureTextOf([&] { awaitTask(store.saveMode(PdvMode::supermarket)); }),
              QStringLiteral("Bad state: Não foi possível salvar o modo do PDV."));
    // The two saves report failure differently: selectMode returns false and sets errorMessage,
    // while savePayments lets the error through to its caller.
    EXPECT_FALSE(awaitTask(provider.selectMode(PdvMode::supermarket)));
    EXPECT_EQ(provider.errorMessage(),
              QStringLiteral("Não foi possível salvar o modo do PDV. Tente novamente."));
    EXPECT_FALSE(provider.isSaving());
    EXPECT_EQ(failureTextOf([&] { awaitTask(provider.savePayments(pixOnly)); }),
              QStringLiteral("Bad state: Não foi possível salvar os pagamentos."));

    // Nothing unsaved reads back later in this run.
    awaitTask(provider.load());
    EXPECT_EQ(provider.mode(), PdvMode::touch);
    EXPECT_EQ(provider.paymentSettings(), PaymentSettings::defaults());
}

// Answers each read after its own wait, so loads overlap as the test orders them.
class SlowSettingsStore : public PdvSettingsStore, public PaymentSettingsStore
{
public:
    struct ModeAnswer
    {
        PdvMode mode;
        std::chrono::milliseconds wait;
    };

    QCoro::Task<PdvMode> loadMode() override
    {
        // Copied and removed before the wait, so overlapping loads each get their own answer in
        // the order they were called. The queue needs one entry per load.
        const ModeAnswer answer = modes.front();
        modes.pop_front();
        co_await QCoro::sleepFor(answer.wait);
        co_return answer.mode;
    }
    QCoro::Task<> saveMode(PdvMode mode) override
    {
        saved.push_back(mode);
        co_return;
    }
    QCoro::Task<PaymentSettings> loadPaymentSettings() override
    {
        const PaymentSettings answer = settings.front();
        settings.pop_front();
        co_return answer;
    }
    QCoro::Task<> savePaymentSettings(PaymentSettings) override { co_return; }

    std::deque<ModeAnswer> modes;
    std::deque<PaymentSettings> settings;
    std::vector<PdvMode> saved;
};

TEST(PdvSettingsOverlap, onlyTheNewestLoadAppliesAndEndsLoading)
{
    fixtures::OperatorSessionFixture operatorSession;
    operatorSession.bindAdministrator();
    SlowSettingsStore store;
    store.modes = {{PdvMode::supermarket, std::chrono::milliseconds(10)},
                   {PdvMode::touch, std::chrono::milliseconds(120)}};
    store.settings = {PaymentSettings::defaults(), pixOnly};
    PdvSettingsProvider provider(store, store, operatorSession.session);

    // A QCoro task starts running when it is called, so both loads are under way before either is
    // awaited. The older one answers after 10 ms, the newer after 120 ms.
    QCoro::Task<> older = provider.load();
    QCoro::Task<> newer = provider.load();
    // Choosing a mode during a load is turned down with false and, as the check on saved below
    // shows, never reaches the store.
    EXPECT_FALSE(awaitTask(provider.selectMode(PdvMode::supermarket)));
    awaitTask(std::move(older));

    // The older load has ended with supermarket, but its answer is dropped and loading goes on for
    // the newer one.
    EXPECT_TRUE(provider.isLoading());
    EXPECT_EQ(provider.mode(), PdvMode::touch);
    EXPECT_EQ(provider.paymentSettings(), PaymentSettings::defaults());
    awaitTask(std::move(newer));
    EXPECT_FALSE(provider.isLoading());
    EXPECT_EQ(provider.paymentSettings(), pixOnly);
    EXPECT_TRUE(store.saved.empty());
    // Two loads make generation 2; the refused choice does not add to it.
    EXPECT_EQ(provider.generation(), 2);
}

} // namespace
} // namespace pellacorda

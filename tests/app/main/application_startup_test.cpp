/*
 * Drives startApplication with a host that records the root view or the failures it receives, then
 * inspects the shared objects through the root's provider tree. The tests that start the program
 * run the event loop before they look at the host. They work on the default database path: the
 * first test needs that file to be absent, and the last two write it themselves before the start.
 * The others cover stored settings, the refresh after a sale and the language of Qt's own texts.
 */
#include "main/application_startup.h"

#include "core/config/preferences_store.h"
#include "core/localization/locale_provider.h"
#include "core/logging/app_logger.h"
#include "core/storage/database_service.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_provider.h"
#include "core/utils/provider_tree.h"
#include "features/auth/application/auth_provider.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/cash_register/application/cash_register_provider.h"
#include "features/pdv/application/pdv_provider.h"
#include "features/pdv/domain/checkout_app_repository.h"
#include "features/settings/application/pdv_settings_provider.h"
#include "features/sync/application/sync_provider.h"
#include "main/modules/pdv_module.h"
#include "main/my_app.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/recording_engine_host.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QWidget>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using RecordingHost = fixtures::RecordingEngineHost;

TEST(ApplicationStartupTest, OpensTheDatabaseThenShowsTheRootViewWithTheSharedObjects)
{
    // With a database left from an earlier run, the existence check further down would prove
    // nothing about a first start.
    ASSERT_FALSE(QFileInfo::exists(DatabaseService::defaultDatabasePath()));
    RecordingHost host;
    startApplication(host);
    QCoreApplication::processEvents();

    ASSERT_NE(host.rootView, nullptr);
    EXPECT_TRUE(host.failures.empty());
    auto *root = dynamic_cast<MyApp *>(host.rootView.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->windowTitle(), QStringLiteral("Pellacorda Desktop"));
    EXPECT_TRUE(AppLogger::instance().entries().front().message.startsWith(
        QStringLiteral("Sistema iniciado (")));

    // A first run creates the database before any store uses it.
    EXPECT_TRUE(QFileInfo::exists(DatabaseService::defaultDatabasePath()));
    // user_version is the integer SQLite keeps in the database file. Its equality with
    // schemaVersion shows that the schema was brought up to the version the program works with.
    EXPECT_EQ(root->providers()
                  .read<DatabaseService>()
                  .database()
                  .execAndGet("PRAGMA user_version")
                  .getInt(),
              DatabaseService::schemaVersion);
    // The operator session is open before any screen asks it; the account state waits for its
    // first reader.
    ProviderTree &providers = root->providers();
    EXPECT_TRUE(providers.read<OperatorSessionProvider>().isInitialized());
    EXPECT_TRUE(providers.isObservable(typeid(OperatorSessionProvider)));
    EXPECT_TRUE(providers.isObservable(typeid(AuthProvider)));
    EXPECT_TRUE(providers.isObservable(typeid(CashRegisterProvider)));
    EXPECT_TRUE(providers.isObservable(typeid(PdvProvider)));
    // This is the read that asks for the account state; nobody has signed in, so there is no user.
    EXPECT_EQ(providers.read<AuthProvider>().user(), std::nullopt);
    // The one sync service, built at start-up, with no cloud session and the configured server.
    SyncProvider &sync = providers.read<SyncProvider>();
    EXPECT_TRUE(providers.isObservable(typeid(SyncProvider)));
    // A server address alone does not complete the configuration: isConfigured() stays false while
    // baseUrl() already carries the value of the environment variable.
    EXPECT_FALSE(sync.config().isConfigured());
    EXPECT_EQ(sync.config().baseUrl(), qEnvironmentVariable("PELLACORDA_BACKEND_URL"));
    // No language was chosen and the test system's language decides.
    EXPECT_EQ(root->locale().language(),
              root->providers().read<LocaleProvider>().effectiveLocale().language());
    // Every start is light; a toggle repaints the whole application at once.
    ThemeProvider &theme = root->providers().read<ThemeProvider>();
    // The palette belongs to the whole QApplication, so checking it together with the mode shows
    // that the toggle reaches beyond the provider's own state.
    EXPECT_EQ(theme.themeMode(), ThemeMode::light);
    EXPECT_FALSE(ApplicationTheme::isDark(QApplication::palette()));
    theme.toggleTheme();
    EXPECT_TRUE(ApplicationTheme::isDark(QApplication::palette()));
}

TEST(ApplicationStartupTest, ThePdvSettingsLoadAsSoonAsTheyAreFirstRead)
{
    // Written through a separate store object before the start, so the settings holder has to find
    // the mode in the stored preferences.
    PreferencesStore().setString(QStringLiteral("pdv_operation_mode"),
                                 QStringLiteral("supermarket"));
    RecordingHost host;
    startApplication(host);
    QCoreApplication::processEvents();
    auto *root = dynamic_cast<MyApp *>(host.rootView.get());
    ASSERT_NE(root, nullptr);

    ProviderTree &providers = root->providers();
    EXPECT_TRUE(providers.isObservable(typeid(PdvSettingsProvider)));
    PdvSettingsProvider &settings = providers.read<PdvSettingsProvider>();
    // The load set off by the read above finishes through the event loop. Without this second
    // round the mode could still be the one from before the load.
    QCoreApplication::processEvents();
    EXPECT_EQ(settings.mode(), PdvMode::supermarket);
    EXPECT_FALSE(settings.isLoading());
    // The test stores an operation mode and nothing about payments, so the payment settings come
    // out as the defaults.
    EXPECT_EQ(settings.paymentSettings(), PaymentSettings::defaults());
    // The after-sale refresh finds both holders it reloads.
    EXPECT_EQ(failureOf([&] { fixtures::awaitTask(afterSaleRefresh(providers)()); }), QString());
    // Known does not mean open: the refresh awaited above has loaded the cash state, so the
    // question whether a session exists now has an answer.
    EXPECT_TRUE(providers.read<CashRegisterProvider>().isSessionKnown());
    // The cart starts empty with the real stores and printers behind it.
    EXPECT_TRUE(providers.read<PdvProvider>().isEmpty());
    // The checkout offers the built-in delivery apps from the database.
    EXPECT_EQ(fixtures::awaitTask(providers.read<CheckoutAppRepository>().getActiveApps()).size(),
              7);
}

TEST(ApplicationStartupTest, TheAfterSaleRefreshFailsWithoutTheHoldersItReloads)
{
    // Without a published holder the lookup itself throws. Building, calling and awaiting the
    // refresh all happen inside the lambda, so failureOf catches the error at whichever of these
    // steps it arises.
    ProviderTree empty;
    EXPECT_TRUE(failureOf([&] {
                    fixtures::awaitTask(afterSaleRefresh(empty)());
                }).startsWith(QStringLiteral("StateError: Nenhum objeto compartilhado")));
}

// The standard buttons stand for every text Qt draws itself; a box already on screen takes the
// new language too.
TEST(ApplicationStartupTest, QtsOwnTextsFollowTheChosenLanguage)
{
    RecordingHost host;
    startApplication(host);
    QCoreApplication::processEvents();
    auto *root = dynamic_cast<MyApp *>(host.rootView.get());
    ASSERT_NE(root, nullptr);
    LocaleProvider &language = root->providers().read<LocaleProvider>();
    // Created before the first language change, so its texts can follow only by being translated
    // again while the box is open. The box made inside the loop covers the other path, a widget
    // built after the change.
    QDialogButtonBox shown(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    shown.show();
    // Portuguese comes both first and last, so the table also covers the return to an earlier
    // language. English follows Chinese, so a translation left installed would show up as "保存"
    // where "Save" is expected.
    const struct
    {
        const char *language;
        const char *save;
        const char *cancel;
    } rows[] = {{"pt", "Salvar", "Cancelar"},
                {"es", "Guardar", "Cancelar"},
                {"zh", "保存", "取消"},
                {"en", "Save", "Cancel"},
                {"pt", "Salvar", "Cancelar"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.language);
        language.setLocale(QLocale(QString::fromLatin1(row.language)));
        // Open windows learn of a new language through an event, so the loop has to run before
        // their button texts are compared.
        QCoreApplication::processEvents();
        QDialogButtonBox opened(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
        for (QDialogButtonBox *box : {&shown, &opened}) {
            // Qt marks a button's shortcut letter with an ampersand inside the text, so "&Save"
            // has to become "Save" before the comparison.
            EXPECT_EQ(box->button(QDialogButtonBox::Save)->text().remove(u'&'),
                      QString::fromUtf8(row.save));
            EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text().remove(u'&'),
                      QString::fromUtf8(row.cancel));
        }
    }
    // The translation goes with the application's root.
    host.rootView.reset();
    QCoreApplication::processEvents();
    // The last row left this box at "Salvar". Qt's source texts are English, so "Save" shows that
    // the translation was removed and that the surviving box was told.
    EXPECT_EQ(shown.button(QDialogButtonBox::Save)->text().remove(u'&'), QStringLiteral("Save"));
}

TEST(ApplicationStartupTest, AnUnusableDatabaseEndsStartUpWithItsReasonAndNoScreen)
{
    {
        // The inner block closes this connection before startApplication opens the same file.
        SQLite::Database newer(DatabaseService::defaultDatabasePath().toStdString(),
                               SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The file counts as newer only while schemaVersion is below 23. If the schema reaches
        // that number, this one has to grow with it.
        newer.exec("PRAGMA user_version = 23");
    }
    RecordingHost host;
    startApplication(host);
    QCoreApplication::processEvents();

    EXPECT_EQ(host.rootView, nullptr);
    ASSERT_EQ(host.failures.size(), 1u);
    const QString reason = QString::fromStdString(host.failures.front());
    EXPECT_TRUE(reason.contains(QStringLiteral("versão mais nova"))) << host.failures.front();
    // The same reason has to arrive in two places, the host's failure list and the log, so the
    // logged message is compared with the text given to the host.
    const AppLogEntry last = *AppLogger::instance().lastErrorEntry();
    EXPECT_EQ(last.source, QStringLiteral("RUNTIME"));
    EXPECT_EQ(last.message, reason);
}

TEST(ApplicationStartupTest, ARepairThatFailsIsLoggedAndTheCounterStillOpens)
{
    {
        // A sale an earlier version cancelled inside the open session, whose reversal cannot be
        // written now.
        DatabaseService service(DatabaseService::defaultDatabasePath());
        // Sale s-1 took 10 at 09:00 and was cancelled at 10:00 while session cx-1 stayed open, yet
        // the session holds only the incoming movement m-1 and nothing that takes the 10 back out.
        // The trigger is created last so that m-1 can still be inserted; from then on an insert
        // into cash_movement aborts with the text 'disco cheio'.
        service.database().exec(R"sql(
            INSERT INTO cash_session (id, operator_id, operator_name, opened_at, status)
            VALUES ('cx-1', 'adm-1', 'Ana', '2020-01-01T08:00:00.000', 'open');
            INSERT INTO sale (id, created_date, status, cancel_date, total_amount, paid_value,
                              payment_method)
            VALUES ('s-1', '2020-01-01T09:00:00.000', 3, '2020-01-01T10:00:00.000', 10, 10,
                    'cash');
            INSERT INTO cash_movement (id, session_id, type, amount, payment_method,
                                       reference_id, created_at)
            VALUES ('m-1', 'cx-1', 'sale', 10, 'cash', 's-1', '2020-01-01T09:00:00.000');
            CREATE TRIGGER no_reversal BEFORE INSERT ON cash_movement
            BEGIN SELECT RAISE(ABORT, 'disco cheio'); END;
        )sql");
    }
    RecordingHost host;
    startApplication(host);
    QCoreApplication::processEvents();

    // A failed repair does not count as a failed start: the root view is there and the host hears
    // of no failure, so the log is where the problem shows.
    EXPECT_NE(host.rootView, nullptr);
    EXPECT_TRUE(host.failures.empty());
    const AppLogEntry last = *AppLogger::instance().lastErrorEntry();
    EXPECT_EQ(last.source, QStringLiteral("APP"));
    EXPECT_TRUE(
        last.message.startsWith(QStringLiteral("Não foi possível reconciliar cancelamentos")))
        << last.message.toStdString();
    // The trigger's own text has to survive into the log entry, so that the entry names the cause
    // and not just the failed step.
    EXPECT_TRUE(last.message.contains(QStringLiteral("disco cheio"))) << last.message.toStdString();
}

} // namespace
} // namespace pellacorda

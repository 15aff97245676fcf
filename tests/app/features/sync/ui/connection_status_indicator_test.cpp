/*
 * Drives the connection badge through the states of the sync provider and checks its label,
 * tooltip and reaction to clicks. The tests change the provider or the operator session and then
 * read the badge, which is expected to follow without being told. The fixture builds the top bar
 * and badge on first use and saves screenshots in both themes. Pending items are counted on the
 * badge only when a session exists, and a running sync takes over the text until it ends.
 */
#include "features/sync/ui/connection_status_indicator.h"

#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "main/home_top_bar.h"
#include "support/screenshots.h"
#include "support/sync_fixture.h"

#include <QLabel>
#include <QTest>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using Kind = ConnectionBadgeState::Kind;
using namespace std::chrono_literals;

// Once registered with the fixture's accounts, this account adds one to the badge's pending count.
LocalAccount pendingAccount()
{
    LocalAccount account;
    account.id = QStringLiteral("local-9");
    account.name = QStringLiteral("Caio");
    account.email = QStringLiteral("caio@loja.com");
    account.phone = QStringLiteral("11999990000");
    account.passwordHash = QStringLiteral("x");
    account.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    return account;
}

// The badge over the real sync provider, in the top bar as the shell shows it.
struct BadgeFixture : fixtures::SyncFixture
{
    // Builds the bar and the badge on the first call and returns the same badge afterwards. A test
    // can therefore prepare sales or a session before the badge exists. The bar is the badge's
    // parent and deletes it, so the raw pointer must not be deleted here.
    ConnectionStatusIndicator &badge()
    {
        if (!m_badge) {
            m_bar = std::make_unique<HomeTopBar>(false);
            m_bar->setWelcome(QStringLiteral("Bem-vindo, Ana!"));
            m_badge = new ConnectionStatusIndicator(
                &provider(), &operatorSession.session, [this] { ++taps; }, m_bar.get());
            m_bar->addBadge(m_badge);
            m_bar->resize(1100, HomeTopBar::barHeight);
            m_bar->show();
        }
        return *m_badge;
    }

    QString label() { return badge().findChild<QLabel *>("connection_status_label")->text(); }

    // Saves sales s0 up to s(count-1), then refreshes the provider's count, since the label is
    // read right after. Numbering restarts at s0 on each call, so further sales need ids of their
    // own.
    void pendingSales(int count)
    {
        for (int index = 0; index < count; ++index)
            saveSale(QStringLiteral("s%1").arg(index));
        awaitTask(provider().refreshPendingSalesCount());
    }

    // Both themes of the bar, for a person to look at.
    void shoot(const QString &name)
    {
        // The bar must already exist, so badge() or label() has to be called before shoot().
        for (const bool dark : {false, true}) {
            ApplicationTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
            m_bar->setDarkTheme(dark);
            EXPECT_TRUE(fixtures::saveScreenshot(
                *m_bar, QStringLiteral("topbar-%1-%2.png").arg(name, dark ? "dark" : "light")));
        }
        // The theme belongs to the whole application, so it is put back for whatever runs next.
        ApplicationTheme::apply(AppTheme::lightTheme());
    }

    int taps = 0;

private:
    // Destroyed before the SyncFixture base, so the badge is gone before the provider it points
    // to.
    std::unique_ptr<HomeTopBar> m_bar;
    ConnectionStatusIndicator *m_badge = nullptr;
};

TEST(ConnectionStatusIndicator, CountsPendingSalesAndAccountsOnlyWithASession)
{
    BadgeFixture fixture;
    fixture.signIn();
    fixture.pendingSales(1);
    EXPECT_EQ(fixture.label(), QStringLiteral("Nuvem (1 pendente)"));
    EXPECT_EQ(fixture.badge().toolTip(),
              QStringLiteral("1 item(ns) aguardando envio para a nuvem. Clique para sincronizar "
                             "agora."));
    fixture.shoot(QStringLiteral("pending"));

    fixture.saveSale(QStringLiteral("s9"));
    fixture.accounts.registerLocalAccount(pendingAccount());
    // One sale from before, sale s9 and the account make 3, which also brings the plural label.
    // The refresh counts accounts too, despite its name.
    awaitTask(fixture.provider().refreshPendingSalesCount());
    EXPECT_EQ(fixture.label(), QStringLiteral("Nuvem (3 pendentes)"));
    EXPECT_EQ(fixture.badge().state().kind, Kind::waitingToSend);
}

TEST(ConnectionStatusIndicator, PendingItemsWithoutTokenStayLocal)
{
    BadgeFixture fixture;
    fixture.pendingSales(2);
    EXPECT_EQ(fixture.label(), QStringLiteral("Offline • Salvo localmente"));
    EXPECT_EQ(fixture.badge().toolTip(),
              QStringLiteral("Operando localmente. Clique para conectar ou sincronizar."));
    fixture.shoot(QStringLiteral("local"));
}

TEST(ConnectionStatusIndicator, RunningSyncShowsItsStepAndADoneSyncItsTime)
{
    BadgeFixture fixture;
    fixture.signIn();
    // The slow products reply holds the sync open long enough to observe the running state.
    fixture.cloud.setFault("GET", "/api/v1/products/", {.delay = 1500ms});
    // The coroutine starts at the call; the task is kept so that its result can be awaited below.
    QCoro::Task<SyncResult> run = fixture.provider().syncAll();
    ASSERT_TRUE(QTest::qWaitFor(
        [&fixture] { return fixture.badge().state().kind == Kind::synchronising; }, 3000));
    EXPECT_EQ(fixture.label(), fixture.provider().progressMessage().value_or("?"));
    EXPECT_EQ(fixture.badge().toolTip(), fixture.label());
    fixture.shoot(QStringLiteral("synchronising"));
    ASSERT_TRUE(awaitTask(std::move(run)).isSuccess);

    EXPECT_EQ(fixture.label(), QStringLiteral("Nuvem atualizada"));
    EXPECT_EQ(fixture.badge().toolTip(),
              QStringLiteral("Sincronização automática ativa • Última atualização às 14:07"));
    fixture.shoot(QStringLiteral("up-to-date"));
}

TEST(ConnectionStatusIndicator, StateWithoutProgressTextOrLastSync)
{
    fixtures::SyncFixture fixture;
    // A null provider gives the same label as working without a session.
    EXPECT_EQ(connectionBadgeState(nullptr).label, QStringLiteral("Offline • Salvo localmente"));
    fixture.signIn();
    EXPECT_EQ(connectionBadgeState(&fixture.provider()).tooltip,
              QStringLiteral("Sincronização automática em nuvem ativa."));
}

TEST(ConnectionStatusIndicator, OnlyAnAdministratorCanTapIt)
{
    BadgeFixture fixture;
    ConnectionStatusIndicator &badge = fixture.badge();
    QTest::mouseClick(&badge, Qt::LeftButton);
    EXPECT_EQ(fixture.taps, 1);
    // The same badge now belongs to a salesperson: the click leaves taps at 1, but the tooltip
    // still explains the state.
    fixture.operatorSession.bindSalesperson();
    QTest::mouseClick(&badge, Qt::LeftButton);
    EXPECT_EQ(fixture.taps, 1);
    EXPECT_FALSE(badge.toolTip().isEmpty());

    // Without an operator session nobody may start a sync from here.
    ConnectionStatusIndicator unbound(&fixture.provider(), nullptr, [&fixture] { ++fixture.taps; });
    unbound.show();
    QTest::mouseClick(&unbound, Qt::LeftButton);
    EXPECT_EQ(fixture.taps, 1);
}

} // namespace
} // namespace pellacorda

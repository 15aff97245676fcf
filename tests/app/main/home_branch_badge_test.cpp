// The branch badge in the home shell's top bar, drawn in both themes at the shop's screen sizes.
#include "core/localization/locale_provider.h"
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_provider.h"
#include "core/utils/provider_tree.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/issuer/infrastructure/sqlite_issuer_repository.h"
#include "main/branch_switch/branch_selector_badge.h"
#include "main/home_page.h"
#include "support/await_task.h"
#include "support/operator_session_fixture.h"
#include "support/screenshots.h"
#include "support/test_database.h"
#include "support/unused_company_lookup.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// One stored issuer serves four shells, two themes by two screen widths. The badge has to carry
// the whole branch name and still leave room for its neighbours, so the checks compare widget
// edges as well as text.
TEST(HomeBranchBadge, TheTopBarShowsTheActiveBranchBeforeTheConnectionBadge)
{
    fixtures::TestDatabase database;
    SqliteIssuerRepository store(database.service());
    Issuer shop;
    shop.id = QStringLiteral("b-1");
    shop.name = QStringLiteral("Padaria e Confeitaria Central do Bairro Ltda");
    shop.fancyName = QStringLiteral("Padaria Central — Unidade Avenida Paulista");
    shop.document = QStringLiteral("11222333000181");
    // The issuer has to be stored before load() below runs, since the badge is expected to show
    // what the provider loaded.
    store.saveIssuer(shop);
    fixtures::OperatorSessionFixture operators;
    operators.bindAdministrator();
    IssuerProvider issuers(operators.session, std::make_unique<fixtures::UnusedCompanyLookup>(),
                           store);
    fixtures::awaitTask(issuers.load());

    for (const bool dark : {false, true}) {
        for (const QSize size : {QSize(1366, 768), QSize(1024, 768)}) {
            // With dark false and the first size this gives home-branch-badge-light-1366x768.png,
            // so the four passes write four different files. The trace names the pass that failed.
            const QString name = QStringLiteral("home-branch-badge-%1-%2x%3.png")
                                     .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                     .arg(size.width())
                                     .arg(size.height());
            SCOPED_TRACE(name.toStdString());
            ApplicationTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
            ThemeProvider theme(dark ? ThemeMode::dark : ThemeMode::light);
            LocaleProvider locale(operators.preferences, QLocale(QStringLiteral("pt_BR")));
            ProviderTree tree;
            tree.addValue(operators.session);
            tree.addValue(theme);
            tree.addValue(locale);
            tree.addValue(issuers);
            HomePage page(tree, {});
            page.resize(size);
            page.show();
            // Geometry is read below, so pending show and layout events must be handled first;
            // otherwise the widgets could still have their initial sizes.
            QApplication::processEvents();

            auto *badge = page.findChild<BranchSelectorBadge *>();
            ASSERT_NE(badge, nullptr);
            EXPECT_EQ(badge->text(), "Filial: Padaria Central — Unidade Avenida Paulista");
            const auto *connection = page.findChild<QWidget *>("connection_status_badge");
            ASSERT_NE(connection, nullptr);
            // geometry() is relative to the parent widget, so this comparison holds only between
            // widgets whose parents share one origin.
            EXPECT_LT(badge->geometry().right(), connection->geometry().left());
            // On the narrow screen the badge gives up room too: the welcome still reads whole.
            const auto *welcome = page.findChild<QWidget *>("welcome_text");
            EXPECT_GE(welcome->width(), welcome->sizeHint().width());
            // However long the name, the badge and the bar's own controls stay on screen.
            const auto *themeButton = page.findChild<QWidget *>("topbar_theme_toggle_button");
            // The point at x = width() is the button's right edge, mapped into page coordinates.
            // The bound is the requested width, not page.width(), so a page forced wider than 1024
            // by its contents would not hide an overflow.
            EXPECT_LE(themeButton->mapTo(&page, QPoint(themeButton->width(), 0)).x(), size.width());
            EXPECT_TRUE(fixtures::saveScreenshot(page, name));
        }
    }
    // The last pass leaves the dark theme applied; light is put back for whatever runs next in
    // this process.
    ApplicationTheme::apply(AppTheme::lightTheme());
}

} // namespace
} // namespace pellacorda

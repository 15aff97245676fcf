// Pictures of the home shell and the diagnostics dialog, kept when PELLACORDA_SHOTS names a folder.
#include "core/localization/locale_provider.h"
#include "core/logging/app_logger.h"
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_provider.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/log_modal_dialog.h"
#include "main/home_page.h"
#include "main/home_sidebar.h"
#include "support/operator_session_fixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// Rendering and the null check happen even when no folder is named; just the writing is optional.
// Events are processed first so that pending layout and paint work reaches the picture.
void keep(QWidget &widget, const QString &name)
{
    QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    EXPECT_FALSE(image.isNull());
    const QString folder = qEnvironmentVariable("PELLACORDA_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}

// A page that stands in for a tab's screen in the pictures.
QWidget *standIn(const QString &title)
{
    auto *label = new QLabel(title);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// One session and one provider tree serve both rows: each row binds its operator to the session,
// then builds a new page over it. The diagnostics dialog comes last and needs neither.
TEST(ShellScreenshotsTest, DrawsTheShellForEachOperatorAndTheDiagnosticsDialog)
{
    ApplicationTheme::apply(AppTheme::lightTheme());
    fixtures::OperatorSessionFixture operators;
    OperatorSessionProvider &session = operators.session;
    ThemeProvider theme;
    // The locale is given explicitly instead of being taken from the machine that runs the test.
    LocaleProvider locale(operators.preferences, QLocale(QStringLiteral("pt_BR")));
    ProviderTree tree;
    tree.addValue(session);
    tree.addValue(theme);
    tree.addValue(locale);
    const std::vector<HomeTabScreen> screens = {
        {HomeTab::products, [] { return standIn(QStringLiteral("Produtos")); }},
        {HomeTab::customers, [] { return standIn(QStringLiteral("Clientes")); }},
    };

    struct Row
    {
        // Used both as the trace text and as the picture's file name, so it must be unique among
        // the rows and valid as a file name.
        const char *name;
        bool salesperson;
        bool expanded;
    };
    for (const Row &row :
         {Row{"shell-administrator", false, true}, Row{"shell-salesperson", true, false}}) {
        SCOPED_TRACE(row.name);
        // The operator is bound before the page is built, so the shell starts out with that
        // operator in the session.
        session.bindCompany(QStringLiteral("user-1"), row.salesperson,
                            row.salesperson ? QStringLiteral("Bia Souza")
                                            : QStringLiteral("Ana Lima"));
        HomePage page(tree, screens);
        page.resize(1280, 800);
        page.show();
        auto *sidebar = page.findChild<HomeSidebar *>();
        sidebar->setExpanded(row.expanded);
        // The sidebar may need several turns of the event loop to reach its new width. Waiting for
        // the exact width keeps a half-open sidebar out of the picture, and the expectation fails
        // if the width is never reached.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return sidebar->width() ==
                   (row.expanded ? HomeSidebar::expandedWidth : HomeSidebar::collapsedWidth);
        }));
        keep(page, QLatin1String(row.name));
    }

    // The logger is a single shared instance, so no wiring to the dialog is needed here. The
    // entries go in before the dialog is built, and include an error with a detail text beside the
    // plain lines.
    AppLogger &logger = AppLogger::instance();
    logger.info(QStringLiteral("APP"), QStringLiteral("Sistema iniciado (windows)"));
    logger.error(QStringLiteral("SYNC"), QStringLiteral("Falha ao enviar vendas pendentes"),
                 QStringLiteral("tempo esgotado"));
    logger.info(QStringLiteral("API"), QStringLiteral("GET /api/branches -> HTTP 200 (182ms)"));
    LogModalDialog dialog;
    dialog.show();
    // Called before the picture is taken, so the picture shows the dialog as it stands after the
    // copy.
    dialog.copySupportCode();
    keep(dialog, QStringLiteral("diagnostics-dialog"));
}

} // namespace
} // namespace pellacorda

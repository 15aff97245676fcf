// The settings tab inside the shell, with the payment settings dialog over it, for both themes on
// the counter's screens; pictures are kept when PELLACORDA_CUSTOMER_SHOTS names a folder.
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/utils/provider_tree.h"
#include "features/issuer/infrastructure/sqlite_issuer_repository.h"
#include "features/printer/ui/printer_screen.h"
#include "features/settings/application/pdv_settings_provider.h"
#include "features/settings/infrastructure/local_pdv_settings_store.h"
#include "features/settings/ui/payment_settings_screen.h"
#include "features/settings/ui/settings_screen.h"
#include "main/home_page.h"
#include "support/dialog_outcome.h"
#include "support/operator_session_fixture.h"
#include "support/recording_printer_host.h"
#include "support/test_database.h"

#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::settle;

// The window's picture with the dialog drawn where it stands above it.
QImage withDialog(QWidget &window, QWidget *dialog)
{
    // Grabbing the window renders its own child widgets but not a dialog, which is a window of its
    // own, so the dialog has to be painted on afterwards. With a null dialog the plain window
    // picture is returned.
    QImage picture = window.grab().toImage();
    if (dialog) {
        QPainter painter(&picture);
        // The geometry of a top-level window is in screen coordinates, so the difference is the
        // dialog's place inside the picture: a window at (100, 50) with a dialog at (300, 150)
        // draws it at (200, 100).
        painter.drawImage(dialog->geometry().topLeft() - window.geometry().topLeft(),
                          dialog->grab().toImage());
    }
    return picture;
}

void keep(const QImage &picture, const QString &name)
{
    // An unset or empty variable ends the function before anything is written, so the checks of
    // the test run the same with or without pictures.
    const QString folder = qEnvironmentVariable("PELLACORDA_CUSTOMER_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // The image format follows from the file suffix, so the name must carry one.
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name)));
}

// Four rounds, two themes by two window sizes, each build a new shell, open the settings tab
// through the sidebar, then the payment dialog and its instalment dialog. Besides the pictures,
// the rounds check that the dimmer covers the page and that the save button lies inside the
// dialog.
TEST(SettingsTabTest, opensFromConfiguracoesAndKeepsThePaymentFooterInSight)
{
    for (const bool dark : {false, true}) {
        for (const QSize size : {QSize(1366, 768), QSize(1024, 768)}) {
            // A look such as "1366x768_dark" marks failures and ends the file names, so one round
            // does not overwrite the pictures of another.
            const QString look = QStringLiteral("%1x%2_%3")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(dark ? "dark" : "light");
            SCOPED_TRACE(look.toStdString());
            ApplicationTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
            // The screen factories below capture these locals by reference, so they must be
            // declared before the page. Destruction runs in reverse order and takes the page down
            // first.
            fixtures::OperatorSessionFixture operators;
            operators.bindAdministrator();
            fixtures::RecordingPrinterHost host;
            fixtures::TestDatabase database;
            SqliteIssuerRepository issuers{database.service()};
            LocalPdvSettingsStore store(operators.preferences);
            PdvSettingsProvider settings(store, store, operators.session);
            ProviderTree tree;
            tree.addValue(operators.session);
            // The type is spelled out to register the repository under its interface; left to
            // deduction, it would be the SQLite class.
            tree.addValue<IssuerRepository>(issuers);
            tree.addValue(settings);
            const std::vector<HomeTabScreen> screens = {
                {HomeTab::settings, [&] {
                     return new SettingsScreen(tree, {.printer = [&]() -> QWidget * {
                                                   return new PrinterSettingsCard(
                                                       tree, host.messenger, operators.preferences);
                                               }});
                 }}};
            HomePage page(tree, screens);
            page.resize(size);
            page.show();
            settle();

            QTest::mouseClick(
                page.findChild<QToolButton *>(QStringLiteral("settings_sidebar_button")),
                Qt::LeftButton);
            QTest::qWait(400); // the tab's entrance
            settle();
            ASSERT_NE(page.findChild<SettingsScreen *>(), nullptr);
            EXPECT_EQ(page.selectedTab(), int(HomeTab::settings));
            keep(withDialog(page, nullptr), QStringLiteral("settings_hub_%1.png").arg(look));

            QTest::mouseClick(
                page.findChild<QPushButton *>(QStringLiteral("configure_payments_button")),
                Qt::LeftButton);
            // The dialog must open without blocking: with a nested modal loop, control would not
            // come back here to inspect it.
            settle();
            auto *dialog = page.findChild<PaymentSettingsScreen *>();
            ASSERT_NE(dialog, nullptr);
            auto *dimmer = page.findChild<QWidget *>(QStringLiteral("page_dimmer"));
            ASSERT_NE(dimmer, nullptr);
            EXPECT_TRUE(dimmer->isVisible());
            // A widget's geometry is relative to its parent, so comparing it with the page's
            // rectangle proves full cover only because the parent is the page itself.
            EXPECT_EQ(dimmer->parentWidget(), &page);
            EXPECT_EQ(dimmer->geometry(), page.rect());
            QWidget *save = dialog->findChild<QWidget *>(QStringLiteral("payment_settings_save"));
            EXPECT_LE(dialog->height(), size.height());
            EXPECT_LE(dialog->width(), size.width());
            // The button's corner is mapped through the nested layouts into dialog coordinates,
            // and its whole area must fit. In a dialog 600 high, a button 48 high at y 560 would
            // end below the edge and fail.
            const QRect saveArea(save->mapTo(dialog, QPoint(0, 0)), save->size());
            EXPECT_TRUE(dialog->rect().contains(saveArea))
                << saveArea.y() << " " << dialog->height();
            keep(withDialog(page, dialog), QStringLiteral("payment_settings_%1.png").arg(look));

            // Instalments on, with the rest of the body scrolled into view.
            QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("installments_switch")),
                              Qt::LeftButton);
            auto *body = dialog->findChild<QScrollArea *>(QStringLiteral("payment_settings_body"));
            body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
            settle();
            keep(withDialog(page, dialog),
                 QStringLiteral("payment_settings_scrolled_%1.png").arg(look));
            QTest::mouseClick(
                dialog->findChild<QWidget *>(QStringLiteral("add_installment_button")),
                Qt::LeftButton);
            settle();
            auto *ask = dialog->findChild<QDialog *>(QStringLiteral("add_installment_dialog"));
            ASSERT_NE(ask, nullptr);
            // The small dialog is pictured alone, since the helper above lays just one dialog over
            // the window.
            keep(ask->grab().toImage(), QStringLiteral("add_installment_%1.png").arg(look));
            // The inner dialog closes before the one that holds it, and events settle after each,
            // before the page is destroyed at the end of the round.
            ask->reject();
            settle();
            dialog->reject();
            settle();
        }
    }
    // The theme belongs to the whole application and the last rounds are dark, so light is put
    // back for tests that run later in the same process.
    ApplicationTheme::apply(AppTheme::lightTheme());
}

} // namespace
} // namespace pellacorda

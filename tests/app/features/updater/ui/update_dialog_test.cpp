/*
 * Drives the update dialog, the badge and the login notices over a real UpdateProvider whose
 * download source, installer launcher and exit are replaced by recording fakes. The fixture first
 * completes a check for a release, so the dialog opens on an available update. Tests then click
 * widgets found by object name and compare what is shown with the provider's status. The fakes
 * decide how a download or a start ends, and the widgets follow the provider's state.
 */
#include "features/updater/ui/update_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "features/updater/application/update_provider.h"
#include "features/updater/ui/update_indicator_badge.h"
#include "features/updater/ui/update_notice.h"
#include "support/await_task.h"
#include "support/fake_updater.h"
#include "support/screenshots.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::availableUpdate;

// Members are built in declaration order and destroyed in reverse: the dialog goes before the
// provider it uses, and the provider before the source, launcher and exit list it refers to.
struct DialogFixture
{
    explicit DialogFixture(bool mandatory = false)
        : provider(source, &launcher, [this](int code) { exits.push_back(code); })
    {
        ApplicationTheme::apply(AppTheme::lightTheme());
        source.manifest = availableUpdate(mandatory);
        // The check has to finish before the dialog is built, since it gives the provider the
        // release that the dialog asks about.
        fixtures::awaitTask(provider.checkForUpdates());
        dialog = std::make_unique<UpdateDialog>(provider);
        dialog->show();
        QTest::qWait(1);
    }

    template <class T> T *find(const char *name) const
    {
        // findChild yields null when the name or the type does not match, and the helpers below
        // dereference the result, so names here must equal the dialog's object names exactly.
        return dialog->findChild<T *>(QString::fromLatin1(name));
    }
    bool shown(const char *name) const { return !find<QWidget>(name)->isHidden(); }
    void click(const char *name) const
    {
        QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton);
        QTest::qWait(1);
    }
    // Decline, accept, restart: which answers are offered.
    std::vector<bool> answers() const
    {
        return {shown("update_dialog_decline"), shown("update_dialog_accept"),
                shown("update_dialog_restart")};
    }

    fixtures::FakeUpdateSource source;
    fixtures::RecordingInstallerLauncher launcher;
    std::vector<int> exits;
    UpdateProvider provider;
    std::unique_ptr<UpdateDialog> dialog;
};

TEST(UpdateDialogTest, AsksWithTheVersionCoreAndClosesOnlyByNo)
{
    DialogFixture f;
    EXPECT_EQ(f.find<QLabel>("update_dialog_title")->text(),
              QStringLiteral("Deseja instalar a versão 1.0.12?"));
    EXPECT_EQ(f.answers(), (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(f.shown("update_dialog_error"));
    EXPECT_FALSE(f.shown("update_dialog_progress"));
    EXPECT_TRUE(fixtures::saveScreenshot(*f.dialog, QStringLiteral("update_dialog_asking.png")));

    // QDialog turns Escape into reject(); the direct call further down tests that same path
    // without the key.
    QTest::keyClick(f.dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(f.dialog->isVisible()) << "Escape does not close it";
    f.dialog->reject();
    EXPECT_TRUE(f.dialog->isVisible());

    f.click("update_dialog_decline");
    EXPECT_FALSE(f.dialog->isVisible());
    EXPECT_TRUE(f.provider.updateDismissed());
}

TEST(UpdateDialogTest, AMandatoryUpdateOffersYesOnlyAndYesAgainAfterAFailure)
{
    DialogFixture f(true);
    EXPECT_EQ(f.answers(), (std::vector<bool>{false, true, false}));
    f.source.delivers = false;
    f.click("update_dialog_accept");
    EXPECT_EQ(f.provider.status(), UpdateStatus::error);
    EXPECT_TRUE(f.shown("update_dialog_error"));
    EXPECT_EQ(f.find<QLabel>("update_dialog_error")->text(),
              QStringLiteral("Falha ao baixar ou validar a integridade (SHA-256) do instalador"));
    EXPECT_EQ(f.answers(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(f.launcher.starts.empty());
    EXPECT_TRUE(fixtures::saveScreenshot(*f.dialog, QStringLiteral("update_dialog_failed.png")));
}

TEST(UpdateDialogTest, ShowsTheDownloadWithAndWithoutAKnownLength)
{
    for (const std::optional<double> &fraction :
         {std::optional<double>(0.426), std::optional<double>()}) {
        DialogFixture f;
        // Holding the download keeps the provider in the downloading state while the widgets are
        // inspected; releasing it below lets the same click run on to the installer's start and
        // the exit.
        f.source.holdDownload = true;
        f.source.reportedFraction = fraction;
        f.click("update_dialog_accept");
        ASSERT_EQ(f.provider.status(), UpdateStatus::downloading);
        EXPECT_EQ(f.answers(), (std::vector<bool>{false, false, false}))
            << "one download at a time";
        auto *bar = f.find<QProgressBar>("update_dialog_progress");
        EXPECT_TRUE(f.shown("update_dialog_progress"));
        if (fraction) {
            EXPECT_EQ(f.find<QLabel>("update_dialog_progress_text")->text(),
                      QStringLiteral("Baixando... 43%"));
            // The bar counts in thousandths, so 0.426 gives 426 of 1000, while the label rounds
            // 42.6 to 43%.
            EXPECT_EQ(bar->maximum(), 1000);
            EXPECT_EQ(bar->value(), 426);
            EXPECT_TRUE(fixtures::saveScreenshot(*f.dialog,
                                                 QStringLiteral("update_dialog_downloading.png")));
        } else {
            EXPECT_EQ(f.find<QLabel>("update_dialog_progress_text")->text(),
                      QStringLiteral("Baixando... 0%"));
            // A QProgressBar whose minimum and maximum are both 0 shows a busy animation, which
            // fits a download of unknown length.
            EXPECT_EQ(bar->maximum(), 0) << "running without a value";
        }
        f.source.holdDownload = false;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.exits.empty(); }));
        EXPECT_EQ(f.launcher.starts.size(), 1u) << "Sim installs once the file is verified";
    }
}

TEST(UpdateDialogTest, AFailedStartOffersRestartNow)
{
    DialogFixture f;
    f.launcher.startFailure = QStringLiteral("o sistema não iniciou o programa");
    f.click("update_dialog_accept");
    // A failed start is not an error status: the provider stays ready to install, and the dialog
    // shows the reason next to the restart answer.
    EXPECT_EQ(f.provider.status(), UpdateStatus::readyToInstall);
    EXPECT_EQ(f.answers(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(f.shown("update_dialog_installing"));
    EXPECT_EQ(f.find<QLabel>("update_dialog_error")->text(),
              QStringLiteral("Erro ao executar o instalador: o sistema não iniciou o programa"));
    EXPECT_TRUE(fixtures::saveScreenshot(*f.dialog, QStringLiteral("update_dialog_ready.png")));

    f.launcher.startFailure.reset();
    f.click("update_dialog_restart");
    // One entry after two attempts, because the fake launcher does not record the start that
    // failed.
    EXPECT_EQ(f.launcher.starts.size(), 1u);
    EXPECT_EQ(f.exits, std::vector<int>{0});
}

TEST(UpdateDialogTest, TheBadgeAndTheLoginNoticesShowTheReleaseUntilItIsDeclined)
{
    DialogFixture f;
    // Removes the fixture's own dialog but keeps the provider with its available release, so the
    // dialog examined below is one that the badge opened.
    f.dialog.reset();
    // Declared after the fixture, so the bar and the widgets it owns as their parent are destroyed
    // before the provider they watch.
    QWidget bar;
    auto *badge = new UpdateIndicatorBadge(&f.provider, &bar);
    auto *pill = new UpdateNotice(UpdateNotice::Kind::pill, f.provider, &bar);
    auto *box = new UpdateNotice(UpdateNotice::Kind::box, f.provider, &bar);
    auto *button = badge->findChild<QPushButton *>(QStringLiteral("update_indicator_button"));
    // isHidden() reads the widget's own flag; isVisible() would be false at this point because the
    // bar has not been shown yet.
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(button->text(), QStringLiteral("Atualização v1.0.12"));
    EXPECT_EQ(pill->text(), QStringLiteral("Atualizar para v1.0.12"));
    EXPECT_EQ(box->text(),
              QStringLiteral("Nova versão v1.0.12+70 disponível!\nClique para atualizar."));
    EXPECT_FALSE(pill->isHidden());
    EXPECT_FALSE(box->isHidden());
    bar.show();
    EXPECT_TRUE(fixtures::saveScreenshot(*badge, QStringLiteral("update_badge.png")));

    QTest::mouseClick(button, Qt::LeftButton);
    UpdateDialog *opened = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (opened = bar.findChild<UpdateDialog *>()); }));
    QTest::mouseClick(pill, Qt::LeftButton);
    QTest::qWait(1);
    EXPECT_EQ(bar.findChildren<UpdateDialog *>().size(), 1) << "one dialog at a time";

    QTest::mouseClick(opened->findChild<QPushButton *>(QStringLiteral("update_dialog_decline")),
                      Qt::LeftButton);
    EXPECT_TRUE(badge->isHidden());
    EXPECT_TRUE(pill->isHidden());
    EXPECT_TRUE(box->isHidden());
    // The dialog may be deleted some time after the click that declined it, so the pointer in
    // opened must not be used from here on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar.findChild<UpdateDialog *>(); }));
    QTest::qWait(5); // the callers' tasks end once the dialog is gone

    EXPECT_TRUE(UpdateIndicatorBadge(nullptr, &bar).isHidden()) << "no updater, no badge";
}

} // namespace
} // namespace pellacorda

/*
 * Tests the log dialog: how many may be open, how its boxes follow the logger, and what its copy
 * and save buttons do. The dialog reads from the process-wide AppLogger, so each test starts by
 * clearing that logger's entries and its file. Widgets are found by object name, which makes those
 * names part of what is tested. Showing and saving are coroutines; the tests look at their state
 * while they are suspended and again after they have finished. The support context and the save
 * prompt are passed in as functions, so no real file dialog is needed.
 */
#include "core/widgets/log_modal_dialog.h"

#include "core/domain/errors.h"
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "support/await_task.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

const SupportContext shop{QStringLiteral("550e8400-e29b-41d4-a716-446655440000"),
                          QStringLiteral("Loja Centro"), QStringLiteral("maria@loja.com.br")};

// Shared set-up and look-ups. The helpers are static and take the dialog as an argument, since a
// test may build several.
class LogModalDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The logger outlives each test, so lines left by an earlier one would show up as the
        // newest line here.
        AppLogger::instance().clearEntries();
        QFile::remove(AppLogger::logFile());
    }

    template <typename T> static T *child(QWidget &dialog, const char *name)
    {
        // ASSERT cannot be used in a function that returns a value, so a missing widget is
        // recorded by name and the null is still returned.
        auto *widget = dialog.findChild<T *>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static QString text(QWidget &dialog, const char *name)
    {
        return child<QLabel>(dialog, name)->text();
    }
    static bool shown(QWidget &dialog, const char *name)
    {
        // isHidden tells whether the widget itself was hidden. isVisible would be false for every
        // child of a dialog that was not shown, as in most of these tests.
        return !child<QWidget>(dialog, name)->isHidden();
    }
    static QList<QWidget *> openDialogs()
    {
        QList<QWidget *> found;
        // Closed dialogs can stay among the top-level widgets until they are deleted, hence the
        // check for visibility as well as for the name.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("f12_log_modal_dialog") &&
                widget->isVisible())
                found.append(widget);
        }
        return found;
    }
    // Lets the closed dialogs go and their callers resume.
    static void closeDialogs()
    {
        // processEvents alone may leave deferred deletions pending, so they are sent explicitly.
        // The second call then runs whatever the deletion has queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    static QString fileText(const QString &path)
    {
        // A file that cannot be opened reads as empty text.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST_F(LogModalDialogTest, OneDialogAtATime)
{
    // The coroutine runs at once up to its first suspension, so the dialog is already open when
    // show returns its task.
    QCoro::Task<> first = LogModalDialog::show(nullptr);
    QCoro::Task<> second = LogModalDialog::show(nullptr);
    EXPECT_TRUE(second.isReady()); // returned at once
    EXPECT_FALSE(first.isReady());
    ASSERT_EQ(openDialogs().size(), 1);
    EXPECT_TRUE(LogModalDialog::isOpen());

    // Casting to the base button class keeps the test independent of the kind of button used.
    qobject_cast<QAbstractButton *>(
        openDialogs().first()->findChild<QWidget *>(QStringLiteral("f12_log_close_button")))
        ->click();
    closeDialogs();
    EXPECT_TRUE(first.isReady());
    EXPECT_FALSE(LogModalDialog::isOpen());

    // Closing must have cleared the open state, or this call would return without a dialog.
    QCoro::Task<> again = LogModalDialog::show(nullptr);
    ASSERT_EQ(openDialogs().size(), 1);
    // The parent may take the dialog with it.
    delete openDialogs().first();
    closeDialogs();
    // Deletion without a close must also resume the caller and free the place for the next dialog.
    EXPECT_TRUE(again.isReady());
    EXPECT_FALSE(LogModalDialog::isOpen());
}

TEST_F(LogModalDialogTest, BoxesFollowTheLogLive)
{
    // Built before anything is logged, so every later change has to reach it through the logger's
    // updates.
    LogModalDialog dialog;
    EXPECT_EQ(text(dialog, "f12_last_log_line_text"),
              QStringLiteral("Nenhum registro até o momento."));
    EXPECT_FALSE(shown(dialog, "f12_last_error_line_box"));
    EXPECT_FALSE(shown(dialog, "f12_log_status_banner"));

    AppLogger &logger = AppLogger::instance();
    logger.error(QStringLiteral("SYNC"), QStringLiteral("falhou"));
    EXPECT_EQ(text(dialog, "f12_last_log_line_text"), logger.lastLineText());
    EXPECT_TRUE(child<QLabel>(dialog, "f12_last_log_line_text")->styleSheet().contains("#ff6b6b"));
    EXPECT_FALSE(shown(dialog, "f12_last_error_line_box")) << "the newest line is the problem";

    // The info line becomes the newest and loses the error colour, and the earlier problem now
    // needs a box of its own.
    logger.warning(QStringLiteral("SYNC"), QStringLiteral("atenção"));
    logger.info(QStringLiteral("APP"), QStringLiteral("tudo certo"));
    EXPECT_EQ(text(dialog, "f12_last_log_line_text"), logger.lastLineText());
    EXPECT_FALSE(child<QLabel>(dialog, "f12_last_log_line_text")->styleSheet().contains("#ff6b6b"));
    EXPECT_TRUE(shown(dialog, "f12_last_error_line_box"));
    EXPECT_EQ(text(dialog, "f12_last_error_line_text"), logger.lastErrorEntry()->formattedLine());
}

TEST_F(LogModalDialogTest, CopyPutsTheSupportCodeOnTheClipboard)
{
    AppLogger::instance().info(QStringLiteral("APP"), QStringLiteral("linha"));
    LogModalDialog dialog([] { return shop; });
    auto *copy = child<QPushButton>(dialog, "f12_copy_logs_button");
    EXPECT_EQ(copy->text(), QStringLiteral("Copiar logs"));

    copy->click();

    // The expected text comes from the logger, so this fixes which text is copied and not how it
    // is laid out.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              AppLogger::instance().buildSupportClipboardSummary(shop));
    EXPECT_TRUE(dialog.copied());
    EXPECT_EQ(copy->text(), QStringLiteral("Copiado"));
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(shown(dialog, "f12_log_status_banner"));
    EXPECT_EQ(text(dialog, "f12_log_status_banner"),
              QStringLiteral("Código copiado para a área de transferência."));
}

// The status line that a copy brings takes room of its own: the newest line stays whole.
TEST_F(LogModalDialogTest, TheCopyStatusLeavesTheNewestLineReadable)
{
    // Long enough to need several lines at the dialog's width, where a squeezed label would cut
    // text off.
    AppLogger::instance().info(
        QStringLiteral("SYNC"),
        QStringLiteral("Sincronização concluída: 12 produtos, 3 clientes e 45 vendas enviadas; "
                       "próxima tentativa em 120 segundos, sem pendências de NFC-e nesta filial."));
    // Fonts and margins come from the theme and affect the measured heights.
    ApplicationTheme::apply(AppTheme::lightTheme());
    LogModalDialog dialog([] { return shop; });
    dialog.show();
    QTest::qWait(20);
    EXPECT_TRUE(fixtures::saveScreenshot(dialog, QStringLiteral("logs-before-copy.png")));

    child<QPushButton>(dialog, "f12_copy_logs_button")->click();
    // Gives the layout time to make room for the banner before anything is measured.
    QTest::qWait(20);
    EXPECT_TRUE(fixtures::saveScreenshot(dialog, QStringLiteral("logs-after-copy.png")));
    for (const char *name : {"f12_last_log_line_text", "f12_log_status_banner"}) {
        SCOPED_TRACE(name);
        const QLabel *label = child<QLabel>(dialog, name);
        // A wrapping label needs a height that depends on its current width, so its size hint
        // alone would not tell whether the text fits.
        const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                      : label->sizeHint().height();
        EXPECT_GE(label->height(), needed);
        EXPECT_GE(label->width(), label->minimumSizeHint().width());
    }
}

TEST_F(LogModalDialogTest, SaveWritesTheExportWhereTheUserChooses)
{
    AppLogger &logger = AppLogger::instance();
    logger.info(QStringLiteral("APP"), QStringLiteral("linha"));
    const QString chosen = QDir::temp().filePath(QStringLiteral("chosen.log"));
    const QString beside =
        QDir(AppLogger::logDirectory()).filePath(logger.diagnosticExportFileName());
    enum class Answer { path, cancel, blank, cannotAsk, unwritable };
    struct Row
    {
        const char *name;
        Answer answer;
        // No value means that no status is shown, which is how a cancelled save must end.
        std::optional<QString> status;
        QString writtenTo; // empty: nothing written
    };
    const Row rows[] = {
        {"a chosen path", Answer::path, QStringLiteral("Arquivo salvo."), chosen},
        {"cancelled", Answer::cancel, std::nullopt, QString()},
        {"a blank answer", Answer::blank, std::nullopt, QString()},
        {"no dialog to ask with: beside the logs", Answer::cannotAsk,
         QStringLiteral("Arquivo salvo."), beside},
        {"a path that cannot be written", Answer::unwritable,
         QStringLiteral("Erro ao salvar arquivo."), QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Both targets are removed first, so a file found afterwards was written by this row.
        QFile::remove(chosen);
        QFile::remove(beside);
        bool busyWhileAsking = false;
        QString suggested;
        // The prompt needs the dialog it is being passed to, so it goes through a pointer that is
        // set once the dialog exists. The name hides the fixture's shown(), hence the this->
        // further down.
        LogModalDialog *shown = nullptr;
        LogModalDialog dialog(
            [] { return shop; },
            [&](QWidget *, QString suggestedPath) -> QCoro::Task<std::optional<QString>> {
                // Taken while the prompt is open: the save must already be marked as running and
                // its button disabled, so that a second click cannot start another.
                busyWhileAsking =
                    shown->saving() &&
                    !child<QPushButton>(*shown, "f12_download_log_file_button")->isEnabled();
                suggested = suggestedPath;
                switch (row.answer) {
                case Answer::path:
                    co_return chosen;
                case Answer::cancel:
                    co_return std::nullopt;
                case Answer::blank:
                    // Blanks count as no path, the same as cancelling.
                    co_return QStringLiteral("  ");
                case Answer::cannotAsk:
                    // Failing to ask is not failing to save: the export then goes to the log
                    // directory under the suggested name.
                    throw GeneralError(QStringLiteral("sem diálogo"));
                case Answer::unwritable:
                    // The folder does not exist, so opening the file for writing fails.
                    co_return QDir::temp().filePath(QStringLiteral("missing/folder/x.log"));
                }
                co_return std::nullopt;
            });
        shown = &dialog;

        fixtures::awaitTask(dialog.saveExportFile());

        EXPECT_TRUE(busyWhileAsking);
        EXPECT_TRUE(suggested.endsWith(logger.diagnosticExportFileName()));
        // The busy state must end on every outcome, the failed write included.
        EXPECT_FALSE(dialog.saving());
        EXPECT_TRUE(child<QPushButton>(dialog, "f12_download_log_file_button")->isEnabled());
        EXPECT_EQ(dialog.statusMessage(), row.status);
        EXPECT_EQ(this->shown(dialog, "f12_log_status_banner"), row.status.has_value());
        if (!row.writtenTo.isEmpty()) {
            const QString written = fileText(row.writtenTo);
            EXPECT_TRUE(written.startsWith(QStringLiteral("PELLACORDA-LOG-FILE-V1\nData: ")));
            // Counts the breaks in the whole export, the one after the marker line included.
            EXPECT_EQ(written.count(u'\n'), 4);
        }
        // A chosen path must leave no copy beside the logs, and each other outcome must leave
        // nothing at the chosen path.
        EXPECT_FALSE(QFile::exists(row.writtenTo == chosen ? beside : chosen));
    }
}

} // namespace
} // namespace pellacorda

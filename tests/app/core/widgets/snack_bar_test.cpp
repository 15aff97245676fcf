/*
 * Checks which notice is on screen as notices replace, queue behind or outlast one another in one
 * window. Real timers run, so the short durations and waits belong together. Window supplies a
 * visible parent and runs pending events before it reads labels or after it clicks.
 */
#include "core/widgets/snack_bar.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

struct Window
{
    Window()
    {
        window.resize(800, 600);
        window.show();
    }
    // The texts of the notices on screen.
    QStringList shown()
    {
        // Pending shows and hides are carried out before the labels are read.
        QApplication::processEvents();
        QStringList texts;
        for (const QLabel *label : window.findChildren<QLabel *>(QStringLiteral("snack_bar_text")))
            if (label->isVisible())
                texts << label->text();
        return texts;
    }
    void click(const char *button)
    {
        QTest::mouseClick(window.findChild<QAbstractButton *>(QLatin1String(button)),
                          Qt::LeftButton);
        QApplication::processEvents();
        // A dismissed notice may be waiting for deletion; the events after it let the next one
        // appear.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    QWidget window;
};

TEST(SnackBarTest, ANewNoticeReplacesAPassingOneButWaitsBehindAPersistentOne)
{
    Window w;
    showSnackBar(&w.window, QStringLiteral("Salvo."));
    showSnackBar(&w.window, QStringLiteral("Enviado."));
    EXPECT_EQ(w.shown(), QStringList{QStringLiteral("Enviado.")});

    int retries = 0;
    showSnackBar(&w.window, QStringLiteral("Falhou."),
                 {.action = SnackBarAction{QStringLiteral("Tentar novamente"), [&] { ++retries; }},
                  .persistent = true,
                  .objectName = QStringLiteral("receipt_error")});
    // Its 10 ms must not run while it waits: 40 ms later it is still due, and it appears after the
    // click below.
    showSnackBar(&w.window, QStringLiteral("Depois."), {.durationMs = 10});
    QTest::qWait(40);
    // Neither the time nor a newer notice takes a persistent one away.
    EXPECT_EQ(w.shown(), QStringList{QStringLiteral("Falhou.")});
    EXPECT_NE(w.window.findChild<QWidget *>(QStringLiteral("receipt_error")), nullptr);

    w.click("snack_bar_action");
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(w.shown(), QStringList{QStringLiteral("Depois.")});
    QTest::qWait(40);
    EXPECT_TRUE(w.shown().isEmpty());
}

TEST(SnackBarTest, AQueuedNoticeShowsOnceTheOneBeforeItHasGone)
{
    Window w;
    showSnackBar(&w.window, QStringLiteral("Primeiro."), {.durationMs = 20});
    showSnackBar(&w.window, QStringLiteral("Segundo."), {.durationMs = 2000, .queued = true});
    EXPECT_EQ(w.shown(), QStringList{QStringLiteral("Primeiro.")});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w.shown() == QStringList{QStringLiteral("Segundo.")}; }));

    // The persistent notice replaces Segundo., which does not return once this one is closed.
    showSnackBar(&w.window, QStringLiteral("Fica."), {.persistent = true});
    w.click("snack_bar_close");
    EXPECT_TRUE(w.shown().isEmpty());
}

} // namespace
} // namespace pellacorda

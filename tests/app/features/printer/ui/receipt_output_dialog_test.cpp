/*
 * Drives the modal receipt output dialog from inside its own event loop and checks the choice it
 * returns. runDialog queues a callback before making the blocking call, so the callback finds the
 * dialog open, works on its widgets by object name and has to end by closing it. The tests cover
 * the 80 and 58 mm list, leaving without a choice, and the A4 entry, which can only become a PDF.
 */
#include "features/printer/ui/receipt_output_dialog.h"

#include "support/screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace pellacorda {
namespace {

// Opens the dialog and, once it shows, lets `act` work on it.
std::optional<ReceiptOutputChoice> runDialog(bool allowA4, std::function<void(QDialog &)> act)
{
    // The timer must be queued before the call below, which does not return until the dialog
    // closes. An `act` that leaves the dialog open would block the test.
    QTimer::singleShot(0, [act] {
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
        act(*qobject_cast<QDialog *>(QApplication::activeModalWidget()));
    });
    return showReceiptOutputDialog(nullptr, allowA4);
}

template <typename T> T *child(QDialog &dialog, const char *name)
{
    // findChild gives null unless both the type and the object name match, and callers dereference
    // the result directly.
    return dialog.findChild<T *>(QString::fromLatin1(name));
}

QStringList widths(QDialog &dialog)
{
    QStringList items;
    auto *combo = child<QComboBox>(dialog, "receipt_output_width");
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

using Action = ReceiptOutputChoice::Action;

TEST(ReceiptOutputDialogTest, AsksForOutputAndPaperWidth)
{
    const auto printAt58 = runDialog(false, [](QDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Gerar PDF / Imprimir"));
        EXPECT_EQ(widths(dialog), (QStringList{"80 mm", "58 mm"}));
        EXPECT_EQ(child<QComboBox>(dialog, "receipt_output_width")->currentText(),
                  QStringLiteral("80 mm"));
        EXPECT_TRUE(fixtures::saveScreenshot(dialog, QStringLiteral("receipt_output_dialog.png")));
        // Index 1 is the 58 mm entry of the list checked above, so the choice must carry 58.
        child<QComboBox>(dialog, "receipt_output_width")->setCurrentIndex(1);
        child<QPushButton>(dialog, "receipt_output_print")->click();
    });
    EXPECT_EQ(printAt58, (ReceiptOutputChoice{Action::print, 58}));

    // Every call starts again at 80 mm.
    const auto pdfAt80 = runDialog(
        false, [](QDialog &dialog) { child<QPushButton>(dialog, "receipt_output_pdf")->click(); });
    EXPECT_EQ(pdfAt80, (ReceiptOutputChoice{Action::pdf, 80}));

    const auto cancelled = runDialog(false, [](QDialog &dialog) {
        child<QPushButton>(dialog, "receipt_output_cancel")->click();
    });
    EXPECT_EQ(cancelled, std::nullopt);
    // reject() is also where Escape ends in a QDialog; it must give no choice, just like the
    // cancel button.
    const auto dismissed = runDialog(false, [](QDialog &dialog) { dialog.reject(); });
    EXPECT_EQ(dismissed, std::nullopt);
}

TEST(ReceiptOutputDialogTest, A4IsOnlyForPdf)
{
    const auto a4 = runDialog(true, [](QDialog &dialog) {
        EXPECT_EQ(widths(dialog), (QStringList{"80 mm", "58 mm", "A4"}));
        auto *hint = child<QLabel>(dialog, "receipt_output_a4_hint");
        EXPECT_FALSE(hint->isVisible());
        child<QComboBox>(dialog, "receipt_output_width")->setCurrentIndex(2);
        EXPECT_TRUE(hint->isVisible());
        EXPECT_EQ(hint->text(), QStringLiteral("Para A4, use Gerar PDF."));
        EXPECT_FALSE(child<QPushButton>(dialog, "receipt_output_print")->isEnabled());
        EXPECT_TRUE(child<QPushButton>(dialog, "receipt_output_pdf")->isEnabled());
        EXPECT_TRUE(child<QPushButton>(dialog, "receipt_output_cancel")->isEnabled());
        EXPECT_TRUE(fixtures::saveScreenshot(dialog, QStringLiteral("receipt_output_a4.png")));
        child<QPushButton>(dialog, "receipt_output_pdf")->click();
    });
    // A4 comes back as its width in millimetres, 210.
    EXPECT_EQ(a4, (ReceiptOutputChoice{Action::pdf, 210}));
}

} // namespace
} // namespace pellacorda

/*
 * Asks the operator for a paper width and whether to print or make a PDF, and returns both as one
 * value. The width box carries millimetres as item data, and that number drives the A4 rule as
 * well as the result. The dialog is modal and lives on the stack, so its widgets go with it when
 * the function returns.
 */
#include "features/printer/ui/receipt_output_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellacorda {

std::optional<ReceiptOutputChoice> showReceiptOutputDialog(QWidget *parent, bool allowA4)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("receipt_output_dialog"));
    dialog.setWindowTitle(QStringLiteral("Gerar PDF / Imprimir"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *title = new QLabel(QStringLiteral("Gerar PDF / Imprimir"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Largura do papel")));

    auto *width = new QComboBox;
    width->setObjectName(QStringLiteral("receipt_output_width"));
    width->addItem(QStringLiteral("80 mm"), 80);
    width->addItem(QStringLiteral("58 mm"), 58);
    if (allowA4)
        width->addItem(QStringLiteral("A4"), 210);
    layout->addWidget(width);
    auto *a4Hint = new QLabel(QStringLiteral("Para A4, use Gerar PDF."));
    a4Hint->setObjectName(QStringLiteral("receipt_output_a4_hint"));
    // The width signal has not been connected yet, so the hint starts hidden by hand, in line with
    // the initial 80 mm.
    a4Hint->setVisible(false);
    layout->addWidget(a4Hint);

    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"));
    cancel->setObjectName(QStringLiteral("receipt_output_cancel"));
    auto *print = new QPushButton(QStringLiteral("Imprimir"));
    print->setObjectName(QStringLiteral("receipt_output_print"));
    auto *pdf = new QPushButton(QStringLiteral("Gerar PDF"));
    pdf->setObjectName(QStringLiteral("receipt_output_pdf"));
    pdf->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(print);
    buttons->addWidget(pdf);
    layout->addLayout(buttons);

    // Choosing A4 gives 210, which shows the hint and disables printing; going back to 58 or 80
    // undoes both.
    QObject::connect(width, &QComboBox::currentIndexChanged, &dialog, [=] {
        const bool a4 = width->currentData().toInt() == 210;
        a4Hint->setVisible(a4);
        print->setEnabled(!a4);
    });
    // Only choose fills this, so cancelling or closing the dialog returns nullopt. The handlers
    // capture it by reference, which holds because exec returns before these locals end.
    std::optional<ReceiptOutputChoice> choice;
    const auto choose = [&](ReceiptOutputChoice::Action action) {
        choice = ReceiptOutputChoice{action, width->currentData().toInt()};
        dialog.accept();
    };
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(print, &QPushButton::clicked, &dialog,
                     [&] { choose(ReceiptOutputChoice::Action::print); });
    QObject::connect(pdf, &QPushButton::clicked, &dialog,
                     [&] { choose(ReceiptOutputChoice::Action::pdf); });
    dialog.exec();
    return choice;
}

QString receiptOutputButtonStyle()
{
    // Qt reads eight digits as alpha first, so #800D256C is the same blue at about half opacity.
    return QStringLiteral("QPushButton { color: #0D256C; background: transparent; "
                          "border: 1.5px solid #0D256C; border-radius: 4px; padding: 6px 14px; }"
                          "QPushButton:disabled { color: #800D256C; border-color: #800D256C; }");
}

} // namespace pellacorda

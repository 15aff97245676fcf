#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace pellacorda {

// How the operator wants one document: on paper or as a PDF, and at which paper width.
struct ReceiptOutputChoice
{
    enum class Action { print, pdf };

    Action action;
    int paperWidthMm; // 80, 58 or 210 (A4)

    friend bool operator==(const ReceiptOutputChoice &, const ReceiptOutputChoice &) = default;
};

// Asks "Gerar PDF / Imprimir" at 80 mm, 58 mm or, with `allowA4`, A4 (PDF only). None when the
// operator cancels or closes the dialog.
std::optional<ReceiptOutputChoice> showReceiptOutputDialog(QWidget *parent, bool allowA4 = false);

// The style sheet of the outlined buttons that open the dialog.
QString receiptOutputButtonStyle();

} // namespace pellacorda

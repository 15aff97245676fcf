#pragma once

#include <functional>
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

// Asks the operator over a screen how to send a document out; none when they cancel.
using OutputChooser = std::function<std::optional<ReceiptOutputChoice>(QWidget *, bool allowA4)>;

} // namespace pellacorda

#pragma once

namespace pellacorda {

// How the operator wants one document: on paper or as a PDF, and at which paper width.
struct ReceiptOutputChoice
{
    enum class Action { print, pdf };

    Action action;
    int paperWidthMm; // 80, 58 or 210 (A4)

    friend bool operator==(const ReceiptOutputChoice &, const ReceiptOutputChoice &) = default;
};

} // namespace pellacorda

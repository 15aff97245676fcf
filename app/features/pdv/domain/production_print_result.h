#pragma once

#include <QString>

#include <optional>

namespace pellacorda {

// The outcome of one kitchen-ticket print.
struct ProductionPrintResult
{
    QString status;                 // "submitted", "failed", "uncertain" or "pdf_saved"
    QString message;                // for the user
    std::optional<QString> pdfPath; // the contingency PDF, when one was saved

    friend bool operator==(const ProductionPrintResult &, const ProductionPrintResult &) = default;
};

} // namespace pellacorda

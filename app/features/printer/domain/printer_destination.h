#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

class ReceiptOutputGateway;

namespace PrinterDestination {

// The saved choice that means "write a PDF instead of printing", shown as "Gerar PDF".
inline const QString pdfChoice = QStringLiteral("__pellacorda_pdf__");

// True for the PDF choice and for any queue whose name holds "pdf" in any case: a virtual PDF
// printer is never printed to.
bool isPdf(const std::optional<QString> &value);

} // namespace PrinterDestination

// The one test every printer makes before it prints: the saved choice (trimmed first when
// `trimSelection`) when it is not empty, not a PDF choice and exactly, case included, one of the
// listed queues; none means the document takes its other way (a PDF). Listing fails as the
// gateway does.
QCoro::Task<std::optional<QString>> usablePrinter(ReceiptOutputGateway &gateway,
                                                  bool trimSelection = false);

} // namespace pellacorda

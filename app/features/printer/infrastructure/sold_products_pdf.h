#pragma once

#include "features/issuer/domain/issuer.h"
#include "features/printer/infrastructure/pdf_document.h"
#include "features/reports/domain/report_period.h"
#include "features/reports/domain/sold_products_report.h"

#include <QDateTime>

#include <optional>

namespace pellacorda {

// The sold-products report as a PDF at 58, 80 or 210 (A4) mm: the company header, title, period
// and note, the products as a table whose heading repeats on every page, and the totals with
// the emission time kept on one page. A width but 58, 80 or 210 raises ArgumentError "Largura
// inválida."; fonts that cannot be read raise StateError. Not yet saved.
PdfDocument buildSoldProductsPdf(const SoldProductsReport &report,
                                 const ReportPeriod &period,
                                 const QDateTime &now,
                                 const std::optional<Issuer> &issuer,
                                 int paperWidthMm);

} // namespace pellacorda

#pragma once

#include "features/issuer/domain/issuer.h"
#include "features/reports/domain/report_period.h"
#include "features/reports/domain/sold_products_report.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pellacorda {

// The sold-products report as plain receipt text at the paper's columns (58 and 80 mm rolls, 210
// for A4): the company header, the title and period, one row per product in report order (code
// or "-", description wrapped in its column, quantity and total on its first line), the totals
// and the emission time. A width but 58, 80 or 210 raises ArgumentError "Largura inválida.";
// values too wide for the columns raise FormatError, so the caller takes the PDF instead.
QString formatSoldProductsReceipt(const SoldProductsReport &report,
                                  const ReportPeriod &period,
                                  const QDateTime &now,
                                  const std::optional<Issuer> &issuer,
                                  int paperWidthMm);

} // namespace pellacorda

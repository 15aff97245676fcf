#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace pellacorda {

class Sale;

// The notice after a sale in the chosen language (none known: the short Portuguese one), with the
// change when the sale gave any.
QString saleSuccessText(const Sale &sale, const std::optional<QString> &language);

// Floats `text` near the top right corner of `context`, above everything in its window and
// letting the pointer through, for 800 ms.
void showSaleSuccessBanner(QWidget *context, const QString &text);

inline constexpr int saleSuccessBannerMs = 800;

} // namespace pellacorda

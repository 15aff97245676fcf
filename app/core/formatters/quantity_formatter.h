#pragma once

#include <QString>

namespace pellacorda {

// A quantity the Brazilian way, "#,##0.###": thousands grouped by ".", at most three decimals
// after "," and no trailing zeros (1.234,5; 2; 0,125).
QString toBrazilianQuantity(double quantity);

} // namespace pellacorda

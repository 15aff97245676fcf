#pragma once

#include <QtGlobal>

namespace pellacorda {

// The balance after a stock change of `deltaMillis` thousandths of a unit. The balance is taken at
// the exact value of its shortest decimal text and the sum is rounded to a double only once, so
// repeated fractional sales never drift (0.3 minus three times 0.1 is exactly 0).
// Throws FormatError when the balance is not finite, the result overflows, or a non-zero change
// would be lost to rounding.
double applyStockDelta(qint64 deltaMillis, double balance);

} // namespace pellacorda

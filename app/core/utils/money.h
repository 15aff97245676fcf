#pragma once

#include <QString>

namespace pellacorda {

// Money is a double of reais. Every sum is rounded to cents with `round2`; where amounts must
// balance they are compared in whole cents.

// `value` written with exactly two fraction digits ("-1234.57", no grouping): its exact binary
// value rounded to the nearest, an exact tie going away from zero. printf's "%.2f" differs on
// exact ties (0.125 gives 0.12 there, 0.13 here).
QString fixedTwoDecimals(double value);

// `value` rounded to cents: `fixedTwoDecimals` read back (0.125 gives 0.13; 1.005, stored just
// below, gives 1.00). Not-a-number and infinities come back unchanged.
double round2(double value);

// `amount` × 100 to the nearest whole number, halves away from zero: the cents of an amount that
// stands on whole cents.
qint64 toCents(double amount);

} // namespace pellacorda

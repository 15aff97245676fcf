#pragma once

#include <QString>

namespace pellacorda {

// The shortest decimal text that reads back as the same double, laid out as ECMAScript writes
// numbers: "2", "1.5", "0.000001", "1e-7", "1e+21", "NaN", "-Infinity"; negative zero reads "0".
QString shortestDecimalText(double value);

// The same text with ".0" after a whole value written without exponent ("12.0", "1e+21"): the
// form stored rows and product texts use for reals.
QString shortestRealText(double value);

} // namespace pellacorda

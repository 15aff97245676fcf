#pragma once

namespace pellacorda {

// The version the program shows and reports to support.
inline constexpr const char *appVersionText = "1.0.0";

} // namespace pellacorda

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pellacorda::host {

// Converts UTF-8 text to code page 850, the character table of the receipt printers. Characters
// below U+0080 pass unchanged (ESC/POS commands among them). Nothing is ever replaced by a
// look-alike: a character without an exact equivalent, or bytes that are not UTF-8, give nothing.
std::optional<std::vector<std::uint8_t>> encodeCodePage850(std::string_view utf8);

} // namespace pellacorda::host

#pragma once

namespace pellacorda {

// Which of the two themes the application shows; `system` follows the desktop's choice.
enum class ThemeMode { light, dark, system };

} // namespace pellacorda

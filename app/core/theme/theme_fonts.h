#pragma once

#include <QFont>
#include <QStringList>

namespace pellacorda {

// The families the themes write in. The faces of "Poppins" are shipped in the resources under
// ":/assets/fonts"; the display family is used where the machine has it, else its fallbacks.
namespace ThemeFonts {

// "Poppins".
QString baseFamily();
// "TT Firs Neue Trl", then its fallbacks "TT Firs Neue", "Sora" and "Poppins".
QStringList displayFamilies();

// Registers the shipped faces with the font database, once per process (later calls only return
// the result). Returns the families they brought in. Needs the Qt application to exist.
QStringList load();

// The first of `families` the font database knows, else the last one.
QString firstAvailable(const QStringList &families);

// A font of `families` (tried in order) at `pixelSize` logical pixels.
QFont font(const QStringList &families, int pixelSize, int weight, qreal letterSpacing = 0);

} // namespace ThemeFonts
} // namespace pellacorda

#pragma once

#include <QString>

namespace pellacorda {

// The folders the program keeps its files in. `APPDATA` and `USERPROFILE` win where they are set
// (on Windows they always are), so tests and users can move them.
namespace AppPaths {

// %APPDATA%, else the platform's data folder.
QString applicationDataFolder();
// The program's own folder under the application-data folder: ".../Pellacorda", created when
// missing.
QString programDataFolder();
// %USERPROFILE%/Documents, else the platform's documents folder.
QString documentsFolder();

} // namespace AppPaths
} // namespace pellacorda

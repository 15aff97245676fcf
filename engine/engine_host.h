#pragma once

#include <string>
#include <vector>

class QWidget;

namespace pellacorda::engine {

class BinaryMessenger;

// What the host program offers the application library it loads: the messenger that carries the
// host's method channels, the command-line arguments and the window the application draws into.
class EngineHost
{
public:
    virtual ~EngineHost() = default;

    virtual BinaryMessenger &messenger() = 0;
    // The program's command-line arguments, without the program path, as UTF-8.
    virtual const std::vector<std::string> &entrypointArguments() const = 0;
    // Places the application's root view in the main window, which is shown once it is drawn.
    virtual void setRootView(QWidget *view) = 0;
    // Start-up could not finish: the host tells the user why and the program ends with code 1.
    virtual void failStartup(const std::string &reason) = 0;
};

// The application library exports one C function of this type under `appEntrypointSymbol`.
extern "C" {
using AppEntrypoint = void (*)(EngineHost *host);
}
inline constexpr const char *appEntrypointSymbol = "pellacorda_app_main";

} // namespace pellacorda::engine

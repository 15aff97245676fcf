#pragma once

#include "engine/engine_host.h"
#include "engine/local_binary_messenger.h"
#include "host/application_loader.h"

#include <QString>

#include <functional>
#include <memory>

namespace pellacorda::host {

class HostWindow;
class PrinterChannel;
class SecureSessionChannel;

// Owns the window, the messenger and the loaded application for the life of the process.
class HostProgram : public engine::EngineHost
{
public:
    // Shown when the program cannot start; the person at the counter must learn why.
    using FailureNotice = std::function<void(const QString &message)>;

    HostProgram(const QString &programFolder,
                std::vector<std::string> arguments,
                FailureNotice failureNotice);
    ~HostProgram() override;

    // Loads and starts the application and runs the event loop until the window is closed.
    // Exit code 0 then; 1 when the application could not be loaded or its start-up failed.
    int run();

    engine::BinaryMessenger &messenger() override { return m_messenger; }
    const std::vector<std::string> &entrypointArguments() const override { return m_arguments; }
    void setRootView(QWidget *view) override;
    void failStartup(const std::string &reason) override;

    HostWindow &window() { return *m_window; }

    // The message the failure notice shows for a reason.
    static QString startupFailureMessage(const QString &reason);

private:
    void fail(const QString &reason);

    ApplicationLoader m_loader;
    std::vector<std::string> m_arguments;
    FailureNotice m_failureNotice;
    engine::LocalBinaryMessenger m_messenger;
    std::unique_ptr<HostWindow> m_window;
    // Declared last, so they go first: no print job outlives the window, and the handlers leave
    // the messenger before it goes.
    std::unique_ptr<SecureSessionChannel> m_secureSessionChannel;
    std::unique_ptr<PrinterChannel> m_printerChannel;
    bool m_failed = false;
};

// The program's command-line arguments after the program path, as UTF-8.
std::vector<std::string> commandLineArguments();

} // namespace pellacorda::host

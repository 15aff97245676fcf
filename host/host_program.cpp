/*
 * Ties the host together: it builds the window and the platform's channels, loads the application
 * library and hands itself to the entrypoint, which can call back through setRootView and
 * failStartup. Startup failures of both kinds, from the loader or from the application, go through
 * fail, whose m_failed flag makes run return 1.
 */
#include "host/host_program.h"

#include "host/host_window.h"
#include "host/printer_channel.h"
#include "host/secure_session_channel.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>

#ifdef _WIN32
#include "host/platform/win32/windows_data_protection.h"
#include "host/platform/win32/windows_print_spooler.h"
#else
#include "host/platform/linux/cups_print_spooler.h"
#include "host/platform/linux/key_file_data_protection.h"
#endif

namespace pellacorda::host {
namespace {

std::shared_ptr<PrintSpooler> systemPrintSpooler()
{
#ifdef _WIN32
    return std::make_shared<win32::WindowsPrintSpooler>();
#else
    return std::make_shared<CupsPrintSpooler>();
#endif
}

std::unique_ptr<DataProtection> systemDataProtection()
{
#ifdef _WIN32
    return std::make_unique<win32::WindowsDataProtection>();
#else
    // The same application-data folder the application uses: %APPDATA% when set.
    QString appData = qEnvironmentVariable("APPDATA");
    if (appData.isEmpty())
        appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString programFolder = QDir(appData).filePath(QStringLiteral("Pellacorda"));
    // Creates missing parent folders as well, so the folder can exist before the key path inside
    // it is handed over.
    QDir().mkpath(programFolder);
    return std::make_unique<KeyFileDataProtection>(
        QDir(programFolder).filePath(QStringLiteral("keys")).toStdString());
#endif
}

} // namespace

// Members are initialised in the order the class declares them, not the order written here, so
// m_messenger must be declared before the two channels that receive it.
HostProgram::HostProgram(const QString &programFolder,
                         std::vector<std::string> arguments,
                         FailureNotice failureNotice)
    : m_loader(programFolder)
    , m_arguments(std::move(arguments))
    , m_failureNotice(std::move(failureNotice))
    , m_window(std::make_unique<HostWindow>())
    , m_secureSessionChannel(
          std::make_unique<SecureSessionChannel>(m_messenger, systemDataProtection()))
    , m_printerChannel(std::make_unique<PrinterChannel>(m_messenger, systemPrintSpooler()))
{
}

// Defined here, where the window and channel types are complete, as unique_ptr needs in order to
// delete them.
HostProgram::~HostProgram() = default;

QString HostProgram::startupFailureMessage(const QString &reason)
{
    return QStringLiteral("Não foi possível iniciar o Pellacorda Desktop.\n\n") + reason;
}

int HostProgram::run()
{
    if (!m_loader.load()) {
        fail(m_loader.failureReason());
        return 1;
    }
    m_loader.entrypoint()(this);
    // failStartup may already have run inside the entrypoint. Its exit call has no effect before
    // the event loop starts, so without this test exec would begin and wait for an end nobody
    // requests.
    if (m_failed)
        return 1;
    const int code = QCoreApplication::exec();
    // A failure during the loop overrides whatever code the loop ended with.
    return m_failed ? 1 : code;
}

void HostProgram::setRootView(QWidget *view)
{
    m_window->setContent(view);
}

void HostProgram::failStartup(const std::string &reason)
{
    fail(QString::fromStdString(reason));
    QCoreApplication::exit(1);
}

void HostProgram::fail(const QString &reason)
{
    // Set before the notice runs, so the failure is on record whatever the notice does.
    m_failed = true;
    m_window->hide();
    const QString message = startupFailureMessage(reason);
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (m_failureNotice)
        m_failureNotice(message);
}

std::vector<std::string> commandLineArguments()
{
    std::vector<std::string> arguments;
    const QStringList all = QCoreApplication::arguments();
    // Starts at 1 to leave out the program name. The application object must already exist, as Qt
    // takes the list from it.
    for (qsizetype i = 1; i < all.size(); ++i)
        arguments.push_back(all.at(i).toStdString());
    return arguments;
}

} // namespace pellacorda::host

/*
 * Brings the process up in order: console and COM apartment on Windows, then the Qt application,
 * then the program, whose run supplies the exit code.
 */
#include "host/host_application.h"
#include "host/host_program.h"

#include <QMessageBox>

#ifdef _WIN32
#include "host/platform/win32/process_setup.h"
#endif

int main(int argc, char **argv)
{
#ifdef _WIN32
    pellacorda::host::win32::attachParentConsole();
    const pellacorda::host::win32::ComApartment com;
#endif
    pellacorda::host::HostApplication application(argc, argv);
    // Declared after the application object and so destroyed before it.
    pellacorda::host::HostProgram program(
        QCoreApplication::applicationDirPath(), pellacorda::host::commandLineArguments(),
        [](const QString &message) {
            QMessageBox::critical(nullptr, QStringLiteral("Pellacorda Desktop"), message);
        });
    return program.run();
}

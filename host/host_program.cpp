#include "host/host_program.h"

#include "host/host_window.h"

#include <QCoreApplication>

#include <cstdio>

namespace pellacorda::host {

HostProgram::HostProgram(const QString &programFolder,
                         std::vector<std::string> arguments,
                         FailureNotice failureNotice)
    : m_loader(programFolder)
    , m_arguments(std::move(arguments))
    , m_failureNotice(std::move(failureNotice))
    , m_window(std::make_unique<HostWindow>())
{
}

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
    if (m_failed)
        return 1;
    const int code = QCoreApplication::exec();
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
    for (qsizetype i = 1; i < all.size(); ++i)
        arguments.push_back(all.at(i).toStdString());
    return arguments;
}

} // namespace pellacorda::host

#pragma once

#include <QApplication>

namespace pellacorda::host {

// The toolkit's application object. A failure that escapes an event handler is reported to the
// engine's UI error handler (the application's logger) instead of ending the process.
class HostApplication : public QApplication
{
    Q_OBJECT
public:
    HostApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace pellacorda::host

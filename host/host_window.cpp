#include "host/host_window.h"

#include "host/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace pellacorda::host {

HostWindow::HostWindow()
{
    setWindowTitle(QStringLiteral("Pellacorda Desktop"));
    placeOnScreen();
}

void HostWindow::placeOnScreen()
{
    const QRect logical = initialWindowRect();
    QScreen *screen = QGuiApplication::screenAt(logical.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        setGeometry(logical);
        return;
    }
    // The monitor's real DPI decides the size in device pixels; Qt places windows in logical
    // pixels, so the result is divided by the scale Qt already applies.
    const double ratio = screen->devicePixelRatio();
    const QRect device = scaleForDpi(logical, screen->logicalDotsPerInch() * ratio);
    setGeometry(QRect(QPoint(int(device.x() / ratio), int(device.y() / ratio)),
                      QSize(int(device.width() / ratio), int(device.height() / ratio))));
}

void HostWindow::setContent(QWidget *content)
{
    setCentralWidget(content);
    content->setFocus();
    // The content is laid out and drawn when the event loop next runs; the window opens then.
    QTimer::singleShot(0, this, [this] { showMaximized(); });
}

} // namespace pellacorda::host

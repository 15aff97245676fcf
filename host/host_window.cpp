#include "host/host_window.h"

#include "host/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#ifdef _WIN32
#include "host/platform/win32/title_bar_theme.h"
#endif

namespace pellacorda::host {

HostWindow::HostWindow()
{
    setWindowTitle(QStringLiteral("Pellacorda Desktop"));
    placeOnScreen();
#ifdef _WIN32
    win32::applyTitleBarTheme(reinterpret_cast<HWND>(winId()));
#endif
}

#ifdef _WIN32
bool HostWindow::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    // Follows the user switching the app colour mode while the program runs.
    if (eventType == "windows_generic_MSG" &&
        win32::isColorizationChange(*static_cast<MSG *>(message)))
        win32::applyTitleBarTheme(reinterpret_cast<HWND>(winId()));
    return QMainWindow::nativeEvent(eventType, message, result);
}
#endif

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

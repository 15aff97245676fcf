#pragma once

#include <QMainWindow>

namespace pellacorda::host {

// The program's one top-level window. It stays hidden until its content has been drawn once and
// then opens maximised.
class HostWindow : public QMainWindow
{
    Q_OBJECT
public:
    HostWindow();

    // Hosts the application's root view and opens the window once that view has been drawn.
    void setContent(QWidget *content);

protected:
#ifdef _WIN32
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
#endif

private:
    void placeOnScreen();
};

} // namespace pellacorda::host

#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace pellacorda {

class PdvProvider;

// The root view of the window, around its content: it takes the window's close request, asks
// whether to leave and refuses while a cart has lines or a checkout runs. The window closes only
// on an explicit yes.
class DesktopExitGuard : public QWidget
{
    Q_OBJECT
public:
    // `pointOfSale` gives the point of sale, or none when there is none yet.
    DesktopExitGuard(std::function<const PdvProvider *()> pointOfSale,
                     QWidget *content,
                     QWidget *parent = nullptr);
    ~DesktopExitGuard() override;

    // Answers a request to end the application: true lets the window close.
    QCoro::Task<bool> requestExit();
    bool isAsking() const { return *m_dialogOpen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void watchWindow();

    std::function<const PdvProvider *()> m_pointOfSale;
    QPointer<QWidget> m_window; // whose close requests this guard answers
    std::shared_ptr<bool> m_dialogOpen = std::make_shared<bool>(false);
    bool m_closing = false; // the yes was given: the next close goes through
};

} // namespace pellacorda

#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>

class QLabel;

namespace pellacorda {

class OperatorSessionProvider;
class SyncProvider;

// What the connection badge shows.
struct ConnectionBadgeState
{
    enum class Kind { synchronising, waitingToSend, upToDate, localOnly };

    Kind kind;
    QString label;
    QString tooltip;
    QString icon;
    QColor colour;
};

// The badge's state for the sync's current figures; without a sync service, local only.
ConnectionBadgeState connectionBadgeState(const SyncProvider *sync);

// The top bar's pill that tells whether the data is being synchronised, waits to be sent, is up
// to date in the cloud or lives only on this computer. A tap runs `onTap`, offered only to an
// operator who administers: a salesperson, or nobody signed in, only reads the tooltip.
class ConnectionStatusIndicator : public QFrame
{
    Q_OBJECT
public:
    // `sync` and `operatorSession` may be absent; both outlive the badge.
    ConnectionStatusIndicator(SyncProvider *sync,
                              OperatorSessionProvider *operatorSession,
                              std::function<void()> onTap,
                              QWidget *parent = nullptr);

    const ConnectionBadgeState &state() const { return m_state; }
    bool isTappable() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    SyncProvider *m_sync;
    OperatorSessionProvider *m_operatorSession;
    std::function<void()> m_onTap;
    ConnectionBadgeState m_state;
    QLabel *m_dot = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_label = nullptr;
    bool m_restyling = false;
};

} // namespace pellacorda

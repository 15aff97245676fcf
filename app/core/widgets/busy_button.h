#pragma once

#include <QPushButton>

namespace pellacorda {

// A push button that, while busy, is disabled and shows a small turning arc in place of its label,
// or beside a busy label ("Salvando...") when one is set.
class BusyButton : public QPushButton
{
    Q_OBJECT
public:
    explicit BusyButton(const QString &text, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // The label, kept while the busy arc hides it.
    QString label() const { return m_label; }
    void setLabel(const QString &text);
    void setBusyLabel(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_busyLabel;
    QIcon m_idleIcon;
    bool m_busy = false;
    int m_angle = 0;
    int m_timer = 0;
    void timerEvent(QTimerEvent *event) override;
};

} // namespace pellacorda

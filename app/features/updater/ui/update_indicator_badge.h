#pragma once

#include <QWidget>

class QProgressBar;
class QPushButton;

namespace pellacorda {

class UpdateProvider;

// The top bar's notice of the updater: a small spinner while the release site is asked, a button
// "Atualização v…" that opens the update dialog while a release waits, else nothing.
class UpdateIndicatorBadge : public QWidget
{
    Q_OBJECT
public:
    // Without `updates` the badge never shows. A parent is needed: the badge shows and hides
    // itself from the start.
    UpdateIndicatorBadge(UpdateProvider *updates, QWidget *parent);

private:
    void refresh();

    UpdateProvider *m_updates;
    QProgressBar *m_spinner;
    QPushButton *m_button;
};

} // namespace pellacorda

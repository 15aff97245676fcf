#pragma once

#include "features/nfce/application/nfce_config_sync.h"

#include <QFrame>

class QGridLayout;
class QLabel;
class QPushButton;

namespace pellacorda {

// The settings card of the NFC-e: whether the active branch is ready to issue NFC-e, as the
// cloud set it up, and the way into the status dialog. Not shown for an active issuer outside
// Brazil.
class NfceSettingsSection : public QFrame
{
    Q_OBJECT
public:
    // From this width on the button stands beside the texts; narrower, below them.
    static constexpr int wideWidth = 680;

    explicit NfceSettingsSection(NfceSettingsServices services, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void placeButton();

    NfceSettingsServices m_with;
    QGridLayout *m_grid;
    QLabel *m_badge;
    QLabel *m_text;
    QPushButton *m_open;
    bool m_wide = true;
};

} // namespace pellacorda

#pragma once

#include "features/pdv/domain/sale_invoicing.h"

#include <QFrame>

class QCheckBox;
class QLabel;
class QToolButton;

namespace pellacorda {

// The checkout's NFC-e switch: ticked by default while the sale may have an NFC-e, unticked and
// locked with the reason while it may not. The operator's own choice survives the eligibility
// going away and coming back.
class CheckoutNfceSection : public QFrame
{
    Q_OBJECT
public:
    explicit CheckoutNfceSection(QWidget *parent = nullptr);

    // Shows the switch for this eligibility; it can be changed only while `idle`.
    void showEligibility(const NfceEligibility &eligibility, bool idle);
    // The way into the NFC-e settings, for a shop with a cloud session; usable only while `idle`.
    void offerSettings(bool offered, bool idle);
    // Whether the sale gets an NFC-e.
    bool decision() const { return m_allowed && (!m_touched || m_chosen); }

signals:
    void choiceChanged();
    void settingsRequested();

private:
    QCheckBox *m_box;
    QToolButton *m_settings;
    QLabel *m_hint;
    bool m_allowed = false;
    bool m_touched = false;
    bool m_chosen = true;
};

} // namespace pellacorda

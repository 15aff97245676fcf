#pragma once

#include <QFrame>
#include <QMap>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace pellacorda {

class ElidedLabel;
class PaymentSettingsDraft;
class ToggleSwitch;

// "Parcelamento no Crédito", below the credit-card row of the payment settings: the switch that
// offers instalments, the counts allowed (chips for 2 to 6 and "+ Mais" for any count up to 99)
// and the amount from which they are offered. It opens expanded; its header folds it.
class InstallmentPanel : public QFrame
{
    Q_OBJECT
public:
    explicit InstallmentPanel(const QString &minimumText, QWidget *parent = nullptr);

    // Shows the draft's instalment rules; they can be changed only while credit card is offered,
    // and the counts and amount only while instalments are on; nothing while `editing` is false.
    void showDraft(const PaymentSettingsDraft &draft, bool editing);

signals:
    void installmentsSwitched(bool on);
    void partSwitched(int count, bool allowed);
    void minimumEdited(const QString &text);

private:
    // "+ Mais": asks for a count from 2 to 99 and allows it.
    void askForPart();

    bool m_expanded = true;
    QToolButton *m_header;
    ToggleSwitch *m_switch;
    QWidget *m_body;
    QPushButton *m_interestFree;
    QMap<int, QPushButton *> m_chips;
    QPushButton *m_moreParts;
    ElidedLabel *m_countsBeyondChips;
    QLineEdit *m_minimum;
};

} // namespace pellacorda

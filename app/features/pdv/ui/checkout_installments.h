#pragma once

#include "core/domain/payment_method.h"
#include "features/settings/domain/payment_settings.h"

#include <QList>
#include <QMap>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pellacorda {

// The instalment count a payment of `value` carries: the chosen count for a credit card when the
// settings offer it for that value, else 1. Without stored settings the choice stands as it is.
int installmentsFor(const PaymentSettings &settings,
                    bool configured,
                    PaymentMethod method,
                    double value,
                    int selected);

// The checkout's credit-card instalment choice. With stored settings it offers "À vista" and the
// counts the settings allow from their minimum on; without them, 1 to 12 and a custom count from
// 13 to 99. The count never changes a payment's value.
class CheckoutInstallments : public QWidget
{
    Q_OBJECT
public:
    CheckoutInstallments(const PaymentSettings &settings,
                         bool configured,
                         QWidget *parent = nullptr);

    // Shows the choice for the amount being paid; hidden unless a credit card is selected.
    void refresh(PaymentMethod method, double received, double netTotal, bool idle);
    int selected() const { return m_selected; }
    // Back to one instalment with the custom count emptied; `fold` also folds the extra counts.
    void reset(bool fold);
    int installmentsFor(PaymentMethod method, double value) const;
    // The controls in their visual order, for the dialog's Tab order.
    QList<QWidget *> focusOrder() const;

private:
    void buildConfigured();
    void buildFixed();
    void refreshConfigured();
    void refreshFixed();
    void choose(int count);
    void onCustomEdited(const QString &text);
    QPushButton *addCard(int count);

    PaymentSettings m_settings;
    bool m_configured;
    int m_selected = 1;
    bool m_showMore = false;
    // What was last shown, so that a choice redraws on its own.
    double m_received = 0;
    double m_netTotal = 0;
    bool m_idle = true;
    bool m_creditCard = false;

    QList<int> m_counts; // the cards offered, in order
    QMap<int, QPushButton *> m_cards;
    QPushButton *m_more = nullptr;
    QWidget *m_extra = nullptr; // the counts shown when unfolded
    QLineEdit *m_custom = nullptr;
    QWidget *m_summary = nullptr;
    QLabel *m_summaryText = nullptr;
};

} // namespace pellacorda

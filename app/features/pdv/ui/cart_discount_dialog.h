#pragma once

#include <qcoro/qcorotask.h>

#include <QDialog>

class QLabel;
class QPushButton;

namespace pellacorda {

class AdministratorConsentPrompt;
class MoneyField;
class OperatorSessionProvider;
class PdvProvider;

// Puts a discount in reais on the whole cart, with an administrator's consent when the operator
// may not grant it. Stays open showing the refusal when the discount is not applied.
class CartDiscountDialog : public QDialog
{
    Q_OBJECT
public:
    struct Services
    {
        PdvProvider &pdv;
        OperatorSessionProvider &operatorSession;
        AdministratorConsentPrompt &consent;
    };

    // Completes once the dialog is gone; true when a discount was applied.
    static QCoro::Task<bool> show(Services services, QWidget *parent);
    using QDialog::show;

    CartDiscountDialog(Services services, QWidget *parent = nullptr);

    QCoro::Task<> apply();

private:
    Services m_with;
    MoneyField *m_field;
    QLabel *m_error;
    QPushButton *m_apply;
    bool m_applying = false;
};

} // namespace pellacorda

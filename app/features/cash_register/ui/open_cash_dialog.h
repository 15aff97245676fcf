#pragma once

#include <qcoro/qcorotask.h>

#include <QDialog>

#include <optional>

class QLabel;

namespace pellacorda {

class BusyButton;
class CashRegisterProvider;
class MoneyField;

// Opens a shift with the float the operator types. The shift is signed by the operator signed
// in; without one the service refuses ("Faça login para continuar.").
class OpenCashDialog : public QDialog
{
    Q_OBJECT
public:
    // True after an opening, false from the close button, none when dismissed (Escape).
    static QCoro::Task<std::optional<bool>> show(CashRegisterProvider &cash, QWidget *parent);
    using QDialog::show;

    explicit OpenCashDialog(CashRegisterProvider &cash, QWidget *parent = nullptr);

    // The confirm button and Enter in the field; ignored while an opening of this dialog runs or
    // the service is busy.
    QCoro::Task<> handleOpen();

private:
    void followService();

    CashRegisterProvider &m_cash;
    MoneyField *m_amount;
    QLabel *m_error;
    BusyButton *m_confirm;
    bool m_opening = false;
};

} // namespace pellacorda

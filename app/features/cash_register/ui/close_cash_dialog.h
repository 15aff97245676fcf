#pragma once

#include "features/cash_register/domain/cash_session.h"

#include <qcoro/qcorotask.h>

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;

namespace pellacorda {

class BusyButton;
class CashRegisterProvider;
class MoneyField;

// Closes the open session against the cash counted in the drawer. The count starts at the cash
// expected, so confirming untouched declares exactly that; the line under it shows the shortage
// or surplus as it is typed.
class CloseCashDialog : public QDialog
{
    Q_OBJECT
public:
    // True after a closing, false from the close button, none when dismissed (Escape).
    static QCoro::Task<std::optional<bool>>
    show(CashRegisterProvider &cash, const CashSession &session, QWidget *parent);
    using QDialog::show;

    CloseCashDialog(CashRegisterProvider &cash,
                    const CashSession &session,
                    QWidget *parent = nullptr);

    // The confirm button; ignored while a closing of this dialog runs or the service is busy.
    QCoro::Task<> handleClose();

private:
    void showDifference();

    CashRegisterProvider &m_cash;
    CashSession m_session;
    MoneyField *m_counted;
    QLabel *m_differenceLabel;
    QLabel *m_difference;
    QLineEdit *m_notes;
    QLabel *m_error;
    BusyButton *m_confirm;
    bool m_closing = false;
};

} // namespace pellacorda

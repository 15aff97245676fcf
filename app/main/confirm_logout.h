#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace pellacorda {

class CashRegisterProvider;
class PdvProvider;
class ProviderTree;
class SaleCancellationActivity;

// Whether money or a sale is being handled: a cash load or operation, a closing receipt being
// printed or saved, a sale being stored or checked out, a cancellation. An absent holder is idle.
bool hasPendingOperation(const CashRegisterProvider *cash,
                         const PdvProvider *pdv,
                         const SaleCancellationActivity *history);

// Asks the user to confirm leaving the system and, on "Sim", signs the account out; refused with a
// notice while an operation is pending, before the question and again after "Sim". One
// confirmation at a time per window; asked while the authentication state is busy or nobody is
// signed in, it does nothing. An answer given after another account signed in meanwhile is
// ignored. A failed sign-out is logged and told to the user, who stays signed in.
QCoro::Task<> confirmCompanyLogout(QWidget *context, ProviderTree &providers);

} // namespace pellacorda

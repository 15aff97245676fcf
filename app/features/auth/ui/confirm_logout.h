#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace pellacorda {

class ProviderTree;

// Asks the user to confirm leaving the system and, on "Sim", signs the account out. One
// confirmation at a time per window; asked while the authentication state is busy or nobody is
// signed in, it does nothing. An answer given after another account signed in meanwhile is
// ignored. A failed sign-out is logged and told to the user, who stays signed in.
QCoro::Task<> confirmCompanyLogout(QWidget *context, ProviderTree &providers);

} // namespace pellacorda

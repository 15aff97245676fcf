#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace pellacorda {

class AdministratorConsentPrompt;
class OperatorSessionProvider;
class PdvProvider;

// Puts the discount on the cart, asking an administrator for consent to exactly this cart when
// the operator may not grant it. False when the administrator's dialog was closed without
// consent (nothing changed). The operator's own refusals, and any refusal once the screen is
// gone, reach the caller.
QCoro::Task<bool> applyAuthorizedDiscount(QWidget *context,
                                          PdvProvider &pdv,
                                          OperatorSessionProvider &operatorSession,
                                          AdministratorConsentPrompt &prompt,
                                          double discount);

} // namespace pellacorda

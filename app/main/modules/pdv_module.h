#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace pellacorda {

class ProviderTree;
struct AppServices;

// The point of sale's shared objects, created on first use: the delivery apps the checkout offers,
// this computer's PDV settings, whose load starts at once without being awaited, and the cart with
// its checkout, which refreshes the cash register and the catalog after each stored sale.
void registerPdvModule(ProviderTree &tree, AppServices &services);

// What runs after each stored sale: the cash register's open session and the catalog's current
// view reloaded side by side, then the sales waiting for the cloud recounted and, while a cloud
// session exists, a background sync asked for. Fails, once the reloads have ended, when either
// failed or a holder is not among the shared objects.
std::function<QCoro::Task<>()> afterSaleRefresh(ProviderTree &tree);

} // namespace pellacorda

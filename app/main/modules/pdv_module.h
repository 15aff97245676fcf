#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace pellacorda {

class ProviderTree;
struct AppServices;

// The point of sale's shared objects: this computer's PDV settings, created on first use, whose
// load starts at once without being awaited.
void registerPdvModule(ProviderTree &tree, AppServices &services);

// What runs after each stored sale: the cash register's open session and the catalog's current
// view reloaded side by side. Fails, once both have ended, when either failed or either holder is
// not among the shared objects.
std::function<QCoro::Task<>()> afterSaleRefresh(ProviderTree &tree);

} // namespace pellacorda

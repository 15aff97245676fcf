#pragma once

#include "main/home_tab.h"

namespace pellacorda {

class ProviderTree;
struct AppServices;

// The sale tab: the catalog of the signed-in account beside the cart, in this computer's PDV mode.
HomeTabScreen pdvTab(ProviderTree &tree, AppServices &services);

} // namespace pellacorda

#pragma once

#include "main/home_tab.h"

#include <memory>
#include <vector>

namespace pellacorda {

class ProviderTree;
struct AppServices;

// Assembles the tree of shared objects every screen reads, in its fixed order, around the objects
// start-up built.
std::unique_ptr<ProviderTree> buildProviderTree(AppServices &services);

// The dashboard's tab: its screen over the dashboard state, leading into the shell's tabs.
HomeTabScreen dashboardTab(ProviderTree &providers);

// The screens of the home shell's tabs that exist, each built fresh when its tab shows.
std::vector<HomeTabScreen> homeScreens(ProviderTree &providers, AppServices &services);

} // namespace pellacorda

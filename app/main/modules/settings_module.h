#pragma once

#include "main/home_tab.h"

namespace pellacorda {

class ProviderTree;
struct AppServices;

// The settings tab: the settings page with the cards of the features that have one.
HomeTabScreen settingsTab(ProviderTree &providers, AppServices &services);

} // namespace pellacorda

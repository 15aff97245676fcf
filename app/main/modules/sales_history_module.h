#pragma once

#include "main/home_tab.h"

namespace pellacorda {

class ProviderTree;
struct AppServices;

// The sales history's state, made once on first use over the shared sale store, kitchen tickets
// and cancellation receipts with a sale receipt printer of its own; each cancellation refreshes
// the other screens as a stored sale does. Leaving the system asks it whether a cancellation
// runs.
void registerSalesHistoryModule(ProviderTree &tree, AppServices &services);

// The history's tab, its screen built fresh each time the tab shows.
HomeTabScreen salesHistoryTab(ProviderTree &providers);

} // namespace pellacorda

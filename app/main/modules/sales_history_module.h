#pragma once

#include "main/home_tab.h"

namespace pellacorda {

class ProviderTree;
struct AppServices;

// The sales history's state, made once on first use over the shared sale store, kitchen tickets,
// cancellation receipts and NFC-e service with a sale receipt printer of its own; its NFC-e
// operations speak through the sync's current cloud session. Each cancellation refreshes the
// other screens as a stored sale does. Leaving the system asks it whether a cancellation
// runs.
void registerSalesHistoryModule(ProviderTree &tree, AppServices &services);

// The history's tab, its screen built fresh each time the tab shows.
HomeTabScreen salesHistoryTab(ProviderTree &providers);

} // namespace pellacorda

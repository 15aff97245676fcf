/*
 * Gives the tree the sales history's state and builds the tab that shows it. The state comes from
 * a creator that gathers the shared stores, printers and NFC-e service and takes the cloud session
 * as a function instead of a value. A second creator wraps that same state as the cancellation
 * activity, so the exit check and the tab's screen look at one object.
 */
#include "main/modules/sales_history_module.h"

#include "core/utils/provider_tree.h"
#include "features/auth/application/administrator_consent_prompt.h"
#include "features/pdv/application/sales_history_provider.h"
#include "features/pdv/domain/sale_cancellation_activity.h"
#include "features/pdv/ui/sales_history_screen.h"
#include "features/printer/ui/receipt_output_dialog.h"
#include "features/sync/application/sync_provider.h"
#include "main/app_services.h"
#include "main/modules/pdv_module.h"
#include "main/modules/sync_module.h"

namespace pellacorda {
namespace {

// What leaving the system asks of the history: whether a cancellation runs, or an NFC-e
// operation (a cancellation at the SEFAZ before the sale's own, a download) is under way.
class HistoryCancellationActivity : public SaleCancellationActivity
{
public:
    // Keeps a reference, so the history state must outlive this view of it.
    explicit HistoryCancellationActivity(const SalesHistoryProvider &history) : m_history(history)
    {
    }
    bool isCancelling() const override
    {
        // Either flag is enough: with no sale cancellation running but an NFC-e download under
        // way, the answer is still true.
        return m_history.isCancelling() || m_history.isNfceBusy();
    }

private:
    const SalesHistoryProvider &m_history;
};

// The sync's current session, read anew at each NFC-e operation.
CloudConnectionSource cloudConnectionOf(ProviderTree &tree)
{
    // Captures the tree, not the configuration, so a token renewed between two operations reaches
    // the second one. The tree must outlive the returned function.
    return [&tree] { return toCloudConnection(tree.read<SyncProvider>().config()); };
}

} // namespace

void registerSalesHistoryModule(ProviderTree &tree, AppServices &services)
{
    tree.addCreated<SalesHistoryProvider>([&services](ProviderTree &providers) {
        auto history = std::make_unique<SalesHistoryProvider>(SalesHistoryCollaborators{
            .operatorSession = services.operatorSession,
            .cancellationReceipts = services.documentPrinters.cancellation,
            .productionOrders = services.productionTickets.service,
            .receipts = services.historyReceipts.printer,
            .sales = services.sales,
            .history = services.salesHistory,
            .nfce = services.nfce.service,
            .cloudConnection = cloudConnectionOf(providers),
        });
        // Set before the tree receives the state, so no cancellation can run without the refresh
        // attached.
        history->setOnSalesChanged(afterSaleRefresh(providers));
        return history;
    });
    tree.addCreated<SaleCancellationActivity>([](ProviderTree &providers) {
        return std::make_unique<HistoryCancellationActivity>(
            providers.read<SalesHistoryProvider>());
    });
}

HomeTabScreen salesHistoryTab(ProviderTree &providers)
{
    // The creator keeps a reference to the tree and looks the history up when the tab is built; a
    // rebuilt screen therefore gets the state the tree holds.
    return {HomeTab::salesHistory, [&providers]() -> QWidget * {
                return new SalesHistoryScreen(
                    {.history = providers.read<SalesHistoryProvider>(),
                     .consent = providers.read<AdministratorConsentPrompt>(),
                     .chooseOutput = showReceiptOutputDialog});
            }};
}

} // namespace pellacorda

/*
 * Collects the sync and issuer providers from the provider tree when the list is asked for, not at
 * construction, and finishes once the salesperson list dialog has been closed.
 */
#include "features/sync/ui/dialog_salesperson_list_opener.h"

#include "core/utils/provider_tree.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/sync/application/sync_provider.h"
#include "features/sync/ui/salesperson_management_dialog.h"

namespace pellacorda {

QCoro::Task<> DialogSalespersonListOpener::openList(QWidget *context)
{
    SalespersonServices services{m_providers.find<SyncProvider>(),
                                 m_providers.find<IssuerProvider>()};
    co_await showSalespersonListDialog(context, std::move(services));
}

} // namespace pellacorda

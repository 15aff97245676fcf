/*
 * Forwards the opening request to the dialog with the shared providers; the task completes when
 * the dialog's does.
 */
#include "main/branch_switch/dialog_branch_selector_opener.h"

#include "main/branch_switch/branch_selector_dialog.h"

namespace pellacorda {

QCoro::Task<> DialogBranchSelectorOpener::openSelector(QWidget *context)
{
    co_await BranchSelectorDialog::show(m_providers, context);
}

} // namespace pellacorda

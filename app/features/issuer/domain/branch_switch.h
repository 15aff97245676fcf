#pragma once

namespace pellacorda {

// Refuses (StateError) to switch the terminal's branch while money or a sale is being handled:
// an open cash session first, then a sale in progress, then any other running work.
void requireBranchSwitchAllowed(bool hasSaleInProgress, bool isBusy, bool hasOpenCashSession);

} // namespace pellacorda

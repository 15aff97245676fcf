#pragma once

#include "features/issuer/application/branch_selector_opener.h"

namespace pellacorda {

class ProviderTree;

// Opens `BranchSelectorDialog` with the shared objects the tree holds.
class DialogBranchSelectorOpener : public BranchSelectorOpener
{
public:
    // The tree outlives the opener.
    explicit DialogBranchSelectorOpener(ProviderTree &providers) : m_providers(providers) {}

    QCoro::Task<> openSelector(QWidget *context) override;

private:
    ProviderTree &m_providers;
};

} // namespace pellacorda

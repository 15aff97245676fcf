#pragma once

#include "features/auth/application/salesperson_list_opener.h"

namespace pellacorda {

class ProviderTree;

// Opens `showSalespersonListDialog` with the sync and issuer states the tree holds.
class DialogSalespersonListOpener : public SalespersonListOpener
{
public:
    // The tree outlives the opener.
    explicit DialogSalespersonListOpener(ProviderTree &providers) : m_providers(providers) {}

    QCoro::Task<> openList(QWidget *context) override;

private:
    ProviderTree &m_providers;
};

} // namespace pellacorda

#pragma once

#include "features/issuer/application/issuer_onboarding_opener.h"

namespace pellacorda {

class ProviderTree;

// Opens `IssuerFormDialog` in onboarding mode, neither mandatory nor embedded.
class DialogIssuerOnboardingOpener : public IssuerOnboardingOpener
{
public:
    // The tree outlives the opener.
    explicit DialogIssuerOnboardingOpener(ProviderTree &providers) : m_providers(providers) {}

    QCoro::Task<> openOnboarding(QWidget *context,
                                 std::optional<QString> email,
                                 std::optional<QString> phone) override;

private:
    ProviderTree &m_providers;
};

} // namespace pellacorda

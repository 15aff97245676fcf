#include "features/issuer/ui/dialog_issuer_onboarding_opener.h"

#include "features/issuer/ui/issuer_form_dialog.h"

namespace pellacorda {

QCoro::Task<> DialogIssuerOnboardingOpener::openOnboarding(QWidget *context,
                                                           std::optional<QString> email,
                                                           std::optional<QString> phone)
{
    co_await IssuerFormDialog::show(
        m_providers,
        {.userEmail = std::move(email), .userPhone = std::move(phone), .isOnboarding = true},
        context);
}

} // namespace pellacorda

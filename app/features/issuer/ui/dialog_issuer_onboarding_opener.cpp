#include "features/issuer/ui/dialog_issuer_onboarding_opener.h"

#include "features/issuer/ui/issuer_form_dialog.h"

namespace pellacorda {

QCoro::Task<> DialogIssuerOnboardingOpener::openOnboarding(QWidget *context,
                                                           std::optional<QString> email,
                                                           std::optional<QString> phone)
{
    // A named value: GCC destroys an aggregate temporary of a co_await expression twice.
    IssuerFormOptions options{
        .userEmail = std::move(email), .userPhone = std::move(phone), .isOnboarding = true};
    co_await IssuerFormDialog::show(m_providers, std::move(options), context);
}

} // namespace pellacorda

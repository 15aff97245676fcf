#pragma once

#include "features/auth/application/sign_in_hooks.h"

namespace pellacorda {

class ProviderTree;

// The sign-in hooks over the features the tree holds: the account preparation, the cloud
// connection and the company form of a first registration.
class ShellSignInHooks : public SignInHooks
{
public:
    // The tree outlives the hooks.
    explicit ShellSignInHooks(ProviderTree &providers) : m_providers(providers) {}

    std::optional<QString> backendAddress() override;
    QCoro::Task<bool> prepareLocalData(const AccountScope &account, bool forceReset) override;
    QCoro::Task<> reloadSalesHistory() override;
    QCoro::Task<> connectCloudAfterSignIn(const QString &email, const QString &password) override;
    QCoro::Task<> resumeCloudSession(const QString &email) override;
    void endCloudSession() override;
    QCoro::Task<> connectCloudForRegistration(const QString &email,
                                              const QString &password) override;
    QCoro::Task<>
    finishRegistration(bool registered, const QString &email, const QString &password) override;
    void
    openCompanyFormIfMissing(QWidget *window, const QString &email, const QString &phone) override;

private:
    ProviderTree &m_providers;
};

} // namespace pellacorda

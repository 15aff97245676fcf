#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace pellacorda {

class BusyButton;
class ProviderTree;

struct CompanyGateOptions
{
    bool isSalesperson = false;
    std::optional<QString> userEmail{};
    std::optional<QString> userPhone{};
    std::optional<QString> countryCode{};
    std::function<void()> onLogout{};
};

// What the signed-in user sees while no active issuer exists: an administrator enters the
// company on the issuer form, a salesperson waits for an administrator to link the account to a
// branch. First it brings the account's branches from the backend once, when there is a cloud
// session; whoever keeps the gate on screen replaces it once an active issuer is published.
class CompanyRequiredGate : public QWidget
{
    Q_OBJECT
public:
    enum class View { checking, salesperson, companyForm };

    // Finds the issuer state and its cloud in `providers`, which must outlive the gate.
    CompanyRequiredGate(ProviderTree &providers,
                        CompanyGateOptions options,
                        QWidget *parent = nullptr);

    View currentView() const { return *m_view; }
    bool isRefreshing() const { return m_refreshing; }
    bool refreshAttempted() const { return m_refreshAttempted; }

    // Reads the account's branches again (an administrator) or the local issuers (a salesperson)
    // when a cloud session exists; ignored while one runs. Its failures are ignored: the gate
    // stays for another try.
    QCoro::Task<> refreshFromCloudIfConfigured();

private:
    bool canRefresh() const;
    QCoro::Task<> refresh();
    void showState();
    QWidget *buildCheckingView();
    QWidget *buildSalespersonCard();
    QWidget *buildCompanyForm();

    ProviderTree &m_providers;
    CompanyGateOptions m_options;
    QVBoxLayout *m_layout;
    QWidget *m_current = nullptr;
    std::optional<View> m_view;
    BusyButton *m_retryButton = nullptr;
    bool m_refreshing = false;
    bool m_refreshAttempted = false;
};

} // namespace pellacorda

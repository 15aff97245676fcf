#pragma once

#include "main/home_tab.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace pellacorda {

class AuthProvider;
class IssuerProvider;
class OperatorSessionProvider;
class ProviderTree;
class UpdateProvider;

// The root routing view: a loading view while the remembered access is restored, the operator
// session is not yet bound to the signed-in user or the company data is still being read, the
// login page while nobody is signed in, the company gate while there is no active issuer, else
// the home shell. It binds the signed-in user to the operator session and restores that user's
// remembered cloud session when none is open, opens the diagnostics on F12 anywhere, opens the
// update dialog once when a mandatory release waits, and closes every dialog when the operator
// signs out or loses administration.
class AuthGate : public QWidget
{
    Q_OBJECT
public:
    enum class View { loading, login, company, home };
    using ScreensFactory = std::function<std::vector<HomeTabScreen>()>;

    AuthGate(ProviderTree &providers, ScreensFactory screens, QWidget *parent = nullptr);
    ~AuthGate() override;

    View currentView() const { return m_view; }
    QWidget *currentWidget() const { return m_current; }

private:
    View chooseView() const;
    void rebuild();
    void bindOperatorCompany();
    void operatorChanged();
    void promptMandatoryUpdate();
    QWidget *buildCompanyGate();

    ProviderTree &m_providers;
    ScreensFactory m_screens;
    AuthProvider &m_auth;
    OperatorSessionProvider *m_operatorSession;
    UpdateProvider *m_updates;
    IssuerProvider *m_issuers;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_current;
    View m_view = View::loading;
    bool m_hasView = false;
    bool m_hadOperator = false;
    bool m_couldAdminister = false;
    bool m_updatePromptShown = false;
};

} // namespace pellacorda

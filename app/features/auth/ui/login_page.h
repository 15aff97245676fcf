#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace pellacorda {

class AppLocalizations;
class AuthProvider;
class BusyButton;
class ErrorBanner;
class LocaleProvider;
class ProviderTree;

// The screen shown while nobody is signed in: the brand panel beside either the sign-in form or,
// when an access was remembered, a card that continues as that account without a password.
// Everything it shows besides what is being typed comes from the authentication state.
class LoginPage : public QWidget
{
    Q_OBJECT
public:
    explicit LoginPage(ProviderTree &providers, QWidget *parent = nullptr);

    // "?" for a blank name, else the upper-case first letters of the first and the last word.
    static QString initialsFor(const QString &name);

    QCoro::Task<> handleLogin();
    QCoro::Task<> handleContinueRemembered();
    QCoro::Task<> handleUseAnotherAccount();
    QCoro::Task<> changeRememberAccess(bool remember);

    // Places the update hints: one beside the version label, one above the sign-in content.
    // They show and hide themselves.
    void addUpdateNotices(QWidget *besideVersion, QWidget *aboveContent);

private:
    QWidget *buildBrandPanel();
    QWidget *buildFormView();
    QWidget *buildCardView();
    QToolButton *buildLanguageSelector();
    void refresh();
    void retranslate();
    const AppLocalizations *texts() const;
    QString text(const char *key) const;

    ProviderTree &m_providers;
    AuthProvider &m_auth;
    LocaleProvider *m_locale;
    bool m_forgetting = false;

    QBoxLayout *m_versionRow = nullptr;
    QBoxLayout *m_contentLayout = nullptr;
    QLabel *m_tagline = nullptr;
    QToolButton *m_languageSelector = nullptr;
    QStackedWidget *m_views = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    ErrorBanner *m_errorBanner = nullptr;
    QLabel *m_emailLabel = nullptr;
    QLineEdit *m_email = nullptr;
    QLabel *m_passwordLabel = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_remember = nullptr;
    QLabel *m_notice = nullptr;
    BusyButton *m_loginButton = nullptr;
    QLabel *m_divider = nullptr;
    QPushButton *m_createAccount = nullptr;
    QLabel *m_avatar = nullptr;
    QLabel *m_accountName = nullptr;
    QLabel *m_accountEmail = nullptr;
    BusyButton *m_continueButton = nullptr;
    QPushButton *m_useAnotherButton = nullptr;
};

} // namespace pellacorda

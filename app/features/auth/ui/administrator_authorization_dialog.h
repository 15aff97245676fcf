#pragma once

#include "features/auth/application/administrator_consent_prompt.h"
#include "features/auth/domain/operation_authorization.h"

#include <qcoro/qcorotask.h>

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace pellacorda {

class OperatorSessionProvider;

// Asks for an administrator's consent to one operation: their e-mail and password when the
// operator may not administer, and the reason when one is required. Closes with the consent, or
// with none when cancelled. While the check runs nothing can be changed and it cannot be closed.
class AdministratorAuthorizationDialog : public QDialog
{
    Q_OBJECT
public:
    AdministratorAuthorizationDialog(OperatorSessionProvider &session,
                                     AuthorizationAction action,
                                     QString operationId,
                                     bool requireReason,
                                     QWidget *parent = nullptr);

    const std::optional<OperationAuthorization> &authorization() const { return m_authorization; }
    bool isWorking() const { return m_working; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool validateFields();
    QCoro::Task<> authorize();
    void setWorking(bool working);
    void showError(const std::optional<QString> &message);
    // Grows the dialog with its messages; beyond the screen's height the form scrolls.
    void fitToContent();

    OperatorSessionProvider &m_session;
    AuthorizationAction m_action;
    QString m_operationId;
    bool m_canAdminister;
    bool m_working = false;
    std::optional<OperationAuthorization> m_authorization;

    QLineEdit *m_emailField = nullptr;
    QLabel *m_emailError = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QToolButton *m_passwordVisibility = nullptr;
    QLabel *m_passwordError = nullptr;
    QPlainTextEdit *m_reasonField = nullptr;
    QLabel *m_reasonError = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_form = nullptr;
    QLabel *m_error = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_authorizeButton = nullptr;
};

// The consent for `action` on `operationId`: an operator who may administer gets a self-issued
// one for a discount without a dialog; everyone else answers the dialog (none when cancelled).
// The self-issued path raises OperatorFailure as `validateAuthorization` does.
QCoro::Task<std::optional<OperationAuthorization>>
showAdministratorAuthorization(QWidget *context,
                               OperatorSessionProvider &session,
                               AuthorizationAction action,
                               QString operationId,
                               bool requireReason = false);

// The consent asked through `showAdministratorAuthorization`.
class DialogAdministratorConsentPrompt : public AdministratorConsentPrompt
{
public:
    // The session must outlive the prompt.
    explicit DialogAdministratorConsentPrompt(OperatorSessionProvider &session) : m_session(session)
    {
    }

    QCoro::Task<std::optional<OperationAuthorization>>
    requestConsent(QWidget *context,
                   AuthorizationAction action,
                   QString operationId,
                   bool requireReason = false) override
    {
        return showAdministratorAuthorization(context, m_session, action, std::move(operationId),
                                              requireReason);
    }

private:
    OperatorSessionProvider &m_session;
};

} // namespace pellacorda

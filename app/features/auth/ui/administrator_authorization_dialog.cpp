/*
 * Shows a modal dialog that obtains an authorization for one operation and hands it to an awaiting
 * caller. showAdministratorAuthorization opens it and waits for finished; the authorize button
 * starts authorize, which validates the fields, asks the session and calls accept only when that
 * succeeded. A user who can administer gets no email and password fields, while others enter an
 * administrator's credentials. While a request runs, m_working blocks a second submit, rejection
 * and closing. Pointers to fields that were not built stay null, so later code tests them first.
 */
#include "features/auth/ui/administrator_authorization_dialog.h"

#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/field_error_line.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/domain/operator_failure.h"

#include <qcoro/qcorosignal.h>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

constexpr int formWidth = 440;

// The layout makes field and error children of box, so the caller only has to place box.
QWidget *labelled(const QString &text, QWidget *field, QLabel *error)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *label = new QLabel(text);
    setThemeRole(label, ThemeRole::fieldLabel);
    label->setBuddy(field);
    column->addWidget(label);
    column->addWidget(field);
    column->addWidget(error);
    return box;
}

// Shows the field's problem under it, or clears it; true when there is none.
bool check(QWidget *field, QLabel *error, const std::optional<QString> &problem)
{
    error->setText(problem.value_or(QString()));
    error->setVisible(problem.has_value());
    setFieldError(field, problem.has_value());
    return !problem;
}

} // namespace

AdministratorAuthorizationDialog::AdministratorAuthorizationDialog(OperatorSessionProvider &session,
                                                                   AuthorizationAction action,
                                                                   QString operationId,
                                                                   bool requireReason,
                                                                   QWidget *parent)
    : QDialog(parent)
    , m_session(session)
    , m_action(action)
    , m_operationId(std::move(operationId))
    , m_canAdminister(session.canAdminister())
{
    const bool cancellation = action == AuthorizationAction::cancelSale;
    setObjectName(QStringLiteral("administrator_authorization_dialog"));
    setWindowTitle(cancellation ? QStringLiteral("Autorizar Cancelamento")
                                : QStringLiteral("Autorização do Administrador"));
    setModal(true);

    m_form = new QWidget;
    m_form->setFixedWidth(formWidth);
    auto *fields = new QVBoxLayout(m_form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(12);
    auto *title = new QLabel(windowTitle());
    setTextRole(title, TextRole::titleLarge);
    fields->addWidget(title);

    // The right is read once, at construction. authorize tests the same stored value, so the
    // fields shown and the path taken later agree even if the session changes meanwhile.
    if (!m_canAdminister) {
        auto *explanation =
            new QLabel(QStringLiteral("Esta operação precisa da autorização de um administrador "
                                      "ativo."));
        explanation->setWordWrap(true);
        fields->addWidget(explanation);

        m_emailField = new QLineEdit;
        m_emailField->setObjectName(QStringLiteral("administrator_username"));
        m_emailField->setPlaceholderText(QStringLiteral("admin@empresa.com.br"));
        m_emailField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
        m_emailError = fieldErrorLine(QStringLiteral("administrator_username_error"));
        fields->addWidget(
            labelled(QStringLiteral("E-mail do Administrador"), m_emailField, m_emailError));

        m_passwordField = new QLineEdit;
        m_passwordField->setObjectName(QStringLiteral("administrator_password"));
        m_passwordField->setEchoMode(QLineEdit::Password);
        m_passwordField->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText |
                                             Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase);
        m_passwordVisibility = new QToolButton;
        m_passwordVisibility->setObjectName(QStringLiteral("administrator_password_visibility"));
        m_passwordVisibility->setAutoRaise(true);
        // Takes whether the password is hidden and offers the opposite action: a hidden password
        // gets the "visibility" icon and the tip to show it.
        const auto showVisibility = [this](bool hidden) {
            const QColor color = ApplicationTheme::current().colors.onSurface;
            m_passwordVisibility->setIcon(appIcon(
                hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), color));
            m_passwordVisibility->setToolTip(hidden ? QStringLiteral("Mostrar senha")
                                                    : QStringLiteral("Ocultar senha"));
        };
        showVisibility(true);
        connect(m_passwordVisibility, &QToolButton::clicked, this, [this, showVisibility] {
            const bool hidden = m_passwordField->echoMode() == QLineEdit::Password;
            m_passwordField->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
            showVisibility(!hidden);
        });
        auto *passwordRow = new QWidget;
        auto *passwordLayout = new QHBoxLayout(passwordRow);
        passwordLayout->setContentsMargins(0, 0, 0, 0);
        passwordLayout->addWidget(m_passwordField, 1);
        passwordLayout->addWidget(m_passwordVisibility);
        m_passwordError = fieldErrorLine(QStringLiteral("administrator_password_error"));
        fields->addWidget(labelled(QStringLiteral("Senha"), passwordRow, m_passwordError));
    }

    // A cancellation gets the reason field even when requireReason is false. Without the field no
    // reason is checked or sent.
    if (requireReason || cancellation) {
        m_reasonField = new QPlainTextEdit;
        m_reasonField->setObjectName(QStringLiteral("cancellation_reason"));
        // Tab leaves the field instead of entering a tab character, so the keyboard can reach the
        // buttons.
        m_reasonField->setTabChangesFocus(true);
        // The box is at least two lines high and at most four. With a line spacing of 20 and a
        // frame width of 1, frame is 14, so the height stays between 54 and 94.
        const int line = m_reasonField->fontMetrics().lineSpacing();
        const int frame = 2 * (m_reasonField->frameWidth() + 6);
        m_reasonField->setMinimumHeight(2 * line + frame);
        m_reasonField->setMaximumHeight(4 * line + frame);
        m_reasonError = fieldErrorLine(QStringLiteral("cancellation_reason_error"));
        fields->addWidget(
            labelled(QStringLiteral("Motivo do cancelamento"), m_reasonField, m_reasonError));
    }

    m_error = fieldErrorLine(QStringLiteral("administrator_authorization_error"));
    fields->addWidget(m_error);
    m_progress = new QProgressBar;
    // Equal bounds make the bar show endless motion, since the length of the request is not known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    m_progress->hide();
    fields->addWidget(m_progress);

    m_scroll = new QScrollArea;
    m_scroll->setWidget(m_form);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area is wider than the form by the width of the scroll bar, so a bar that appears does
    // not cover the fields. A bar 16 wide gives 456.
    m_scroll->setFixedWidth(formWidth + m_scroll->verticalScrollBar()->sizeHint().width());
    m_scroll->viewport()->setAutoFillBackground(false);
    m_form->setAutoFillBackground(false);

    m_cancelButton = new QPushButton(QStringLiteral("Cancelar"));
    m_cancelButton->setObjectName(QStringLiteral("administrator_authorization_cancel"));
    setButtonKind(m_cancelButton, ButtonKind::outlined);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_authorizeButton = new QPushButton(cancellation ? QStringLiteral("Autorizar Cancelamento")
                                                     : QStringLiteral("Autorizar"));
    m_authorizeButton->setObjectName(QStringLiteral("administrator_authorization_submit"));
    setButtonKind(m_authorizeButton, ButtonKind::filled);
    m_authorizeButton->setDefault(true);
    connect(m_authorizeButton, &QPushButton::clicked, this, [this] { runDetached(authorize()); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_authorizeButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->addWidget(m_scroll);
    layout->addLayout(buttons);
    fitToContent();
    // The keyboard starts in the first field, so the operator types straight away.
    if (m_emailField)
        m_emailField->setFocus();
    else if (m_reasonField)
        m_reasonField->setFocus();
}

void AdministratorAuthorizationDialog::fitToContent()
{
    m_form->adjustSize();
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
    const int room = screen ? screen->availableGeometry().height() - 200 : 600;
    // The form's full height is used while it fits; beyond that the area scrolls. With 1080
    // available, room is 880 and a form of 400 gets 400. With 350 available, room is 150, so the
    // floor of 200 applies and the same form gets 200.
    m_scroll->setMinimumHeight(qMin(m_form->sizeHint().height(), qMax(room, 200)));
    adjustSize();
}

void AdministratorAuthorizationDialog::reject()
{
    // Escape and the cancel button both arrive here. While a request runs the dialog stays open,
    // so its answer still has a place to go.
    if (!m_working)
        QDialog::reject();
}

void AdministratorAuthorizationDialog::closeEvent(QCloseEvent *event)
{
    if (m_working)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

bool AdministratorAuthorizationDialog::validateFields()
{
    bool valid = true;
    // Runs on return, when the error lines have been shown or hidden, so the size fits their final
    // state.
    const auto fit = qScopeGuard([this] { fitToContent(); });
    if (m_emailField) {
        // The &= evaluates its right side whatever came before, so one attempt marks every field
        // that has a problem and not just the first.
        valid &= check(m_emailField, m_emailError,
                       m_emailField->text().trimmed().isEmpty()
                           ? std::optional(QStringLiteral("Informe o e-mail do administrador."))
                           : std::nullopt);
        // The password is not trimmed: a text of spaces counts as entered here, unlike in the
        // email and reason fields.
        valid &= check(m_passwordField, m_passwordError,
                       m_passwordField->text().isEmpty()
                           ? std::optional(QStringLiteral("Informe a senha."))
                           : std::nullopt);
    }
    if (m_reasonField) {
        valid &= check(m_reasonField, m_reasonError,
                       m_reasonField->toPlainText().trimmed().isEmpty()
                           ? std::optional(QStringLiteral("Informe o motivo do cancelamento."))
                           : std::nullopt);
    }
    return valid;
}

QCoro::Task<> AdministratorAuthorizationDialog::authorize()
{
    // m_working is tested first, so a second start during a request neither validates nor submits
    // again.
    if (m_working || !validateFields())
        co_return;
    setWorking(true);
    showError(std::nullopt);
    // The dialog can be destroyed while the request is awaited. The pointer then reads null, and
    // the coroutine ends without touching a member.
    const QPointer<AdministratorAuthorizationDialog> self(this);
    const std::optional<QString> reason =
        m_reasonField ? std::optional(m_reasonField->toPlainText()) : std::nullopt;
    std::optional<QString> failure;
    try {
        if (m_canAdminister) {
            m_authorization =
                m_session.validateAuthorization(m_action, m_operationId, std::nullopt, reason);
        } else {
            const QString email = m_emailField->text();
            const QString password = m_passwordField->text();
            OperationAuthorization granted = co_await m_session.authorizeAdministrator(
                m_action, email, password, m_operationId, reason);
            // Checked before the assignment, which would otherwise write into a destroyed dialog.
            if (!self)
                co_return;
            m_authorization = std::move(granted);
        }
    } catch (const OperatorFailure &refusal) {
        // An OperatorFailure brings the text to show; other standard exceptions get a general
        // message without their details.
        failure = refusal.message();
    } catch (const std::exception &) {
        failure = QStringLiteral("Não foi possível validar a autorização. Tente novamente.");
    }
    // Needed again because a failure thrown during the wait skips the check inside the try block.
    if (!self)
        co_return;
    // The controls come back before an error is shown, so the user can correct the input and try
    // again.
    setWorking(false);
    if (failure) {
        showError(failure);
        co_return;
    }
    accept();
}

void AdministratorAuthorizationDialog::setWorking(bool working)
{
    m_working = working;
    // Controls that were not built are null and skipped. The explicit element type lets pointers
    // to different widget classes share one list.
    for (QWidget *control :
         std::initializer_list<QWidget *>{m_emailField, m_passwordField, m_passwordVisibility,
                                          m_reasonField, m_cancelButton, m_authorizeButton}) {
        if (control)
            control->setEnabled(!working);
    }
    m_progress->setVisible(working);
    fitToContent();
}

void AdministratorAuthorizationDialog::showError(const std::optional<QString> &message)
{
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
    fitToContent();
}

QCoro::Task<std::optional<OperationAuthorization>>
showAdministratorAuthorization(QWidget *context,
                               OperatorSessionProvider &session,
                               AuthorizationAction action,
                               QString operationId,
                               bool requireReason)
{
    // A discount by a user who can administer needs no input unless a reason is required, so no
    // dialog appears. Whatever validateAuthorization throws here passes to the caller.
    if (session.canAdminister() && action == AuthorizationAction::discount && !requireReason)
        co_return session.validateAuthorization(action, operationId);
    // The parent may delete the dialog during the wait; the tracked pointer then turns null and
    // the result is none.
    const QPointer<AdministratorAuthorizationDialog> dialog = new AdministratorAuthorizationDialog(
        session, action, operationId, requireReason || action == AuthorizationAction::cancelSale,
        context);
    // open returns at once, so the waiting is done by co_await and not by a nested event loop.
    dialog->open();
    // Deleted only after its answer was read: deleted on close, it would take the awaited
    // signal's delivery with it.
    QDialog *const shown = dialog.data();
    // finished is emitted for acceptance and rejection alike. The answer is read from the dialog's
    // authorization, not from the signal's result code.
    co_await qCoro(shown, &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const std::optional<OperationAuthorization> answer = dialog->authorization();
    dialog->deleteLater();
    co_return answer;
}

} // namespace pellacorda

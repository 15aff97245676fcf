#pragma once

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace pellacorda {

class BusyButton;
class ErrorBanner;
class ProviderTree;

// Creates an account at the backend from the login page and signs its owner in as an
// administrator, after wiping the data another account left on this machine.
class RegisterDialog : public QDialog
{
    Q_OBJECT
public:
    // Opens the dialog over `parent`; true after a registration, false when the user closed it.
    static QCoro::Task<bool> show(ProviderTree &providers, QWidget *parent);
    using QDialog::show;

    // `openAddress` opens a web address and says whether it could; the desktop's browser by
    // default.
    explicit RegisterDialog(ProviderTree &providers,
                            QWidget *parent = nullptr,
                            std::function<bool(const QString &)> openAddress = {});

    // The checks of the form, in field order; each failing field shows its message under it.
    bool validate();
    QCoro::Task<> handleRegister();
    void openTermsOfUse();

private:
    QLineEdit *addField(const char *key, const QString &label, const QString &hint);
    void showFieldError(QLineEdit *field, const QString &message);
    void showError(const QString &text);

    ProviderTree &m_providers;
    std::function<bool(const QString &)> m_openAddress;
    bool m_busy = false;
    ErrorBanner *m_errorBanner = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirmation = nullptr;
    QCheckBox *m_terms = nullptr;
    BusyButton *m_submit = nullptr;
    QLabel *m_nameCounter = nullptr;
};

} // namespace pellacorda

#pragma once

#include "features/auth/domain/salesperson_account.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace pellacorda {

class BusyButton;
class ErrorBanner;
class IssuerProvider;
class SyncProvider;

// The services the salesperson screens work with; either may be absent.
struct SalespersonServices
{
    SyncProvider *sync = nullptr;
    IssuerProvider *issuers = nullptr;

    // The active issuer's display name, else "Filial Atual".
    QString branchName() const;
    // The active issuer's id, else none.
    std::optional<QString> activeIssuerId() const;
};

// Starts loading the active branch's salespersons, then shows their list until it is closed.
QCoro::Task<> showSalespersonListDialog(QWidget *parent, SalespersonServices services);
// The saved salesperson, or none when the form was cancelled.
QCoro::Task<std::optional<SalespersonAccount>>
showSalespersonFormDialog(QWidget *parent,
                          SalespersonServices services,
                          std::optional<SalespersonAccount> salesperson = std::nullopt);

// The salespersons of the active branch, as the sync service holds them, with their edit and
// deactivation.
class SalespersonListDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int dialogWidth = 860;
    // The smaller of 520 and 65 % of the screen's height.
    static int dialogHeightFor(int screenHeight);

    SalespersonListDialog(SalespersonServices services, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }

private:
    void rebuild();
    void setBusy(bool busy);
    QCoro::Task<> refresh();
    QCoro::Task<> openForm(std::optional<SalespersonAccount> salesperson);
    QCoro::Task<> confirmDeactivate(SalespersonAccount salesperson);

    SalespersonServices m_services;
    bool m_busy = false;
    QToolButton *m_refresh = nullptr;
    QPushButton *m_create = nullptr;
    QProgressBar *m_progress = nullptr;
    QStackedWidget *m_content = nullptr;
    QTableWidget *m_table = nullptr;
};

// Creates a salesperson of the active branch, or edits one.
class SalespersonFormDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int dialogWidth = 560;

    SalespersonFormDialog(SalespersonServices services,
                          std::optional<SalespersonAccount> salesperson,
                          QWidget *parent = nullptr);

    bool isSaving() const { return m_saving; }
    // Refused while saving.
    void reject() override;

Q_SIGNALS:
    void saved(const SalespersonAccount &salesperson);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLineEdit *addField(QVBoxLayout *form,
                        const QString &key,
                        const QString &label,
                        const QString &hint,
                        QLabel **error);
    // The fields' own checks; false when one failed, with its message under it.
    bool validate();
    QCoro::Task<> save();
    void setSaving(bool saving);

    SalespersonServices m_services;
    std::optional<SalespersonAccount> m_salesperson;
    bool m_saving = false;
    bool m_showPassword = false;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_cpf = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_nameError = nullptr;
    QLabel *m_cpfError = nullptr;
    QLabel *m_phoneError = nullptr;
    QLabel *m_emailError = nullptr;
    QLabel *m_passwordError = nullptr;
    QToolButton *m_eye = nullptr;
    QLabel *m_error = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    BusyButton *m_save = nullptr;
};

} // namespace pellacorda

#pragma once

#include "features/customer/domain/customer.h"

#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QStringList>

#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace pellacorda {

class BusyButton;
class CustomerLookupService;
class CustomerProvider;
class NoticeBar;

// The dialog in which an administrator registers a customer or edits one: a person, a company or
// a rural producer, with contact and address. The public lookups help to fill it; an answer that
// arrives after the operator moved on (another postal code, another CNPJ, another type, the
// dialog closed) is dropped, so it never overwrites what was typed since.
class CustomerFormDialog : public QDialog
{
    Q_OBJECT
public:
    // `customer` none registers a new customer.
    CustomerFormDialog(CustomerProvider &customers,
                       CustomerLookupService &lookup,
                       std::optional<Customer> customer = std::nullopt,
                       QWidget *parent = nullptr);
    ~CustomerFormDialog() override;

    bool isSaving() const { return m_saving; }
    bool isCepLookupRunning() const { return m_cepLookupRunning; }
    bool isCompanyLookupRunning() const { return m_companyLookupRunning; }
    QStringList cityList() const { return m_cities; }

Q_SIGNALS:
    // The customer was stored; the screen shows `message` once the dialog has closed.
    void saved(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    void fillFromCustomer();
    void setType(const QString &type);
    void applyTypeToFields();
    void setSelectedState(const std::optional<QString> &code);
    std::optional<QString> selectedState() const;
    void chooseState(int index);
    void setCities(const QStringList &cities);
    void cepEdited();
    void setCepError(const std::optional<QString> &message);
    void setExempt(bool exempt);
    void updateEnabled();

    std::optional<QString> documentValue() const;
    std::optional<QString> nameProblem() const;
    std::optional<QString> documentProblem() const;
    std::optional<QString> emailProblem() const;
    std::optional<QString> ruralIeProblem() const;
    // Shows every field's message; the first field that fails, or none.
    QWidget *checkFields();
    void showProblem(QLineEdit *field, QLabel *label, const std::optional<QString> &problem);
    QLabel *errorLabelOf(const QLineEdit *field) const;
    void recheck(QLineEdit *field);
    Customer buildCustomer() const;
    void save();

    QCoro::Task<> findCep();
    QCoro::Task<> loadCities(QString uf);
    QCoro::Task<> findCompany();

    CustomerProvider &m_customers;
    CustomerLookupService &m_lookup;
    std::optional<Customer> m_customer;

    QString m_type;
    bool m_saving = false;
    bool m_cepLookupRunning = false;
    bool m_companyLookupRunning = false;
    int m_cepGeneration = 0;
    int m_cityGeneration = 0;
    QString m_asideCpf;
    QString m_asideCnpj;
    QStringList m_cities;

    QRadioButton *m_personOption = nullptr;
    QRadioButton *m_companyOption = nullptr;
    QRadioButton *m_ruralOption = nullptr;
    QCheckBox *m_activeBox = nullptr;
    QLabel *m_ruralWarning = nullptr;
    QBoxLayout *m_identityRow = nullptr; // name and document, in the order of the type
    // The rows of fields side by side, one under the other on a narrow dialog.
    QList<QBoxLayout *> m_pairedRows;
    QWidget *m_nameBox = nullptr;
    QWidget *m_documentBox = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLineEdit *m_nameField = nullptr;
    QLabel *m_nameError = nullptr;
    QLabel *m_documentLabel = nullptr;
    QLineEdit *m_documentField = nullptr;
    QLabel *m_documentError = nullptr;
    BusyButton *m_findCompanyButton = nullptr;
    QLineEdit *m_emailField = nullptr;
    QLabel *m_emailError = nullptr;
    QLineEdit *m_phoneField = nullptr;
    QWidget *m_companyRow = nullptr;
    QLineEdit *m_fantasyNameField = nullptr;
    QLineEdit *m_companyIeField = nullptr;
    QPushButton *m_exemptButton = nullptr;
    QWidget *m_ruralRow = nullptr;
    QLabel *m_ruralIeLabel = nullptr;
    QLineEdit *m_ruralIeField = nullptr;
    QLabel *m_ruralIeError = nullptr;
    QLineEdit *m_cepField = nullptr;
    QLabel *m_cepError = nullptr;
    BusyButton *m_findCepButton = nullptr;
    QLineEdit *m_numberField = nullptr;
    QCheckBox *m_automaticSearchBox = nullptr;
    QComboBox *m_stateList = nullptr;
    QLineEdit *m_cityField = nullptr;
    QToolButton *m_cityMenuButton = nullptr;
    QLineEdit *m_districtField = nullptr;
    QLineEdit *m_streetField = nullptr;
    QLineEdit *m_complementField = nullptr;
    QToolButton *m_closeButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    NoticeBar *m_notice = nullptr;
};

} // namespace pellacorda

#pragma once

#include "features/customer/domain/customer.h"

#include <qcoro/qcorotask.h>

#include <QStringList>
#include <QWidget>

#include <optional>

class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QStringListModel;
class QToolButton;

namespace pellacorda {

class CustomerProvider;
class MoneyField;

// Text made only of digits, ".", "/" and "-", with at least one digit: a CPF or CNPJ being typed
// rather than a name.
bool isDocumentInput(const QString &text);
// "Name — 123.456.789-09", or the name alone for a customer without a document.
QString customerLabel(const Customer &customer);
// The first active customer, in name order, whose document is exactly this normalised CPF (11)
// or CNPJ (14); none for any other length.
std::optional<Customer> findCustomerByDocument(CustomerProvider &customers,
                                               const QString &document);

// The checkout's "Opções da venda": the customer, the discount and surcharge, and the kitchen
// note, each only when the shop switched it on.
class CheckoutSaleOptions : public QWidget
{
    Q_OBJECT
public:
    CheckoutSaleOptions(const QStringList &extras,
                        CustomerProvider *customers,
                        double discount,
                        QWidget *parent = nullptr);

    // `inputs` while the dialog accepts input; the customer and adjustments lock in split mode
    // too, the note does not.
    void setAccepting(bool inputs, bool split);

    QString customerText() const;
    // The controls in their visual order, for the dialog's Tab order.
    QList<QWidget *> focusOrder() const;
    const std::optional<Customer> &selectedCustomer() const { return m_selectedCustomer; }
    double discount() const;
    double surcharge() const;
    const QString &notes() const { return m_notes; }

signals:
    // The discount or the surcharge was edited.
    void adjustmentsEdited();

private:
    void onCustomerInputChanged(const QString &text);
    QCoro::Task<> lookUpDocument(int generation, QString document);
    void selectCustomer(const Customer &customer);
    QCoro::Task<> searchCustomers();
    void refreshCustomer();
    void editNotes();

    CustomerProvider *m_customers;
    QToolButton *m_header;
    QWidget *m_body;
    QToolButton *m_customerSearch = nullptr;
    QLineEdit *m_customer = nullptr;
    QLabel *m_customerMatch = nullptr;
    QCompleter *m_suggestions = nullptr;
    QStringListModel *m_suggestionRows = nullptr;
    QList<Customer> m_suggested;
    MoneyField *m_discount = nullptr;
    MoneyField *m_surcharge = nullptr;
    QPushButton *m_notesButton = nullptr;
    std::optional<Customer> m_selectedCustomer;
    // Raised by every edit and selection: a lookup by document applies its answer only when
    // nothing moved it since the lookup started.
    int m_customerLookupGeneration = 0;
    QString m_notes;
};

} // namespace pellacorda

#pragma once

#include "core/utils/clock.h"
#include "features/auth/domain/user.h"
#include "features/issuer/domain/issuer.h"
#include "features/pdv/domain/checkout_app.h"
#include "features/pdv/domain/cloud_connection.h"
#include "features/pdv/domain/sale_invoicing.h"
#include "features/pdv/domain/sale_payment.h"
#include "features/settings/domain/payment_settings.h"

#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QList>
#include <QMap>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pellacorda {

class AdministratorConsentPrompt;
class BusyButton;
class CheckoutAppRepository;
class CheckoutAppSelector;
class CheckoutInstallments;
class CheckoutNfceSection;
class CheckoutSaleOptions;
class CloudConnectingGate;
class CustomerProvider;
class IssuerProvider;
class MoneyField;
class OperatorSessionProvider;
class PdvProvider;
class ProviderTree;
class Sale;
struct CheckoutInput;

// What the checkout works with. Only the sale controller and the operator session are required.
struct CheckoutServices
{
    PdvProvider &pdv;
    OperatorSessionProvider &operatorSession;
    AdministratorConsentPrompt &consent; // asked for a discount the operator may not grant
    // This computer's payment options as they stand when the dialog opens; none where no settings
    // are kept (the default options then).
    std::optional<PaymentSettings> settings{};
    CustomerProvider *customers = nullptr; // offers the sale's customer
    CheckoutAppRepository *apps = nullptr; // the delivery apps of app orders
    // The cloud session: while it connects nothing is confirmed.
    const CloudConnectingGate *sync = nullptr;
    // The account signed in, kept on the sale as its user.
    std::function<std::optional<User>()> signedInUser{};
    // The cloud session (none without the sync): whether the sale may have an NFC-e, and with
    // which session it is emitted.
    std::function<std::optional<CloudConnection>()> cloudSession{};
    // The branch the terminal sells for, which keeps the next NFC-e number known here.
    IssuerProvider *issuers = nullptr;
    // Opens the NFC-e settings; true when they were closed with their close button. Without it
    // the checkout offers no way there.
    std::function<QCoro::Task<std::optional<bool>>(QWidget *parent)> openNfceSettings{};
    Clock clock = systemClock();

    // The shared objects of the running program, but for the cloud session and the way into the
    // NFC-e settings.
    static CheckoutServices fromTree(ProviderTree &tree);
};

// Pays the open cart in one method or split over several and stores the sale. Keyboard first: F2
// to F5 pick cash, Pix, debit and credit card, F10 switches split payment, F12 and Enter confirm,
// Escape closes while idle.
class CheckoutDialog : public QDialog
{
    Q_OBJECT
public:
    // True when a sale was stored, false when closed without one.
    static QCoro::Task<bool> show(CheckoutServices services, QWidget *parent);
    using QDialog::show;

    explicit CheckoutDialog(CheckoutServices services, QWidget *parent = nullptr);

    void selectMethod(PaymentMethod method);
    void toggleSplit();
    void addPayment();
    void removePayment(qsizetype index);
    // Guarded: a second trigger while one confirmation runs, or while the controller is busy, is
    // ignored.
    QCoro::Task<> handleConfirm();

    PaymentMethod selectedMethod() const { return m_selectedMethod; }
    const QList<CheckoutApp> &apps() const { return m_apps; }
    const std::optional<CheckoutApp> &selectedApp() const { return m_selectedApp; }
    bool isSplit() const { return m_isSplit; }
    const QList<SalePayment> &payments() const { return m_payments; }
    bool isSubmitting() const { return m_isSubmitting; }
    // The cart total less the discount plus the surcharge, never below 0, rounded to cents.
    double netTotal() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs the checks and the sale; true when the sale was stored and the dialog may close.
    QCoro::Task<bool> confirmSale();
    void postAfterSaleNotices(QWidget *area, const Sale &sale) const;
    QCoro::Task<> loadApps();
    bool isConnecting() const;
    // Nothing keeps a confirmation from starting; the cloud session is checked inside it.
    bool mayStartConfirmation() const;
    bool isIdle() const;
    double received() const;
    double totalPaid() const;
    double change() const;
    // What is still due in cents; never below zero.
    qint64 remainingCents() const;
    void refillAmount();
    void setError(std::optional<QString> text);
    void redraw();
    void rebuildPaymentRows();
    // Tab follows the controls from top to bottom, rebuilt payment rows included.
    void updateTabOrder();
    SalePayment paymentOf(PaymentMethod method, double value) const;
    // The sale's customer from the customer field, into `input`; false with the error line set
    // when the typed document is refused.
    bool resolveCustomer(CheckoutInput &input);
    std::optional<Issuer> activeIssuer() const;
    // The NFC-e rules for the sale as it stands.
    NfceEligibility nfceEligibility() const;
    // The NFC-e settings over the checkout; a close with their button redraws it.
    QCoro::Task<> openNfceSettings();
    // The NFC-e choice and the cloud session, into `input`.
    void addNfceChoice(CheckoutInput &input) const;

    CheckoutServices m_with;
    PaymentSettings m_settings;
    PaymentMethod m_selectedMethod;
    bool m_isSplit = false;
    QList<SalePayment> m_payments;
    double m_discountValue = 0;
    double m_surchargeValue = 0;
    bool m_isSubmitting = false;
    QList<CheckoutApp> m_apps;
    std::optional<CheckoutApp> m_selectedApp;
    std::optional<QString> m_error;

    QToolButton *m_close;
    QLabel *m_total;
    QLabel *m_adjustments;
    QMap<PaymentMethod, QPushButton *> m_cards;
    CheckoutAppSelector *m_appSelector;
    CheckoutInstallments *m_installments;
    CheckoutSaleOptions *m_options = nullptr; // none when the shop offers no options
    CheckoutNfceSection *m_nfce;
    QLabel *m_amountLabel;
    MoneyField *m_amount;
    QLabel *m_change;
    QPushButton *m_split;
    QWidget *m_splitSection;
    QVBoxLayout *m_paymentRows;
    QLabel *m_remaining;
    QPushButton *m_addPayment;
    QLabel *m_errorLine;
    BusyButton *m_confirm;
};

} // namespace pellacorda

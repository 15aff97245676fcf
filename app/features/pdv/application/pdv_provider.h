#pragma once

#include "core/utils/change_notifier.h"
#include "core/utils/clock.h"
#include "features/auth/domain/operation_authorization.h"
#include "features/auth/domain/operator_identity.h"
#include "features/pdv/domain/cart_item.h"
#include "features/pdv/domain/nfce_record.h"
#include "features/pdv/domain/sale.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace pellacorda {

class IssuerRepository;
class OperatorSessionProvider;
class ProductionOrderService;
class ReceiptOutputInfo;
class ReceiptPrinter;
class SaleInvoicing;
class SaleRepository;

// What the point of sale works with, all living as long as it does. The receipt printer and its
// output facts are normally one object.
struct PdvCollaborators
{
    OperatorSessionProvider &operatorSession;
    IssuerRepository &issuers;
    ProductionOrderService &productionOrders;
    ReceiptPrinter &receiptPrinter;
    ReceiptOutputInfo &receiptOutput;
    SaleRepository &sales;
    // Issues the NFC-e of the sales that ask for one; without it none can be asked for.
    SaleInvoicing *nfce = nullptr;
};

// What the checkout confirmation hands over besides the cart.
struct CheckoutInput
{
    std::optional<QString> appId{}; // the delivery app of an app order
    std::optional<QString> appName{};
    bool appPaid = false; // the order was paid inside the app
    std::optional<QString> branchOwnerId{};
    std::optional<QString> customerDocument{}; // CPF or CNPJ as typed
    double discount = 0;                       // reais
    double surcharge = 0;                      // reais
    std::optional<QString> customerId{};
    std::optional<QString> customerName{};
    std::optional<QString> customerPhone{};
    // The signed-in account, kept on the sale as its user. The operator is always the operator
    // session's acting operator, never this.
    QString userId{};
    QString origin = SaleOrigin::store;
    QList<SalePayment> payments{};  // with their own ids, not bound to a sale yet
    std::optional<QString> notes{}; // for the kitchen ticket
    // An NFC-e is issued through the backend before the sale is stored, with the cloud session's
    // token and base URL.
    bool emitNfce = false;
    std::optional<QString> accessToken{};
    std::optional<QString> baseUrl{};
};

// The point of sale's one state holder: the open cart with its discount and the administrator
// consent that covers it, its totals, and the checkout that turns it into a stored sale. Once the
// sale is committed nothing fails the checkout or keeps the cart: the after-sale steps (screens
// refreshed, receipt, kitchen ticket) each report in a text of their own.
class PdvProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    inline static const QString discountRangeText =
        QStringLiteral("O desconto deve estar entre zero e o subtotal do pedido.");

    // Run after each stored sale; its failure only becomes `cashSyncWarning`.
    using SaleCompletedHook = std::function<QCoro::Task<>()>;

    explicit PdvProvider(PdvCollaborators collaborators,
                         Clock clock = systemClock(),
                         QObject *parent = nullptr);

    void setOnSaleCompleted(SaleCompletedHook hook) { m_onSaleCompleted = std::move(hook); }

    QList<CartItem> items() const { return m_items; }
    bool isEmpty() const { return m_items.isEmpty(); }
    // The lines' totals summed, rounded to cents.
    double totalAmount() const;
    // The total less the cart discount, rounded to cents.
    double cartNetTotal() const;
    // The lines' quantities summed, not rounded.
    double totalItemCount() const;
    double cartDiscount() const { return m_cartDiscount; }
    const std::optional<OperationAuthorization> &discountAuthorization() const
    {
        return m_discountAuthorization;
    }
    // Set for the whole checkout, from its first check to its last after-sale step.
    bool isCheckoutInProgress() const { return m_checkoutInProgress; }
    // Set from the moment the checked sale is built until the after-sale steps end.
    bool isProcessing() const { return m_processing; }
    const std::optional<Sale> &lastSale() const { return m_lastSale; }
    const std::optional<QString> &cashSyncWarning() const { return m_cashSyncWarning; }
    const std::optional<QString> &receiptError() const { return m_receiptError; }
    const std::optional<QString> &receiptNotice() const { return m_receiptNotice; }
    const std::optional<QString> &productionOrderWarning() const
    {
        return m_productionOrderWarning;
    }
    const std::optional<QString> &productionOrderNotice() const { return m_productionOrderNotice; }
    // The last sale's NFC-e, with its file paths once its DANFE was fetched.
    const std::optional<NfceRecord> &lastNfceRecord() const { return m_lastNfceRecord; }
    const std::optional<QString> &nfceEmissionNotice() const { return m_nfceEmissionNotice; }
    // Also set, for a warning that stays, when an authorised NFC-e could not be stored with its
    // sale and must be cancelled at the backend.
    const std::optional<QString> &nfceEmissionWarning() const { return m_nfceEmissionWarning; }

    // Cart edits; each raises StateError "Aguarde a venda em processamento." while a checkout
    // runs. One line per product: adding it again adds one unit.
    void addItem(const Product &product);
    void removeItem(const QString &productId);
    // Zero or below removes the line; an unknown product changes nothing.
    void updateQuantity(const QString &productId, double quantity);
    // The typed unit price, rounded to cents; zero or below changes nothing.
    void updateUnitPrice(const QString &productId, double price);
    // Lines, discount and its consent all go.
    void clearCart();

    // The compact JSON text that binds a discount consent to this exact cart:
    // {"discountCents":500,"items":[["p1",2.0,10.0]]}, one [product id, quantity, unit price] per
    // line in cart order. Any change of a line, its place or the discount changes it.
    QString discountTarget(double discount) const;
    // Stores the discount rounded to cents. OperatorFailure "Desconto exige autorização do
    // administrador." when an operator who may not administer has no consent for exactly this
    // cart and discount; ArgumentError "O desconto deve estar entre zero e o subtotal do pedido.".
    void setCartDiscount(double discount);
    // Validates the consent (`authorization`, else the stored one) for this cart and discount,
    // keeps it and sets the discount; an administrator consents himself. A zero discount drops
    // the consent.
    void applyCartDiscount(double discount,
                           std::optional<OperationAuthorization> authorization = std::nullopt);

    // Checks the cart and the input, has the NFC-e authorised when one is asked for, stores the
    // sale with its NFC-e record in one transaction and runs the after-sale steps. Until the save
    // succeeds a failure reaches the caller with nothing written and the cart as it was; after it,
    // the stored sale is returned whatever happens. An emission is never sent twice.
    QCoro::Task<Sale> checkout(CheckoutInput input);
    // Prints the sale's receipt again; true when it went out (printed or saved as a PDF).
    QCoro::Task<bool> retryReceipt(Sale sale);

private:
    // What the checks of a checkout settle, in reais.
    struct CheckedSale
    {
        double total = 0;
        double paid = 0;
        double change = 0;
        OperatorIdentity actor;
        std::optional<OperationAuthorization> authorization;
    };

    void requireEditableCart() const;
    void clampCartDiscount();
    qsizetype indexOf(const QString &productId) const;
    CheckedSale checkSale(const CheckoutInput &input);
    Sale buildSale(const CheckoutInput &input, const CheckedSale &checked) const;
    // The sale as the backend holds it and its authorised NFC-e.
    QCoro::Task<std::pair<Sale, NfceRecord>> emitNfce(const CheckoutInput &input, Sale sale);
    // Stores the sale, with its NFC-e record in the same transaction.
    void saveSale(const Sale &sale, const std::optional<NfceRecord> &record);
    QCoro::Task<> runAfterSaleSteps(Sale sale,
                                    std::optional<OperationAuthorization> consent,
                                    CheckoutInput input,
                                    std::optional<NfceRecord> record);
    QCoro::Task<> printReceipt(const Sale &sale);
    QCoro::Task<> openDanfe(const CheckoutInput &input, NfceRecord record);
    QCoro::Task<> sendProductionOrder(const QString &saleId);
    void endCheckout();

    PdvCollaborators m_with;
    Clock m_clock;
    SaleCompletedHook m_onSaleCompleted;

    QList<CartItem> m_items;
    double m_cartDiscount = 0;
    std::optional<OperationAuthorization> m_discountAuthorization;
    bool m_checkoutInProgress = false;
    bool m_processing = false;
    std::optional<Sale> m_lastSale;
    std::optional<QString> m_cashSyncWarning;
    std::optional<QString> m_receiptError;
    std::optional<QString> m_receiptNotice;
    std::optional<QString> m_productionOrderWarning;
    std::optional<QString> m_productionOrderNotice;
    std::optional<NfceRecord> m_lastNfceRecord;
    std::optional<QString> m_nfceEmissionNotice;
    std::optional<QString> m_nfceEmissionWarning;
};

} // namespace pellacorda

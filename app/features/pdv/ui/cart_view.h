#pragma once

#include "features/pdv/ui/cart_line_delegate.h"
#include "features/pdv/ui/checkout_dialog.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace pellacorda {

class BusyButton;
class CartLineModel;
class CloudConnectingGate;
class LocaleProvider;

struct CartServices
{
    // What the checkout needs, taken afresh each time it opens (the payment options may change);
    // the cart is its sale controller.
    std::function<CheckoutServices()> checkout;
    const CloudConnectingGate *sync = nullptr; // holds the checkout while it connects
    const LocaleProvider *locale = nullptr;    // the success notice's language
    CartPhotoLookup photos{};
};

// The cart panel of the sale screen: the open cart's lines with their steppers and prices, the
// subtotal, the discount, the total and the checkout button. It keeps no cart of its own: it
// redraws whenever the point of sale or the sync changes.
class CartView : public QWidget
{
    Q_OBJECT
public:
    explicit CartView(CartServices services, QWidget *parent = nullptr);

    // The button and F9: holds off while the sync connects, else opens the checkout when the
    // panel can act and the cart has lines.
    void openCheckout();
    // On screen, no dialog of the panel open and no checkout running.
    bool canAct() const;

    // The dialogs, as the line controls and buttons open them.
    QCoro::Task<> confirmRemoveItem(QString productId);
    QCoro::Task<> confirmClearCart();
    QCoro::Task<> applyDiscount();
    QCoro::Task<> showPriceDialog(QString productId);
    QCoro::Task<> showQuantityDialog(QString productId);

Q_SIGNALS:
    // The checkout dialog has closed, with or without a sale.
    void checkoutClosed();

private:
    bool checkoutRuns() const;
    bool isConnecting() const;
    std::optional<CartItem> itemOf(const QString &productId) const;
    void redraw();
    void onControl(CartControl control, int row);
    QCoro::Task<> runCheckout();

    CartServices m_with;
    PdvProvider &m_pdv;
    std::shared_ptr<int> m_dialogsOpen = std::make_shared<int>(0);

    QLabel *m_title;
    QPushButton *m_clear;
    QStackedWidget *m_body;
    QListView *m_list;
    CartLineModel *m_model;
    CartLineDelegate *m_delegate;
    QLabel *m_subtotal;
    QPushButton *m_applyDiscount;
    QLabel *m_discount;
    QLabel *m_netTotal;
    BusyButton *m_checkout;
};

// "Pedido (2.500 itens)": the count with three decimals when any line is fractional.
QString cartTitle(const QList<CartItem> &items, double count);

} // namespace pellacorda

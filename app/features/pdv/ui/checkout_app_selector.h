#pragma once

#include "features/pdv/domain/checkout_app.h"

#include <QList>
#include <QWidget>

#include <optional>

class QMenu;
class QPushButton;

namespace pellacorda {

// "Aplicativo do pedido:" and a button that opens the list of delivery apps, each with its mark;
// choosing one announces it. It keeps no choice of its own: the checkout sets what it shows.
class CheckoutAppSelector : public QWidget
{
    Q_OBJECT
public:
    explicit CheckoutAppSelector(QWidget *parent = nullptr);

    // The built-in apps in their own order, whatever their sort order, then the others as given.
    static QList<CheckoutApp> ordered(const QList<CheckoutApp> &apps);
    // iFood when offered, else the first app, else none.
    static std::optional<CheckoutApp> preferred(const QList<CheckoutApp> &apps);

    // `selectable` false disables the button (and so the choice); so does an empty list.
    void setState(const QList<CheckoutApp> &apps,
                  const std::optional<CheckoutApp> &selected,
                  bool selectable);
    QPushButton *button() const { return m_button; }

signals:
    void appChosen(const CheckoutApp &app);

private:
    void openMenu();
    void showButton(bool menuOpen);

    QList<CheckoutApp> m_apps;
    std::optional<CheckoutApp> m_selected;
    bool m_selectable = false;
    QPushButton *m_button;
    QMenu *m_menu;
};

} // namespace pellacorda

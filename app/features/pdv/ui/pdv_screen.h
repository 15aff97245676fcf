#pragma once

#include "features/pdv/ui/cart_view.h"
#include "features/settings/domain/pdv_mode.h"

#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;

class QStackedLayout;
class QTabWidget;

namespace pellacorda {

class PdvSettingsProvider;

// The catalog panel the sale screen shows beside its cart, with what the screen asks of it. Its
// product choice goes to the cart through the callback it was built with.
struct PdvCatalogPane
{
    QWidget *view = nullptr; // the screen takes it over
    std::function<void(PdvMode mode)> present{};
    // Where the next scanned code goes.
    std::function<void()> focusSearch{};
    // Hands typing that no control of the screen took to the search field; false when it is no
    // text.
    std::function<bool(QKeyEvent *event)> takeTyping{};
};

// The tab titles of the narrow layout in `language` (none known: "Catálogo" and "Pedido").
QString pdvCatalogTabTitle(const std::optional<QString> &language);
QString pdvCartTabTitle(const std::optional<QString> &language);

// The sale tab: the catalog and the cart panel side by side (3 : 2) from 960 pixels of its own
// width, two tabs below that. F9 anywhere inside opens the checkout; the catalog follows the PDV
// mode as it changes.
class PdvScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int sideBySideWidth = 960;

    PdvScreen(PdvCatalogPane catalog,
              CartServices cart,
              PdvSettingsProvider *settings,
              QWidget *parent = nullptr);

    CartView &cart() { return *m_cart; }
    bool isSideBySide() const { return m_sideBySide; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void layOut(bool sideBySide);
    void followMode();
    void focusSearch();

    PdvCatalogPane m_catalog;
    PdvSettingsProvider *m_settings;
    std::optional<PdvMode> m_mode;
    CartView *m_cart;
    QStackedLayout *m_pages;
    QWidget *m_desktop;
    QTabWidget *m_tabs;
    bool m_sideBySide = false;
};

} // namespace pellacorda

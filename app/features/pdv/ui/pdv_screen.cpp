/*
 * Hosts the catalog and the cart and moves the same two widgets between a side-by-side row and a
 * pair of tabs as the width changes. Both layouts are built once and kept in a stack; only the
 * panels change parent, so their state survives the switch. The screen also directs the keyboard:
 * showing it or closing the checkout returns to the search, and keys no child accepted are offered
 * to the catalog. The catalog's callbacks are optional and are tested before use.
 */
#include "features/pdv/ui/pdv_screen.h"

#include "core/localization/locale_provider.h"
#include "features/settings/application/pdv_settings_provider.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QShortcut>
#include <QStackedLayout>
#include <QTabWidget>

namespace pellacorda {

QString pdvCatalogTabTitle(const std::optional<QString> &language)
{
    if (!language || *language == QLatin1String("pt") || *language == QLatin1String("es"))
        return QStringLiteral("Catálogo");
    if (*language == QLatin1String("zh"))
        return QStringLiteral("目录");
    return QStringLiteral("Catalog");
}

// With no known language the title is "Pedido", which differs from the "Carrinho" of an explicit
// "pt". Other languages, such as "en", fall through to "Cart".
QString pdvCartTabTitle(const std::optional<QString> &language)
{
    if (!language)
        return QStringLiteral("Pedido");
    if (*language == QLatin1String("pt"))
        return QStringLiteral("Carrinho");
    if (*language == QLatin1String("es"))
        return QStringLiteral("Carrito");
    if (*language == QLatin1String("zh"))
        return QStringLiteral("购物车");
    return QStringLiteral("Cart");
}

PdvScreen::PdvScreen(PdvCatalogPane catalog,
                     CartServices cart,
                     PdvSettingsProvider *settings,
                     QWidget *parent)
    : QWidget(parent)
    , m_catalog(std::move(catalog))
    , m_settings(settings)
    , m_pages(new QStackedLayout(this))
    , m_desktop(new QWidget(this))
    , m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("pdv_screen"));
    setFocusPolicy(Qt::StrongFocus);
    // Read before the services are moved into the cart view below; afterwards the moved-from
    // argument should not be used.
    const std::optional<QString> language =
        cart.locale ? std::optional(cart.locale->languageCode()) : std::nullopt;
    m_cart = new CartView(std::move(cart), this);
    m_catalog.view->setParent(this);

    m_desktop->setObjectName(QStringLiteral("pdv_desktop_layout"));
    auto *row = new QHBoxLayout(m_desktop);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_tabs->setObjectName(QStringLiteral("pdv_tabs"));
    m_tabs->setDocumentMode(true);
    // The tab pages start as empty containers with their own layouts, and layOut() puts the panels
    // into them.
    m_tabs->addTab(new QWidget(m_tabs), pdvCatalogTabTitle(language));
    m_tabs->addTab(new QWidget(m_tabs), pdvCartTabTitle(language));
    for (int tab = 0; tab < 2; ++tab) {
        auto *page = new QVBoxLayout(m_tabs->widget(tab));
        page->setContentsMargins(0, 0, 0, 0);
    }
    m_pages->addWidget(m_desktop);
    m_pages->addWidget(m_tabs);
    // Gives both panels a place before the first resize and agrees with the initial narrow state,
    // so resizeEvent() only has to act when the width crosses the limit.
    layOut(false);

    // Held down, F9 repeats; a dialog of the panel above it makes the panel refuse.
    auto *checkout = new QShortcut(QKeySequence(Qt::Key_F9), this);
    checkout->setContext(Qt::WidgetWithChildrenShortcut);
    connect(checkout, &QShortcut::activated, m_cart, &CartView::openCheckout);
    connect(m_cart, &CartView::checkoutClosed, this, &PdvScreen::focusSearch);

    if (m_settings)
        connect(m_settings, &PdvSettingsProvider::changed, this, &PdvScreen::followMode);
    // No mode is recorded yet, so this first call presents one even when there are no settings.
    followMode();
}

void PdvScreen::layOut(bool sideBySide)
{
    m_sideBySide = sideBySide;
    if (sideBySide) {
        // The cast relies on the constructor having given this widget a horizontal layout. Adding
        // a panel to a layout takes it out of its previous one. The stretch factors 3 and 2 aim at
        // 600 and 400 pixels for a width of 1000.
        auto *row = static_cast<QHBoxLayout *>(m_desktop->layout());
        row->addWidget(m_catalog.view, 3);
        row->addWidget(m_cart, 2);
        m_pages->setCurrentWidget(m_desktop);
    } else {
        m_tabs->widget(0)->layout()->addWidget(m_catalog.view);
        m_tabs->widget(1)->layout()->addWidget(m_cart);
        m_pages->setCurrentWidget(m_tabs);
    }
    // Qt hides a widget when its parent changes, so both panels are shown explicitly after the
    // move.
    m_catalog.view->show();
    m_cart->show();
}

void PdvScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A width of 960 is already side by side and 959 gives tabs. The comparison that follows
    // avoids moving the panels on every resize step.
    const bool sideBySide = event->size().width() >= sideBySideWidth;
    if (sideBySide != m_sideBySide)
        layOut(sideBySide);
}

void PdvScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The screen takes the focus first, so keys reach it even if the catalog offers no search; in
    // the reverse order it would take the focus away from the search field.
    setFocus();
    focusSearch();
}

// Keys arrive here when the focused child did not accept them. Those the catalog declines go to
// the base class.
void PdvScreen::keyPressEvent(QKeyEvent *event)
{
    // A code scanned while a button of the cart has the keyboard still reaches the lookup.
    if (!m_catalog.takeTyping || !m_catalog.takeTyping(event))
        QWidget::keyPressEvent(event);
}

void PdvScreen::followMode()
{
    const PdvMode mode = m_settings ? m_settings->mode() : PdvMode::touch;
    // The settings may signal a change that leaves the mode as it was; the catalog is then not
    // presented again.
    if (m_mode == mode)
        return;
    m_mode = mode;
    if (m_catalog.present)
        m_catalog.present(mode);
}

void PdvScreen::focusSearch()
{
    if (m_catalog.focusSearch)
        m_catalog.focusSearch();
}

} // namespace pellacorda

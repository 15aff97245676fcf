/*
 * Puts the sale screen in a real window and drives it with mouse and key events, so a test works
 * through the same widgets as a cashier. A test stores its products, may replace the consent
 * prompt or the sync provider, and then calls build(), which creates and shows the screen. After
 * that the helpers find widgets by object name, act on them and mostly let the event loop run
 * before they return. The helpers that look into the window find nothing useful before build().
 */
#pragma once

// The sale screen as the program builds it, over one database file: the real catalog, the real
// point of sale and its stores, an open cash session, the PDV settings and the administrator
// consent, on a window of its own.
#include "core/localization/locale_provider.h"
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "features/auth/ui/administrator_authorization_dialog.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/catalog/infrastructure/preferences_product_favorites_store.h"
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"
#include "features/pdv/ui/cart_line_delegate.h"
#include "features/pdv/ui/pdv_screen.h"
#include "features/settings/application/pdv_settings_provider.h"
#include "features/settings/infrastructure/local_pdv_settings_store.h"
#include "features/sync/application/sync_provider.h"
#include "main/modules/pdv_tab.h"
#include "support/await_task.h"
#include "support/dialog_outcome.h"
#include "support/pdv_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace pellacorda::fixtures {

class PdvScreenFixture : public PdvFixture
{
public:
    // The theme is applied before a widget exists, so the screen is built with it. The cash
    // session is opened here too, so build() starts with an open till.
    PdvScreenFixture()
    {
        ApplicationTheme::apply(AppTheme::lightTheme());
        openCash();
    }

    // A product of the catalog with its barcode, price and 50 in stock; `change` adjusts it.
    Product storeProduct(const char *id,
                         const char *name,
                         const char *barcode,
                         double price,
                         const std::function<void(ProductFields &)> &change = {})
    {
        ProductFields fields = sampleProductFields();
        fields.id = QString::fromUtf8(id);
        fields.name = QString::fromUtf8(name);
        fields.barcode = QString::fromUtf8(barcode);
        // Drops the sample's code, which each product stored here would otherwise share.
        fields.code.clear();
        fields.price = price;
        fields.stock = 50;
        // Runs after the defaults are set, so it can override any of them, the stock of 50
        // included.
        if (change)
            change(fields);
        const Product product(fields);
        catalogRepository.saveProduct(product);
        return product;
    }

    // Meant to be called once per test: a second call would leave the first screen in the window,
    // where find() could still return its widgets.
    void build(int width = 1366, int height = 768)
    {
        screen = buildPdvScreen(
            {.catalog = catalog,
             .favorites = favorites,
             .settings = &settings,
             .cart = {.checkout = [this]() -> CheckoutServices {
                          // `prompt` is read when this callback runs, so a test's own prompt has
                          // to be in place by then.
                          return {.pdv = pdv,
                                  .operatorSession = operatorSession.session,
                                  .consent = *prompt,
                                  .signedInUser = [] { return std::optional(signedIn()); }};
                      },
                      .sync = sync,
                      .locale = &locale}});
        // The window owns the screen from here on. It has no layout, so both are resized by hand,
        // and a later resize of the window alone would not reach the screen.
        screen->setParent(&window);
        window.resize(width, height);
        screen->resize(width, height);
        window.show();
        window.activateWindow();
        // Key events and focus depend on an active window, so the test waits for it before going
        // on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        settle();
    }

    static User signedIn()
    {
        return User{.userId = QStringLiteral("conta-7"),
                    .userName = QStringLiteral("Ana"),
                    .role = QStringLiteral("admin"),
                    .userEmail = QStringLiteral("ana@example.com")};
    }

    void settle()
    {
        // Several short rounds, at least 20 ms in all, let a timer or queued call started in one
        // round be handled in a later one.
        for (int i = 0; i < 4; ++i)
            QTest::qWait(5);
        // The qualified name picks the free function; a plain settle() would call this method
        // again without end.
        fixtures::settle();
    }

    // A missing widget is recorded as a failure and null is returned, without stopping the test.
    // text() and search() use the result at once, so they need the widget to be there.
    template <typename T = QWidget> T *find(const QString &name)
    {
        auto *widget = window.findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QString text(const QString &name) { return find<QLabel>(name)->text(); }
    // Unlike find(), this records no failure, so a test can also check that a dialog is absent.
    QDialog *dialog(const QString &name) { return window.findChild<QDialog *>(name); }
    // `in` narrows the search, for example to a dialog whose button shares its name with one on
    // the screen. A missing button fails the test but ends only this method, not the caller.
    void press(const QString &button, QWidget *in = nullptr)
    {
        QWidget *area = in ? in : static_cast<QWidget *>(&window);
        auto *widget = area->findChild<QAbstractButton *>(button);
        ASSERT_NE(widget, nullptr) << button.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton);
        settle();
    }
    QLineEdit &search() { return *find<QLineEdit>(QStringLiteral("catalog_search_field")); }
    // Types the code into the search field and sends Enter, as a barcode reader does.
    void scan(const QString &code)
    {
        // There is no settle() after the keys, so a caller that expects later work from the scan
        // has to wait for it.
        QTest::keyClicks(&search(), code);
        QTest::keyClick(&search(), Qt::Key_Return);
    }
    void key(Qt::Key key)
    {
        // Keys go where the focus is, as from a keyboard; with no focused widget they go to the
        // screen.
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : screen, key);
        settle();
    }

    QListView *lines() { return find<QListView>(QStringLiteral("cart_items_list")); }
    // The row of the cart list whose controls include `key`, or -1.
    int rowWithKey(const QString &key)
    {
        QAbstractItemModel *model = lines()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            // A row carries a list of keys, one for each of its controls, so a match on any of
            // them identifies the line.
            if (model->index(row, 0).data(CartLineModel::keyRole).toStringList().contains(key))
                return row;
        }
        return -1;
    }
    // Clicks the control of a cart line, found by its key.
    void clickLine(CartControl control, const QString &productId)
    {
        // The controls are painted by the delegate and are not widgets, so the click is aimed at a
        // point: the row's rectangle in the viewport, then the control's rectangle inside it, then
        // its centre.
        const int row = rowWithKey(cartControlKey(control, productId));
        ASSERT_GE(row, 0) << productId.toStdString();
        const QRect cell = lines()->visualRect(lines()->model()->index(row, 0));
        QTest::mouseClick(lines()->viewport(), Qt::LeftButton, {},
                          CartLineDelegate::controlRect(control, cell).center());
        settle();
    }

    SqliteCatalogRepository catalogRepository{service(), [this] { return now; }};
    CatalogProvider catalog{operatorSession.session, catalogRepository};
    PreferencesProductFavoritesStore favorites{operatorSession.preferences};
    LocalPdvSettingsStore settingsStore{operatorSession.preferences};
    // The one store is passed for two parameters of the provider.
    PdvSettingsProvider settings{settingsStore, settingsStore, operatorSession.session};
    DialogAdministratorConsentPrompt consent{operatorSession.session};
    AdministratorConsentPrompt *prompt = &consent; // the checkout's and the discount's
    LocaleProvider locale{operatorSession.preferences, QLocale(QStringLiteral("pt_BR"))};
    // Declared after the providers and so destroyed before them: the screen, as its child, goes
    // while the objects it refers to still exist.
    QWidget window;
    // Its value is handed over in build(), so a test has to set it before that call.
    SyncProvider *sync = nullptr; // none: the counter works without the cloud
    PdvScreen *screen = nullptr;
};

} // namespace pellacorda::fixtures

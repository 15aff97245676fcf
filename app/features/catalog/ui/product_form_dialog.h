#pragma once

#include "features/catalog/domain/catalog_account_identity.h"
#include "features/catalog/domain/product.h"
#include "features/catalog/ui/product_tax_section.h"

#include <QDialog>
#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace pellacorda {

class LocaleProvider;

class CatalogProvider;
class ProductPhotoStore;

// Everything the product form reaches besides the catalog state.
struct ProductFormContext
{
    ProductTaxIssuerLoader loadTaxIssuer{};
    ProductPhotoStore *photos = nullptr; // none: no photo control
    CatalogAccountIdentity identity{};
    const LocaleProvider *locale = nullptr; // the language failures are told in; none: as raised
};

// Creates a product (no product given) or edits one: commercial data on "Básico", stock,
// category, flags, photo and tax data on "Avançado". Only the tab on screen is checked; the
// catalog state checks again and stores. A field left as it was shown saves the stored value.
class ProductFormDialog : public QDialog
{
    Q_OBJECT
public:
    ProductFormDialog(CatalogProvider &catalog,
                      std::optional<Product> product,
                      ProductFormContext context,
                      QWidget *parent = nullptr);

    // "11" and ten random digits, then the EAN-13 check digit.
    static QString generateInternalBarcode();
    static QString ean13CheckDigit(const QString &twelveDigits);

    void showTab(int tab);
    bool isSaving() const { return m_saving; }
    // Runs the primary button's save.
    void save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildBasicTab();
    QWidget *buildAdvancedTab();
    void setUnit(ProductUnit unit);
    void refreshButtons();
    void setWholesaleEnabled(bool enabled);
    bool validateVisibleTab();
    std::optional<QString> fieldProblem(const QLineEdit *field) const;
    void recheckWhileShown(QLineEdit *field);
    void showFieldError(QLineEdit *field, const std::optional<QString> &message);
    QCoro::Task<> runSave();
    double preservedMoney(const QLineEdit *field, const QString &initialText, double stored) const;
    bool unitAsStored() const;
    double stockQuantity() const;
    double wholesalePriceToSave() const;
    double wholesaleMinimumToSave() const;
    void showAddCategoryDialog();
    QCoro::Task<> loadCategories();

    CatalogProvider &m_catalog;
    std::optional<Product> m_product;
    ProductFormContext m_context;
    int m_tab = 0;
    bool m_saving = false;
    bool m_wholesaleEnabled = false;
    ProductUnit m_unit = ProductUnit::un;
    QStringList m_categories;
    QString m_selectedCategory;
    QString m_initialPriceText;
    QString m_initialCostPriceText;
    QString m_initialStockText;
    QString m_initialWholesalePriceText;
    QString m_initialWholesaleMinimumText;

    QPushButton *m_basicTabButton;
    QPushButton *m_advancedTabButton;
    QLabel *m_tabHint;
    QLabel *m_errorBanner;
    QStackedWidget *m_tabs;
    QPushButton *m_close;
    QPushButton *m_cancel;
    QPushButton *m_primary;

    QLineEdit *m_code;
    QLineEdit *m_name;
    QLineEdit *m_barcode;
    QLineEdit *m_costPrice;
    QLineEdit *m_price;
    QPushButton *m_wholesaleToggle;
    QWidget *m_wholesaleBox;
    QLineEdit *m_wholesalePrice;
    QLineEdit *m_wholesaleMinQuantity;

    QCheckBox *m_active;
    QComboBox *m_unitList;
    QLineEdit *m_stock;
    QComboBox *m_categoryList;
    QPushButton *m_newCategory;
    QCheckBox *m_printProductionOrder;
    ProductTaxSection *m_tax;
};

} // namespace pellacorda

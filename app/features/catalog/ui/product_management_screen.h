#pragma once

#include "features/catalog/ui/product_form_dialog.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace pellacorda {

class CatalogProvider;
class LocaleProvider;
class ProductManagementProvider;
class ManagementProductModel;

// The products tab: the local catalog filtered by state, text, category, CFOP and NCM, with the
// product form for new and existing products and the category settings. The screen owns its
// list state; every write goes through the catalog state, which checks the permission.
class ProductManagementScreen : public QWidget
{
    Q_OBJECT
public:
    // `locale` gives the texts' language; none reads the Portuguese ones.
    ProductManagementScreen(CatalogProvider &catalog,
                            ProductFormContext formContext,
                            const LocaleProvider *locale = nullptr,
                            QWidget *parent = nullptr);
    ~ProductManagementScreen() override;

    ProductManagementProvider &provider() { return *m_provider; }
    ManagementProductModel &model() { return *m_model; }

    // Opens the product form, for a new product when none is given; the list reloads when it
    // closes.
    ProductFormDialog *openProductForm(const std::optional<Product> &product = std::nullopt);
    void openCategories();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString text(const char *key, const QHash<QString, QString> &values = {}) const;
    void refresh();
    void reloadList();

    CatalogProvider &m_catalog;
    ProductFormContext m_formContext;
    const LocaleProvider *m_locale;
    ProductManagementProvider *m_provider;
    ManagementProductModel *m_model;

    QBoxLayout *m_header;
    QPushButton *m_activeChip;
    QPushButton *m_inactiveChip;
    QLabel *m_count;
    QLineEdit *m_search;
    QComboBox *m_category;
    QStringList m_shownCategories; // the choices of m_category but Todas
    QLineEdit *m_cfop;
    QLineEdit *m_ncm;
    QLabel *m_error;
    QLabel *m_integrity;
    QStackedWidget *m_body;
    QTableView *m_table;
    QLabel *m_empty;
};

} // namespace pellacorda

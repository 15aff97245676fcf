#pragma once

#include "features/catalog/domain/product.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace pellacorda {

// What the product form needs of the active issuer: its tax regime (CRT), the issuer service's
// error text, and whether it is a Brazilian company.
struct ProductTaxIssuer
{
    std::optional<int> crt{};
    std::optional<QString> error{};
    bool isBrazil = true;
};

// Loads the active issuer; an empty function means there is no issuer service.
using ProductTaxIssuerLoader = std::function<QCoro::Task<ProductTaxIssuer>()>;

// The fiscal inputs of the product form: NCM, CFOP, the ICMS code of the issuer's regime with its
// base, reduction, rate and Simples credit, and the IBS/CBS data. Editable only once the issuer
// has loaded with a supported CRT; a product whose inputs were not changed keeps its stored tax
// data untouched.
class ProductTaxSection : public QWidget
{
    Q_OBJECT
public:
    explicit ProductTaxSection(const std::optional<Product> &product, QWidget *parent = nullptr);

    // Reads the issuer once; later changes of the issuer do not apply while the form is open.
    QCoro::Task<> loadIssuer(ProductTaxIssuerLoader loader);
    bool isLoadingIssuer() const { return m_loadingIssuer; }
    std::optional<int> crt() const { return m_crt; }
    void setSaving(bool saving);
    bool canEditTax() const;

    // Every input in order, joined by U+001F; compared with the state the form opened with.
    QString taxState() const;
    bool taxChanged() const { return taxState() != m_initialTaxState; }
    // Whether the changed tax data may be saved: an issuer without error and a supported CRT.
    bool issuerAllowsTaxChanges() const;
    // The first message of an enabled percentage that is not a finite number.
    std::optional<QString> checkInputs() const;
    // The product with the inputs copied onto it, or untouched when nothing changed. Raises
    // FormatError for a percentage that is not a number.
    Product applyTax(const Product &product) const;

    void changeIcmsCode(const QString &code);

private:
    void refreshControls();
    void fillIcmsCodes();

    std::optional<Product> m_product;
    bool m_loadingIssuer = true;
    std::optional<QString> m_issuerError;
    std::optional<int> m_crt;
    bool m_saving = false;
    // Codes as chosen; a stored code outside the lists stays until another is picked.
    QString m_icmsCst;
    std::optional<QString> m_icmsOrigin;
    std::optional<QString> m_icmsModBc;
    std::optional<QString> m_ibscbsCst;
    QString m_initialTaxState;

    QLineEdit *m_ncm;
    QLineEdit *m_cfop;
    QProgressBar *m_progress;
    QLabel *m_status;
    QLabel *m_codeWarning;
    QComboBox *m_origin;
    QLabel *m_icmsLabel;
    QComboBox *m_icmsCode;
    QComboBox *m_modBc;
    QLineEdit *m_base;
    QLineEdit *m_reduction;
    QLineEdit *m_icmsRate;
    QLineEdit *m_credit;
    QComboBox *m_ibscbs;
    QLineEdit *m_classification;
    QLineEdit *m_cbsRate;
    QLineEdit *m_ibsRate;
    QPushButton *m_transition;
};

} // namespace pellacorda

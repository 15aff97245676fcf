#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace pellacorda {

class Product;

// One row of a fiscal option table.
struct TaxCodeOption
{
    QString code; // the value stored in the product field
    QString description;
    bool nfceHint = false; // the code suits NFC-e

    // "102 - Tributada pelo Simples Nacional sem permissão de crédito • NFC-e"
    QString displayText() const;
};

// Which ICMS fields of the product an ICMS code uses.
struct IcmsFieldPolicy
{
    bool usesOwnIcms = false;       // base modality, base percentage, reduction and rate
    bool usesSimplesCredit = false; // the Simples Nacional credit rate
    bool usesReduction = false;     // a base reduction is required

    friend bool operator==(const IcmsFieldPolicy &, const IcmsFieldPolicy &) = default;
};

// Field key and message pairs in the order the checks first wrote each key.
using TaxFieldMessages = QList<std::pair<QString, QString>>;

// The fiscal rules of a product under the issuer's tax regime (CRT: 1 Simples Nacional, 2 Simples
// Nacional above the sub-limit, 3 Regime Normal, 4 MEI).
class ProductTaxRules
{
public:
    ProductTaxRules() = delete;

    static const QList<TaxCodeOption> &csosnOptions();
    static const QList<TaxCodeOption> &cstOptions();
    static const QList<TaxCodeOption> &originOptions();
    static const QList<TaxCodeOption> &baseModalityOptions();
    static const QList<TaxCodeOption> &ibscbsCstOptions();

    static bool isSupportedCrt(int crt);
    // CSOSN for CRT 1, the MEI subset of it for CRT 4, CST for CRT 2 and 3, none otherwise.
    static const QList<TaxCodeOption> &icmsCodes(int crt);
    // "CSOSN" for CRT 1 and 4, "CST" otherwise.
    static QString icmsCodeFamily(int crt);
    static IcmsFieldPolicy fieldsFor(int crt, const QString &icmsCode);

    // Every fiscal fault of the product, keyed by field ("icms_cst", "ncm", ...); empty when the
    // product may be saved. Never raises.
    static TaxFieldMessages validate(const Product &product, int crt);
    // Raises FormatError with the first message of validate.
    static void validateOrThrow(const Product &product, int crt);

    // The code of an old value stored as code, " - " and description ("102 - Tributada…" gives
    // "102"); any other text comes back trimmed.
    static QString normalizeIcmsCode(const QString &text);
};

} // namespace pellacorda

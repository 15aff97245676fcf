#pragma once

#include "core/domain/errors.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

// What a registry knows of a company, to fill the issuer form. Texts are never null.
struct PublicCompanyData
{
    QString legalName{};
    QString tradeName{};
    QString street{};
    QString number{};
    QString complement{};
    QString district{};
    QString postalCode{};
    QString city{};
    QString uf{};
    std::optional<QString> cityLocationId{};
    std::optional<QString> stateLocationId{};
    std::optional<QString> mainCnae{};
    QString phone{};
    QString email{};

    friend bool operator==(const PublicCompanyData &, const PublicCompanyData &) = default;
};

// A lookup the user should hear about; the message says what to do next and reads as it is.
class CompanyLookupFailure : public PellacordaError
{
public:
    using PellacordaError::PellacordaError;
};

// Company data by CNPJ. Fails with CompanyLookupFailure only.
class CompanyLookup
{
public:
    virtual ~CompanyLookup() = default;

    virtual QCoro::Task<PublicCompanyData> lookup(QString cnpj) = 0;
};

namespace CompanyLookupTexts {
inline const QString invalidCnpj = QStringLiteral("Informe um CNPJ válido para consultar.");
inline const QString invalidData =
    QStringLiteral("A consulta retornou dados inválidos. Preencha manualmente.");
inline const QString rateLimited =
    QStringLiteral("Limite de consultas atingido. Aguarde e tente novamente.");
} // namespace CompanyLookupTexts

} // namespace pellacorda

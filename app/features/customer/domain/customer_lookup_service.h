#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace pellacorda {

// The address of a postal code; empty texts where the service gave nothing.
struct CustomerAddress
{
    QString state;
    QString city;
    QString district;
    QString street;
};

// A company's registry data, each text trimmed and empty where the registry gave nothing.
struct CustomerCompany
{
    QString name;
    QString fantasyName;
    QString email;
    QString phone;
    QString cep;
    QString state;
    QString city;
    QString district;
    QString street;
    QString number;
};

// The public lookups that help fill the customer form. Each call has a time limit over the whole
// exchange; a service that answers with another status than 200 is a StateError "Consulta
// indisponível.", and a time-out or network failure is raised as it came. A value that is not a
// well-formed postal code, state code or CNPJ is an ArgumentError and nothing is asked.
class CustomerLookupService
{
public:
    virtual ~CustomerLookupService() = default;

    // The address of an 8-digit postal code, or none when the service does not know it.
    virtual QCoro::Task<std::optional<CustomerAddress>> address(QString cep) = 0;
    // The municipality names of a state, in character-code order.
    virtual QCoro::Task<QStringList> cities(QString uf) = 0;
    // The registry data of a 14-character CNPJ; StateError "CNPJ não encontrado." when no registry
    // knows it.
    virtual QCoro::Task<CustomerCompany> company(QString cnpj) = 0;
};

} // namespace pellacorda

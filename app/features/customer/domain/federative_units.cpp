/*
 * Holds the fixed table of Brazilian states and answers whether a text is one of their codes.
 */
#include "features/customer/domain/federative_units.h"

#include <algorithm>

namespace pellacorda {

const QList<FederativeUnit> &federativeUnits()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid and callers need no copy. The rows go by name and not by code, which is why AP (Amapá)
    // stands before AM (Amazonas); a list filled from here shows them in this order.
    static const QList<FederativeUnit> units{
        {QStringLiteral("AC"), QStringLiteral("Acre")},
        {QStringLiteral("AL"), QStringLiteral("Alagoas")},
        {QStringLiteral("AP"), QStringLiteral("Amapá")},
        {QStringLiteral("AM"), QStringLiteral("Amazonas")},
        {QStringLiteral("BA"), QStringLiteral("Bahia")},
        {QStringLiteral("CE"), QStringLiteral("Ceará")},
        {QStringLiteral("DF"), QStringLiteral("Distrito Federal")},
        {QStringLiteral("ES"), QStringLiteral("Espírito Santo")},
        {QStringLiteral("GO"), QStringLiteral("Goiás")},
        {QStringLiteral("MA"), QStringLiteral("Maranhão")},
        {QStringLiteral("MT"), QStringLiteral("Mato Grosso")},
        {QStringLiteral("MS"), QStringLiteral("Mato Grosso do Sul")},
        {QStringLiteral("MG"), QStringLiteral("Minas Gerais")},
        {QStringLiteral("PA"), QStringLiteral("Pará")},
        {QStringLiteral("PB"), QStringLiteral("Paraíba")},
        {QStringLiteral("PR"), QStringLiteral("Paraná")},
        {QStringLiteral("PE"), QStringLiteral("Pernambuco")},
        {QStringLiteral("PI"), QStringLiteral("Piauí")},
        {QStringLiteral("RJ"), QStringLiteral("Rio de Janeiro")},
        {QStringLiteral("RN"), QStringLiteral("Rio Grande do Norte")},
        {QStringLiteral("RS"), QStringLiteral("Rio Grande do Sul")},
        {QStringLiteral("RO"), QStringLiteral("Rondônia")},
        {QStringLiteral("RR"), QStringLiteral("Roraima")},
        {QStringLiteral("SC"), QStringLiteral("Santa Catarina")},
        {QStringLiteral("SP"), QStringLiteral("São Paulo")},
        {QStringLiteral("SE"), QStringLiteral("Sergipe")},
        {QStringLiteral("TO"), QStringLiteral("Tocantins")},
    };
    return units;
}

// Compares the code exactly: "SP" is accepted, while "sp", " SP" and an empty text are not. That
// makes it a fit test for stored or received text before it is used as a state code.
bool isFederativeUnitCode(const QString &code)
{
    const QList<FederativeUnit> &units = federativeUnits();
    return std::any_of(units.cbegin(), units.cend(),
                       [&](const FederativeUnit &unit) { return unit.code == code; });
}

} // namespace pellacorda

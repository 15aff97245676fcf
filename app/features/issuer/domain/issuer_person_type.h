#pragma once

#include <QString>

namespace pellacorda {

// An individual with a CPF, or a company with a CNPJ; rows store the member's name.
enum class IssuerPersonType { pf, pj };

inline QString issuerPersonTypeName(IssuerPersonType type)
{
    return type == IssuerPersonType::pf ? QStringLiteral("pf") : QStringLiteral("pj");
}

} // namespace pellacorda

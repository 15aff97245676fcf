/*
 * Builds the NFC-e failure, handing the message to the base error and keeping the code, detail and
 * rejection for callers that ask.
 */
#include "features/pdv/domain/nfce_error.h"

namespace pellacorda {

NfceException::NfceException(NfceErrorCode code,
                             QString message,
                             std::optional<QString> detail,
                             std::optional<Rejection> rejection)
    : PellacordaError(std::move(message))
    , m_code(code)
    , m_detail(std::move(detail))
    , m_rejection(std::move(rejection))
{
}

std::optional<QString> NfceException::sefazCode() const
{
    // Code and description come from one optional, so they are present or absent together.
    return m_rejection ? std::optional(m_rejection->code) : std::nullopt;
}

std::optional<QString> NfceException::sefazDescription() const
{
    return m_rejection ? std::optional(m_rejection->description) : std::nullopt;
}

} // namespace pellacorda

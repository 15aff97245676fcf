#pragma once

#include "core/domain/errors.h"

#include <QString>

#include <optional>

namespace pellacorda {

// The kind of an NFC-e failure; never stored.
enum class NfceErrorCode {
    validation,          // a local check or a field error of the backend refused the request
    network,             // no connection to the backend, or the exchange failed
    timeout,             // the backend did not answer within the time limit
    sessionExpired,      // the backend answered 401
    sefazRejected,       // the tax authority rejected the document
    partnerError,        // the backend's fiscal partner reported an error
    cancelWindowExpired, // the 30-minute cancellation window is over
    unknown,             // anything else, an unexpected answer included
};

// The failure of every NFC-e operation. Reads as its message alone; `detail` is technical and
// never shown.
class NfceException : public PellacordaError
{
public:
    struct Rejection
    {
        QString code;
        QString description;
    };

    NfceException(NfceErrorCode code,
                  QString message,
                  std::optional<QString> detail = std::nullopt,
                  std::optional<Rejection> rejection = std::nullopt);

    NfceErrorCode code() const { return m_code; }
    // Only with `sefazRejected`.
    std::optional<QString> sefazCode() const;
    std::optional<QString> sefazDescription() const;
    const std::optional<QString> &detail() const { return m_detail; }

private:
    NfceErrorCode m_code;
    std::optional<QString> m_detail;
    std::optional<Rejection> m_rejection;
};

} // namespace pellacorda

#pragma once

#include "core/domain/errors.h"
#include "features/auth/domain/session_protector.h"

#include <optional>

namespace pellacorda::fixtures {

// Stands in for the system's data protection: a reversible scramble behind a marker, so a test
// sees that bytes were protected, and a failure that can be switched on.
class FakeSessionProtector : public SessionProtector
{
public:
    static constexpr char marker[] = "FAKE-PROTECTED:";

    QCoro::Task<QByteArray> protect(QByteArray plain) override
    {
        ++protectCalls;
        lastPlain = plain;
        if (failure)
            throw StateError(*failure);
        co_return QByteArray(marker) + scrambled(plain);
    }

    QCoro::Task<QByteArray> unprotect(QByteArray protectedBytes) override
    {
        if (failure)
            throw StateError(*failure);
        if (!protectedBytes.startsWith(marker))
            throw StateError(QStringLiteral("Não foi possível proteger ou recuperar a sessão."));
        co_return scrambled(protectedBytes.mid(qsizetype(sizeof(marker) - 1)));
    }

    // What "protect" makes of `plain`, to write files as the store would.
    static QByteArray protectedForm(const QByteArray &plain)
    {
        return QByteArray(marker) + scrambled(plain);
    }

    std::optional<QString> failure;
    int protectCalls = 0;
    QByteArray lastPlain;

private:
    static QByteArray scrambled(QByteArray bytes)
    {
        for (char &byte : bytes)
            byte = char(byte ^ 0x5A);
        return bytes;
    }
};

} // namespace pellacorda::fixtures

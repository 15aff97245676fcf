/*
 * Sends bytes to the host over a platform channel and returns the bytes it answers. protect and
 * unprotect differ only in the method name they hand to call, which builds the argument, awaits
 * the reply and checks it.
 */
#include "features/auth/infrastructure/windows_session_protector.h"

#include <sodium.h>

#include <optional>

namespace pellacorda {
namespace {

using Bytes = std::vector<std::uint8_t>;

void wipe(Bytes &bytes)
{
    sodium_memzero(bytes.data(), bytes.size());
}

} // namespace

WindowsSessionProtector::WindowsSessionProtector(engine::BinaryMessenger &messenger)
    : m_messenger(messenger)
{
}

QCoro::Task<QByteArray> WindowsSessionProtector::protect(QByteArray plain)
{
    return call("protect", std::move(plain));
}

QCoro::Task<QByteArray> WindowsSessionProtector::unprotect(QByteArray blob)
{
    return call("unprotect", std::move(blob));
}

QCoro::Task<QByteArray> WindowsSessionProtector::call(const char *method, QByteArray bytes)
{
    Bytes arguments(bytes.begin(), bytes.end());
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    engine::EncodableValue argument(std::move(arguments));
    std::optional<engine::EncodableValue> value =
        co_await invokePlatformMethod(m_messenger, channelName, method, std::move(argument));
    // No value, a value of another type and an empty list all end in the same error.
    const Bytes *answer = value ? value->getIf<Bytes>() : nullptr;
    if (!answer || answer->empty())
        throw StateError(QStringLiteral("Proteção da sessão indisponível."));
    QByteArray result(reinterpret_cast<const char *>(answer->data()), qsizetype(answer->size()));
    // The reply is zeroed only after the result holds its own copy.
    wipe(const_cast<Bytes &>(*answer));
    co_return result;
}

} // namespace pellacorda

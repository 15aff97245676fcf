/*
 * Answers requests to protect or unprotect a block of bytes by checking its type and size and
 * handing it to the `DataProtection` it owns. The whole exchange happens inside `handle`, which
 * sends one reply on each path and then wipes the output buffer and the reply's copy. The handler
 * captures `this`, so the destructor removes it before the members go.
 */
#include "host/secure_session_channel.h"

#include "engine/method_channel.h"

#include <vector>

namespace pellacorda::host {
namespace {

const char *const invalidSessionCode = "invalid_session";
const char *const invalidSessionMessage = "Dados de sessão inválidos.";
const char *const unavailableCode = "secure_session_unavailable";
const char *const unavailableMessage = "Não foi possível proteger ou recuperar a sessão.";

} // namespace

SecureSessionChannel::SecureSessionChannel(engine::BinaryMessenger &messenger,
                                           std::unique_ptr<DataProtection> protection)
    : m_messenger(messenger), m_protection(std::move(protection))
{
    engine::MethodChannel(m_messenger, name)
        .setMethodCallHandler([this](const engine::MethodCall &call, engine::MethodResult result) {
            handle(call, result);
        });
}

SecureSessionChannel::~SecureSessionChannel()
{
    engine::MethodChannel(m_messenger, name).setMethodCallHandler(nullptr);
}

void SecureSessionChannel::handle(const engine::MethodCall &call,
                                  const engine::MethodResult &result)
{
    const bool protecting = call.method == "protect";
    if (!protecting && call.method != "unprotect") {
        result.notImplemented();
        return;
    }
    const auto *input = call.arguments.getIf<std::vector<std::uint8_t>>();
    if (!input) {
        result.error(invalidSessionCode, invalidSessionMessage);
        return;
    }
    // Unprotecting takes a blob, which is larger than what went in: 65536 bytes may be protected,
    // 69632 unprotected.
    const std::size_t limit = protecting ? maxInputSize : maxInputSize + maxBlobOverhead;
    // An empty or oversized block gets the "unavailable" error, while arguments that are not bytes
    // get "invalid_session".
    if (input->empty() || input->size() > limit) {
        result.error(unavailableCode, unavailableMessage);
        return;
    }
    std::optional<SecureBuffer> output =
        protecting ? m_protection->protect(*input) : m_protection->unprotect(*input);
    if (!output) {
        result.error(unavailableCode, unavailableMessage);
        return;
    }
    // The reply value holds a copy of the secret; it is wiped as soon as the reply is encoded.
    engine::EncodableValue reply(
        std::vector<std::uint8_t>(output->data(), output->data() + output->size()));
    output->wipe();
    result.success(reply);
    // `reply` itself is not const, so writing through the cast is allowed. The wipe must follow
    // `success`, which still reads these bytes.
    auto &copy = const_cast<std::vector<std::uint8_t> &>(reply.get<std::vector<std::uint8_t>>());
    wipeBytes(copy.data(), copy.size());
}

} // namespace pellacorda::host

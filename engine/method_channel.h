#pragma once

#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"
#include "engine/method_call.h"
#include "engine/method_error.h"
#include "engine/method_result.h"

#include <functional>
#include <string>

namespace pellacorda::engine {

// What the caller of a method learns; each handler may be left empty when it does not matter.
struct MethodReplyHandlers
{
    std::function<void(const EncodableValue &result)> onSuccess;
    std::function<void(const MethodError &error)> onError;
    std::function<void()> onNotImplemented;
};

using MethodCallHandler = std::function<void(const MethodCall &call, MethodResult result)>;

// Error codes the channel itself answers with when bytes on the wire are not what the standard
// method codec defines.
inline constexpr const char *invalidMethodCallCode = "invalid_method_call";
inline constexpr const char *invalidReplyCode = "invalid_reply";

// Named method calls over a binary messenger, encoded with the standard method codec. The
// messenger must outlive the channel; the channel itself may go once its handler is installed.
class MethodChannel
{
public:
    MethodChannel(BinaryMessenger &messenger, std::string name);

    const std::string &name() const { return m_name; }

    // Sends the call; exactly one of the handlers runs when a reply arrives. A reply that is not
    // an envelope reaches `onError` with the code `invalidReplyCode`. Throws std::invalid_argument
    // for arguments the codec cannot carry.
    void invokeMethod(std::string method,
                      EncodableValue arguments = {},
                      MethodReplyHandlers handlers = {});

    // Installs the receiver of this channel's calls (an empty handler removes it). A message that
    // is not a method call is answered with an error of the code `invalidMethodCallCode`.
    void setMethodCallHandler(MethodCallHandler handler);

private:
    BinaryMessenger &m_messenger;
    std::string m_name;
};

} // namespace pellacorda::engine

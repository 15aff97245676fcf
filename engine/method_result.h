#pragma once

#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"

#include <memory>
#include <optional>
#include <string>

namespace pellacorda::engine {

// The pending answer to one received method call. It may be kept and answered later; copies
// share the one call, whose first answer is sent while any later one is ignored. Answer on the
// thread that received the call. A call that is never answered gets no reply at all.
class MethodResult
{
public:
    explicit MethodResult(BinaryReply reply);

    void success(const EncodableValue &result = {}) const;
    void error(const std::string &code,
               const std::optional<std::string> &message = std::nullopt,
               const EncodableValue &details = {}) const;
    void notImplemented() const;

private:
    bool answered() const { return !*m_reply; }
    void answer(const ByteBuffer &reply) const;

    std::shared_ptr<BinaryReply> m_reply; // emptied by the first answer
};

} // namespace pellacorda::engine

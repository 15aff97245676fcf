#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pellacorda::engine {

using ByteBuffer = std::vector<std::uint8_t>;
// The answer to one message; an empty buffer means the receiver does not implement it.
using BinaryReply = std::function<void(const ByteBuffer &reply)>;
using BinaryMessageHandler = std::function<void(const ByteBuffer &message, BinaryReply reply)>;

// Carries byte messages between the application and the host by channel name.
class BinaryMessenger
{
public:
    virtual ~BinaryMessenger() = default;

    virtual void send(const std::string &channel, const ByteBuffer &message, BinaryReply reply) = 0;
    // Installs (or with an empty handler removes) the receiver of one channel.
    virtual void setMessageHandler(const std::string &channel, BinaryMessageHandler handler) = 0;
};

} // namespace pellacorda::engine

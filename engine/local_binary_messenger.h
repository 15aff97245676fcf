#pragma once

#include "engine/binary_messenger.h"

#include <map>

namespace pellacorda::engine {

// The messenger of one process: the application and the host share it. A message is delivered on
// a later turn of the event loop, as an engine delivers platform messages; a channel without a
// receiver answers with an empty reply (not implemented).
class LocalBinaryMessenger : public BinaryMessenger
{
public:
    void send(const std::string &channel, const ByteBuffer &message, BinaryReply reply) override;
    void setMessageHandler(const std::string &channel, BinaryMessageHandler handler) override;

private:
    void deliver(const std::string &channel, const ByteBuffer &message, const BinaryReply &reply);

    std::map<std::string, BinaryMessageHandler> m_handlers;
};

} // namespace pellacorda::engine

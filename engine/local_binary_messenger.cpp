/*
 * Queues each message on the application object and looks up the receiver only when the queued
 * call runs, so a handler installed or removed after send still decides who answers. The handler
 * map has no lock, so it belongs to the application object's thread.
 */
#include "engine/local_binary_messenger.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace pellacorda::engine {

void LocalBinaryMessenger::send(const std::string &channel,
                                const ByteBuffer &message,
                                BinaryReply reply)
{
    // The channel and message are copied because the caller's references may be gone by delivery;
    // the messenger itself must outlive its queued calls.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, channel, message, reply = std::move(reply)] { deliver(channel, message, reply); },
        Qt::QueuedConnection);
}

void LocalBinaryMessenger::setMessageHandler(const std::string &channel,
                                             BinaryMessageHandler handler)
{
    if (handler)
        m_handlers[channel] = std::move(handler);
    else
        m_handlers.erase(channel);
}

void LocalBinaryMessenger::deliver(const std::string &channel,
                                   const ByteBuffer &message,
                                   const BinaryReply &reply)
{
    const auto found = m_handlers.find(channel);
    if (found == m_handlers.end()) {
        // Calling an empty std::function would throw.
        if (reply)
            reply({});
        return;
    }
    // A receiver that never answers still gets a callable reply.
    found->second(message, reply ? reply : BinaryReply([](const ByteBuffer &) {}));
}

} // namespace pellacorda::engine

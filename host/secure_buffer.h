#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace pellacorda::host {

// Overwrites memory with zeros in a way the compiler may not drop as a dead store.
inline void wipeBytes(void *data, std::size_t size)
{
    volatile auto *bytes = static_cast<volatile std::uint8_t *>(data);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

// Secret bytes whose memory is overwritten with zeros before it is released.
class SecureBuffer
{
public:
    SecureBuffer() = default;
    explicit SecureBuffer(std::size_t size) : m_bytes(size) {}
    explicit SecureBuffer(std::span<const std::uint8_t> bytes) : m_bytes(bytes.begin(), bytes.end())
    {
    }
    SecureBuffer(SecureBuffer &&other) noexcept : m_bytes(std::exchange(other.m_bytes, {})) {}
    SecureBuffer &operator=(SecureBuffer &&other) noexcept
    {
        if (this != &other) {
            wipe();
            m_bytes = std::exchange(other.m_bytes, {});
        }
        return *this;
    }
    SecureBuffer(const SecureBuffer &) = delete;
    SecureBuffer &operator=(const SecureBuffer &) = delete;
    ~SecureBuffer() { wipe(); }

    std::uint8_t *data() { return m_bytes.data(); }
    const std::uint8_t *data() const { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }
    std::span<const std::uint8_t> bytes() const { return m_bytes; }

    void wipe() { wipeBytes(m_bytes.data(), m_bytes.size()); }

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace pellacorda::host

/*
 * Seals and opens blobs with a symmetric key kept in a file private to the user. Both directions
 * fetch the key through loadKey, which checks the folder and reads the file afresh on each call;
 * only sealing may create a missing key. Both also rely on the same layout of version byte, nonce
 * and sealed bytes with tag. Failures come back as an empty optional without a reason.
 */
#include "host/platform/linux/key_file_data_protection.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace pellacorda::host {
namespace {

constexpr std::size_t keySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t nonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t tagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// With a 24-byte nonce the header is 25 bytes, and the 16-byte tag makes 41 the smallest valid
// blob.
constexpr std::size_t headerSize = 1 + nonceSize;
// Bound to every blob as associated data, so a blob made for another purpose never opens here.
constexpr std::string_view description = protectedDataDescription;

// Only the user may reach what is inside.
bool isPrivateToUser(const struct stat &status)
{
    // Any group or other permission bit disqualifies: 0640 leaves 040 under the mask, 0600 leaves
    // 0.
    return status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

bool ensurePrivateFolder(const std::string &folder)
{
    // An existing folder is fine here, since the check below decides whether it is usable. Only
    // the last path level is created, so the parent must exist.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status
    {
    };
    // lstat does not follow links, so a symbolic link to a folder is refused.
    return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           isPrivateToUser(status);
}

bool writeAll(int descriptor, const std::uint8_t *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(descriptor, data, size);
        // A signal interrupted the write before any byte went out, so the same range is tried
        // again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::optional<SecureBuffer> readKey(const std::string &path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    SecureBuffer key(keySize);
    struct stat status
    {
    };
    // The checks look at the opened descriptor, not the path, so they describe the very file the
    // key is read from.
    const bool usable = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                        isPrivateToUser(status) && status.st_size == off_t(keySize) &&
                        read(descriptor, key.data(), keySize) == ssize_t(keySize);
    close(descriptor);
    if (!usable)
        return std::nullopt;
    return key;
}

// Writes a new key under a temporary name and links it into place, which fails when another
// process got there first; readers therefore never see a half-written key.
bool createKey(const std::string &path)
{
    // mkostemp replaces the X characters in place. The temporary file sits beside the final one
    // because a hard link cannot cross file systems.
    std::string temporary = path + ".XXXXXX";
    const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return false;
    SecureBuffer key(keySize);
    randombytes_buf(key.data(), key.size());
    // Flushed to disk before it gets its final name.
    const bool written = fchmod(descriptor, 0600) == 0 &&
                         writeAll(descriptor, key.data(), key.size()) && fsync(descriptor) == 0;
    close(descriptor);
    // EEXIST counts as success: another process has put its key in place, and this one is dropped.
    const bool linked = written && (link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST);
    unlink(temporary.c_str());
    return linked;
}

} // namespace

KeyFileDataProtection::KeyFileDataProtection(std::string keyFolder)
    : m_keyFolder(std::move(keyFolder)), m_sodiumReady(sodium_init() >= 0)
{
}

std::string KeyFileDataProtection::keyFilePath() const
{
    return m_keyFolder + "/secure_session.key";
}

std::optional<SecureBuffer> KeyFileDataProtection::loadKey(bool createWhenMissing) const
{
    if (!m_sodiumReady || !ensurePrivateFolder(m_keyFolder))
        return std::nullopt;
    const std::string path = keyFilePath();
    struct stat status
    {
    };
    // Only a missing file leads to creation; any other lstat error ends here.
    if (lstat(path.c_str(), &status) != 0 &&
        (errno != ENOENT || !createWhenMissing || !createKey(path)))
        return std::nullopt;
    // Read back from disk even after creation, so processes racing to create the key all use the
    // one that won.
    return readKey(path);
}

std::optional<SecureBuffer> KeyFileDataProtection::protect(std::span<const std::uint8_t> plain)
{
    std::optional<SecureBuffer> key = loadKey(true);
    if (!key)
        return std::nullopt;
    // Ten plain bytes give 25 + 10 + 16 = 51.
    SecureBuffer blob(headerSize + plain.size() + tagSize);
    blob.data()[0] = blobVersion;
    randombytes_buf(blob.data() + 1, nonceSize);
    unsigned long long sealedSize = 0;
    if (crypto_aead_xchacha20poly1305_ietf_encrypt(
            blob.data() + headerSize, &sealedSize, plain.data(), plain.size(),
            reinterpret_cast<const unsigned char *>(description.data()), description.size(),
            nullptr, blob.data() + 1, key->data()) != 0)
        return std::nullopt;
    return blob;
}

std::optional<SecureBuffer> KeyFileDataProtection::unprotect(std::span<const std::uint8_t> blob)
{
    // The length check also keeps the subtraction below from wrapping around.
    if (blob.size() < headerSize + tagSize || blob[0] != blobVersion)
        return std::nullopt;
    // A newly made key could not open an existing blob, so none is created.
    std::optional<SecureBuffer> key = loadKey(false);
    if (!key)
        return std::nullopt;
    SecureBuffer plain(blob.size() - headerSize - tagSize);
    unsigned long long plainSize = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            plain.data(), &plainSize, nullptr, blob.data() + headerSize, blob.size() - headerSize,
            reinterpret_cast<const unsigned char *>(description.data()), description.size(),
            blob.data() + 1, key->data()) != 0)
        return std::nullopt;
    return plain;
}

} // namespace pellacorda::host

#pragma once

#include "host/data_protection.h"

#include <string>

namespace pellacorda::host {

// Data protection of the current user where the system offers none: a random key of the user's
// own in `keyFolder` (folder 0700, key file 0600, both owned by the user), and XChaCha20-Poly1305
// authenticated encryption. A blob is a version byte, a random nonce and the sealed bytes with
// their tag; a blob sealed with another key, or altered in any byte, does not open.
class KeyFileDataProtection : public DataProtection
{
public:
    static constexpr std::uint8_t blobVersion = 1;

    explicit KeyFileDataProtection(std::string keyFolder);

    std::optional<SecureBuffer> protect(std::span<const std::uint8_t> plain) override;
    std::optional<SecureBuffer> unprotect(std::span<const std::uint8_t> blob) override;

    // The key file inside the key folder.
    std::string keyFilePath() const;

private:
    // The key; nothing when the folder or the file is not the user's own and private, or cannot
    // be read, or is missing and not to be created.
    std::optional<SecureBuffer> loadKey(bool createWhenMissing) const;

    std::string m_keyFolder;
    bool m_sodiumReady; // libsodium initialised; nothing is sealed or opened without it
};

} // namespace pellacorda::host

/*
 * Hashes new passwords with Argon2id and checks typed ones against either stored form. check picks
 * the path by the scheme marker: marked text goes to libsodium, other text is compared with the
 * typed password put into the legacy form.
 */
#include "features/auth/infrastructure/password_verifier.h"

#include "core/config/app_config.h"
#include "core/domain/errors.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <sodium.h>

namespace pellacorda::PasswordVerifier {
namespace {

constexpr char schemeMarker[] = "$argon2id$";
// libsodium's interactive limits: about a tenth of a second and 64 MiB per sign-in.
constexpr unsigned long long opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

void requireSodium()
{
    // The static makes this run once, even with several threads. sodium_init answers 1 when it was
    // already initialised, so only a negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw StateError(QStringLiteral("Biblioteca de criptografia indisponível."));
}

QByteArray legacyForm(const QString &password)
{
    // The same password gives the same text here, so check can encode the typed password and
    // compare instead of decoding the row.
    return (AppConfig::legacyPasswordPrefix() + password.toUtf8()).toBase64();
}

// Digests first, so texts of any length compare in the same time.
bool bytesEqual(const QByteArray &left, const QByteArray &right)
{
    const QByteArray a = QCryptographicHash::hash(left, QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(right, QCryptographicHash::Sha256);
    // Both digests are 32 bytes long, so one size serves both.
    return sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace

QString hash(const QString &password)
{
    requireSodium();
    const QByteArray utf8 = password.toUtf8();
    char verifier[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(verifier, utf8.constData(), size_t(utf8.size()), opsLimit, memLimit) !=
        0)
        throw StateError(QStringLiteral("Memória insuficiente para proteger a senha."));
    return QString::fromLatin1(verifier);
}

Match check(const QString &verifier, const QString &password)
{
    requireSodium();
    const QByteArray stored = verifier.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    if (!stored.startsWith(schemeMarker))
        return bytesEqual(stored, legacyForm(password)) ? Match::outdated : Match::none;
    if (crypto_pwhash_str_verify(stored.constData(), utf8.constData(), size_t(utf8.size())) != 0)
        return Match::none;
    // Zero means the verifier was made with these limits; another result marks a right password
    // for rehashing.
    return crypto_pwhash_str_needs_rehash(stored.constData(), opsLimit, memLimit) == 0
               ? Match::current
               : Match::outdated;
}

bool secretsEqual(const QString &left, const QString &right)
{
    return bytesEqual(left.toUtf8(), right.toUtf8());
}

} // namespace pellacorda::PasswordVerifier

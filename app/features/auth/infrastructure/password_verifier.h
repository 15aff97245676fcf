#pragma once

#include <QString>

namespace pellacorda {

// The stored form of a local password: a salted, slow one-way hash (Argon2id) in one text that
// carries its scheme marker, parameters, salt and hash. Rows of earlier versions hold a reversible
// form instead (Base64 of a fixed prefix and the password); they are still accepted so those
// accounts can sign in, and are replaced at their next sign-in.
namespace PasswordVerifier {

enum class Match {
    none,     // wrong password
    current,  // right password, verifier in the current form
    outdated, // right password, verifier to be replaced (older form or weaker parameters)
};

// A new verifier with a fresh random salt. Throws StateError when hashing is not possible.
QString hash(const QString &password);
// Compares without revealing through timing how much of the verifier matched.
Match check(const QString &verifier, const QString &password);
// Equality of two secrets in constant time for texts of the same length.
bool secretsEqual(const QString &left, const QString &right);

} // namespace PasswordVerifier
} // namespace pellacorda

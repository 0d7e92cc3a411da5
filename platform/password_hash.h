#pragma once

#include <QString>

// Salted Argon2id hashes of operator passwords; the clear text is never stored.
namespace PasswordHash {
QString make(const QString &password);
// Exact comparison of the typed password with the stored hash.
bool verify(const QString &hash, const QString &password);
// The stored text of an operator against a typed password: an operator created without
// a password (empty stored text) opens only with an empty one.
bool matches(const QString &stored, const QString &typed);
} // namespace PasswordHash

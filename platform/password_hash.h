#pragma once

#include <QString>

// Salted Argon2id hashes of operator passwords; the clear text is never stored.
// Setting, changing and checking a password all see it through normalised(), so a
// password that was accepted when set is the one that opens the login.
namespace PasswordHash {
// The one rule for typed passwords: blanks around them are not part of them.
QString normalised(const QString &typed);
// Whether a password and its confirmation are the same password.
bool same(const QString &typed, const QString &confirmation);
QString make(const QString &password);
// Letter case and everything between the outer blanks count.
bool verify(const QString &hash, const QString &password);
// The stored text of an operator against a typed password: an operator created without
// a password (empty stored text) opens only with an empty one.
bool matches(const QString &stored, const QString &typed);
} // namespace PasswordHash

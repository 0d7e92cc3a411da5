#pragma once

#include <QString>

// Salted Argon2id hashes of operator passwords; the clear text is never stored.
// Setting, changing and checking a password all see it through normalised(), so a
// password that was accepted when set is the one that opens the login.
namespace PasswordHash {
// The one rule for typed passwords: blanks around them are not part of them. Said wherever a
// password is set:
inline const QString BlanksNotCounted = QStringLiteral("密码前后的空格不计入密码");
QString normalised(const QString &typed);
// A new password (the super user's at first start, one's own in 修改密码) is not empty.
inline bool acceptableNew(const QString &typed) { return !normalised(typed).isEmpty(); }
// Whether a password and its confirmation are the same password.
bool same(const QString &typed, const QString &confirmation);
QString make(const QString &password);
// Letter case and everything between the outer blanks count.
bool verify(const QString &hash, const QString &password);
// The stored text of an operator against a typed password: an operator created without
// a password (empty stored text) opens only with an empty one.
bool matches(const QString &stored, const QString &typed);
} // namespace PasswordHash

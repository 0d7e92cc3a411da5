/*
 * Wraps libsodium's password hashing for operator passwords. make() hashes the trimmed text into a
 * string that carries its own salt and parameters. verify() checks typed text against such a
 * string, and matches() adds the operator stored without any password. Each function that calls
 * into libsodium first runs ensureSodium().
 */
#include "password_hash.h"

#include "db_error.h"

#include <sodium.h>

namespace {
void ensureSodium()
{
    // The static is set on the first call only, so a failed start is remembered and every later
    // call throws again.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw DbError(QStringLiteral("The password library could not start."), DbError::Kind::Usage);
}
} // namespace

namespace PasswordHash {

QString normalised(const QString &typed) { return typed.trimmed(); }

bool same(const QString &typed, const QString &confirmation) { return normalised(typed) == normalised(confirmation); }

QString make(const QString &password)
{
    ensureSodium();
    const QByteArray clear = normalised(password).toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The interactive limits set the cost of each hash and check; out receives a NUL-terminated
    // ASCII string.
    if (crypto_pwhash_str(out, clear.constData(), quint64(clear.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DbError(QStringLiteral("Not enough memory to hash the password."), DbError::Kind::Usage);
    return QString::fromLatin1(out);
}

bool verify(const QString &hash, const QString &password)
{
    ensureSodium();
    const QByteArray stored = hash.toLatin1();
    const QByteArray clear = normalised(password).toUtf8();
    // Empty stored text, or text too long to fit with its NUL in crypto_pwhash_STRBYTES, never
    // verifies.
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(stored.constData(), clear.constData(), quint64(clear.size())) == 0;
}

bool matches(const QString &stored, const QString &typed)
{
    // Empty stored text means the operator has no password; only text that is blank after trimming
    // matches it.
    return stored.isEmpty() ? normalised(typed).isEmpty() : verify(stored, typed);
}

} // namespace PasswordHash

#pragma once

// The program password is kept only as a slow salted derivation:
// "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>", PBKDF2 with HMAC-SHA-256 over the password's
// UTF-8 bytes, a 16-byte random salt and a 32-byte key. The parameters travel with the value, so
// the iteration count can be raised later. A value of the earlier salted form
// "sha256$<salt hex>$<hash hex>" (one SHA-256 over salt and password) is still accepted; the
// password check rewrites it in the current form. An empty stored value means that no password
// is set.

#include <QByteArray>
#include <QString>

namespace password {

// Iterations of a new stored value (OWASP's figure for PBKDF2-HMAC-SHA256).
constexpr int kIterations = 210000;

// PBKDF2-HMAC-SHA256 (RFC 8018): a key of keyLength bytes.
QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength);

// A new stored form with a fresh random salt; an empty password gives the empty text.
QString hash(const QString& password, int iterations = kIterations);

// Whether the entry is the password of this stored form (either form, compared in constant time);
// false for anything else, including a clear value (the settings turn one into the stored form
// when they read it).
bool verify(const QString& entry, const QString& stored);

// Whether the stored value has one of the stored forms.
bool isHashed(const QString& stored);

// Whether a stored form should be written anew after a successful check: the earlier form, or
// fewer iterations than `iterations`.
bool needsRehash(const QString& stored, int iterations = kIterations);

} // namespace password

#pragma once

// The program password is kept only as a salted hash: "sha256$<salt hex>$<hash hex>", the hash
// taken over the salt bytes followed by the password's UTF-8 bytes. An empty stored value means
// that no password is set.

#include <QString>

namespace password {

// A new stored form with a fresh random salt; an empty password gives the empty text.
QString hash(const QString& password);

// Whether the entry is the password of this stored form; false for anything not in the hashed
// form (the settings turn an older clear value into a hash when they read it).
bool verify(const QString& entry, const QString& stored);

// Whether the stored value already has the hashed form.
bool isHashed(const QString& stored);

} // namespace password

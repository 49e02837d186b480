#include "app/frame/passwordhash.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

namespace password {
namespace {
const QString kScheme = QStringLiteral("sha256");

QByteArray digest(const QByteArray& salt, const QString& password)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(salt);
    h.addData(password.toUtf8());
    return h.result();
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool split(const QString& stored, QByteArray* salt, QByteArray* hashBytes)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 3 || parts[0] != kScheme)
        return false;
    const QByteArray s = QByteArray::fromHex(parts[1].toLatin1());
    const QByteArray h = QByteArray::fromHex(parts[2].toLatin1());
    if (s.isEmpty() || h.size() != 32)
        return false;
    *salt = s;
    *hashBytes = h;
    return true;
}
} // namespace

QString hash(const QString& password)
{
    if (password.isEmpty())
        return {};
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    return kScheme + QLatin1Char('$') + QString::fromLatin1(salt.toHex()) + QLatin1Char('$')
        + QString::fromLatin1(digest(salt, password).toHex());
}

bool isHashed(const QString& stored)
{
    QByteArray s, h;
    return split(stored, &s, &h);
}

bool verify(const QString& entry, const QString& stored)
{
    QByteArray salt, expected;
    if (!split(stored, &salt, &expected))
        return false;
    return sameBytes(digest(salt, entry), expected);
}

} // namespace password

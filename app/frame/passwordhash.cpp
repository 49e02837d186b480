/*
 * Builds, reads and checks stored password texts. hash draws a random salt, runs pbkdf2Sha256 and
 * joins the parts with "$". verify, isHashed and needsRehash all read a stored text through parse,
 * so any text parse refuses is neither accepted nor marked for rewriting.
 */
#include "app/frame/passwordhash.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>
#include <QtEndian>
#include <optional>

namespace password {
namespace {
const QString kScheme = QStringLiteral("pbkdf2-sha256");
const QString kSaltedSha256 = QStringLiteral("sha256");
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// Beyond this a stored value is not taken: it would stall the check for minutes.
constexpr int kMaxIterations = 100000000;

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Every byte pair is XORed into diff, so the loop always runs the full length; diff stays 0
    // only when all pairs match.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool isHex(const QString& text)
{
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    // Odd lengths are refused so fromHex never gets half a byte, and empty parts are refused too:
    // "pbkdf2-sha256$1$$ab" fails here.
    return !text.isEmpty() && text.size() % 2 == 0;
}

struct Stored {
    bool derived = false;  // pbkdf2 form; else the salted SHA-256 form
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

std::optional<Stored> parse(const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    Stored out;
    if (parts.size() == 4 && parts[0] == kScheme) {
        bool ok = false;
        out.derived = true;
        out.iterations = parts[1].toInt(&ok);
        // The round trip through QString::number refuses counts toInt accepts but that are written
        // differently, such as "0210000" or "+5".
        if (!ok || out.iterations < 1 || out.iterations > kMaxIterations || parts[1] != QString::number(out.iterations))
            return std::nullopt;
        if (!isHex(parts[2]) || !isHex(parts[3]))
            return std::nullopt;
        out.salt = QByteArray::fromHex(parts[2].toLatin1());
        out.key = QByteArray::fromHex(parts[3].toLatin1());
        if (out.key.size() != kKeyBytes)
            return std::nullopt;
        return out;
    }
    if (parts.size() == 3 && parts[0] == kSaltedSha256) {
        if (!isHex(parts[1]) || !isHex(parts[2]))
            return std::nullopt;
        out.salt = QByteArray::fromHex(parts[1].toLatin1());
        out.key = QByteArray::fromHex(parts[2].toLatin1());
        // The earlier form leaves derived false and iterations 0; its hash must be a 32-byte
        // SHA-256 digest, while its salt may be any whole number of bytes.
        if (out.key.size() != 32)
            return std::nullopt;
        return out;
    }
    return std::nullopt;
}

QByteArray saltedSha256(const QByteArray& salt, const QString& password)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(salt);
    h.addData(password.toUtf8());
    return h.result();
}
} // namespace

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength)
{
    if (iterations < 1 || keyLength < 1)
        return {};
    // The MAC is keyed with the password once; reset clears only the data fed in, so every round
    // below reuses that key.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    QByteArray key;
    key.reserve(keyLength);
    // Each block adds 32 bytes: keyLength 32 needs block 1 only, while keyLength 40 needs blocks 1
    // and 2, and the truncation below keeps 40 of the 64 bytes.
    for (quint32 block = 1; key.size() < keyLength; ++block) {
        // U1 = PRF(P, S || INT(block)), Uj = PRF(P, Uj-1); the block is U1 ^ U2 ^ ... ^ Uc.
        char index[4];
        qToBigEndian(block, index);
        mac.reset();
        mac.addData(salt);
        mac.addData(index, 4);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int j = 1; j < iterations; ++j) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype k = 0; k < t.size(); ++k)
                t[k] = static_cast<char>(t[k] ^ u[k]);
        }
        key += t;
    }
    key.truncate(keyLength);
    return key;
}

QString hash(const QString& password, int iterations)
{
    if (password.isEmpty())
        return {};
    QByteArray salt(kSaltBytes, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    const QByteArray key = pbkdf2Sha256(password.toUtf8(), salt, iterations, kKeyBytes);
    return kScheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$')
        + QString::fromLatin1(salt.toHex()) + QLatin1Char('$') + QString::fromLatin1(key.toHex());
}

bool isHashed(const QString& stored)
{
    return parse(stored).has_value();
}

bool verify(const QString& entry, const QString& stored)
{
    const std::optional<Stored> s = parse(stored);
    if (!s)
        return false;
    // The stored form decides the recomputation: PBKDF2 with the stored salt and count, or one
    // SHA-256 over salt and password.
    const QByteArray computed = s->derived ? pbkdf2Sha256(entry.toUtf8(), s->salt, s->iterations, kKeyBytes)
                                           : saltedSha256(s->salt, entry);
    return sameBytes(computed, s->key);
}

bool needsRehash(const QString& stored, int iterations)
{
    const std::optional<Stored> s = parse(stored);
    // A text parse refuses is not marked for rewriting, while a pbkdf2 value with 100000
    // iterations is marked when the default 210000 is asked for.
    return s && (!s->derived || s->iterations < iterations);
}

} // namespace password

#include "platform/userhome.h"

#include "platform/platformlog.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace userhome {

namespace {
bool isText(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError() && QFile::encodeName(text) == bytes;
}

// The home folder the user database names for this user; empty when it names none.
QByteArray databaseHome()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    struct passwd entry {};
    struct passwd* found = nullptr;
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found && found->pw_dir ? QByteArray(found->pw_dir) : QByteArray();
}
} // namespace

Problem settle()
{
    if (qgetenv("HOME").isEmpty()) {
        const QByteArray home = databaseHome();
        // "/" is no one's own folder.
        if (!home.isEmpty() && home != "/") {
            qCInfo(lcPlatform) << "HOME is not set; the user database names" << home;
            qputenv("HOME", home);
        }
    }
    const Problem p = problem();
    if (p != Problem::None)
        qCWarning(lcPlatform) << "no usable home folder:" << (p == Problem::NotSet ? "none is set" : "its name is no UTF-8 text");
    return p;
}

Problem problem()
{
    const QByteArray home = qgetenv("HOME");
    if (home.isEmpty())
        return Problem::NotSet;
    return isText(home) ? Problem::None : Problem::NotText;
}

QString shownHome()
{
    const QByteArray home = qgetenv("HOME");
    QString out;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Byte by byte through the longest valid runs.
    qsizetype i = 0;
    while (i < home.size()) {
        qsizetype len = 1;
        const auto lead = static_cast<unsigned char>(home[i]);
        if (lead >= 0xF0)
            len = 4;
        else if (lead >= 0xE0)
            len = 3;
        else if (lead >= 0xC0)
            len = 2;
        const QByteArray piece = home.mid(i, len);
        if (lead >= 0x80 && (piece.size() != len || !isText(piece))) {
            out += QStringLiteral("\\x%1").arg(lead, 2, 16, QLatin1Char('0'));
            ++i;
            continue;
        }
        out += QString::fromUtf8(piece);
        i += len;
    }
    return out;
}

} // namespace userhome

/*
 * Judges whether HOME gives a usable home folder, and turns that judgment into folder paths and
 * user messages. settle fills an empty HOME from the user database, never with "/", and logs any
 * problem left. problem sorts HOME into unset, relative or not UTF-8, and the other functions
 * consult it. standardFolder and folderText rely on it, and shownHome writes undecodable bytes as
 * \xNN.
 */
#include "platform/userhome.h"

#include "interfaces/textlookup.h"
#include "platform/platformlog.h"
#include "platform/savefailure.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace userhome {

namespace {
// Text only when the bytes decode as UTF-8 without error and Qt's file-name encoding turns that
// text back into the very same bytes.
bool isText(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError() && QFile::encodeName(text) == bytes;
}

// The home folder the user database names for this user; empty when it names none.
QByteArray databaseHome()
{
    // sysconf gives -1 when no size is known; 16384 bytes is then the first try.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    struct passwd entry {};
    struct passwd* found = nullptr;
    // ERANGE means the buffer was too small; it is doubled until the call stops asking or the
    // buffer reaches 1 MiB, and found then stays null.
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found && found->pw_dir ? QByteArray(found->pw_dir) : QByteArray();
}
} // namespace

Problem settle()
{
    // Only an empty or unset HOME is replaced; a set but bad one is left for the report.
    if (qgetenv("HOME").isEmpty()) {
        const QByteArray home = databaseHome();
        // "/" is no one's own folder.
        if (!home.isEmpty() && home != "/") {
            qCInfo(lcPlatform) << "HOME is not set; the user database names" << home;
            qputenv("HOME", home);
        }
    }
    // Judged after the fill, so a relative or non-text database home is still reported.
    const Problem p = problem();
    // Indexed by int(p), so the entries must follow the order of Problem's values.
    static const char* const why[] = {"", "none is set", "its name is no UTF-8 text", "HOME is a relative path"};
    if (p != Problem::None)
        qCWarning(lcPlatform) << "no usable home folder:" << why[int(p)] << qgetenv("HOME");
    return p;
}

Problem problem()
{
    // An empty HOME is NotSet before any other test, and a relative HOME is NotAbsolute even when
    // its bytes are not text.
    const QByteArray home = qgetenv("HOME");
    if (home.isEmpty())
        return Problem::NotSet;
    if (!home.startsWith('/'))
        return Problem::NotAbsolute;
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
        // The lead byte gives the sequence length: 0xC0 and up 2, 0xE0 and up 3, 0xF0 and up 4.
        // For the bytes 2F C3 28, C3 asks for two bytes, C3 28 is no valid sequence, so C3 is
        // written as \xc3 and reading resumes at 28.
        const auto lead = static_cast<unsigned char>(home[i]);
        if (lead >= 0xF0)
            len = 4;
        else if (lead >= 0xE0)
            len = 3;
        else if (lead >= 0xC0)
            len = 2;
        const QByteArray piece = home.mid(i, len);
        // Only the lead byte is consumed, so the bytes after it get their own turn.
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

QString standardFolder(QStandardPaths::StandardLocation location)
{
    const char* variable = "XDG_DATA_HOME";
    switch (location) {
    case QStandardPaths::ConfigLocation:
    case QStandardPaths::GenericConfigLocation:
    case QStandardPaths::AppConfigLocation:
        variable = "XDG_CONFIG_HOME";
        break;
    case QStandardPaths::CacheLocation:
    case QStandardPaths::GenericCacheLocation:
        variable = "XDG_CACHE_HOME";
        break;
    default:
        break;
    }
    // A bad home still allows a folder whose XDG variable holds an absolute path, since that
    // folder need not lie under HOME.
    if (problem() != Problem::None && !qgetenv(variable).startsWith('/'))
        return QString();
    const QString folder = QStandardPaths::writableLocation(location);
    // A name read wrongly holds U+FFFD where the bytes were no text.
    if (folder.isEmpty() || !folder.startsWith(QLatin1Char('/')) || folder.contains(QChar(QChar::ReplacementCharacter)))
        return QString();
    return folder;
}

namespace {
// Texts of object "Rahmen".
constexpr int kTextFolderNotText = 10870;
constexpr int kTextFolderNoHome = 10871;
constexpr int kTextFolderRelativeHome = 10943;
constexpr int kTextRelativeHome = 10944;

// A null lookup falls back to the English text given; the number is used only with a lookup.
QString rahmenText(ITextLookup* texts, int number, const char* english)
{
    return texts ? texts->GetResourceText(QStringLiteral("Rahmen"), number) : QString::fromUtf8(english);
}
} // namespace

QString causeText(ITextLookup* texts)
{
    // When problem() is None, the default still returns the EILSEQ text.
    switch (problem()) {
    case Problem::NotAbsolute:
        return rahmenText(texts, kTextRelativeHome,
                          "Your home folder is given as a relative path (HOME=%1), not as one from the root folder (/).")
            .arg(shownHome());
    case Problem::NotSet: return savefailure::CauseText(texts, ENOENT);
    default: return savefailure::CauseText(texts, EILSEQ);
    }
}

QString folderText(ITextLookup* texts, QStandardPaths::StandardLocation location)
{
    // The folder Qt would take, with the home as the messages show it.
    QString shown = QStandardPaths::writableLocation(location);
    const QString home = QDir::homePath();
    const Problem p = problem();
    // With HOME unset, the home prefix becomes ~: home /root and folder /root/.config give
    // ~/.config, and with home "/" the whole path follows ~. Otherwise the home part is replaced
    // by shownHome, so undecodable bytes appear escaped.
    if (p == Problem::NotSet)
        shown = QStringLiteral("~") + (home == QLatin1String("/") ? shown : shown.mid(home.size()));
    else if (shown.startsWith(home + QLatin1Char('/')))
        shown = shownHome() + shown.mid(home.size());
    // Each text fills %1 with the folder; the relative-home text also shows HOME as %2.
    switch (p) {
    case Problem::NotSet:
        return rahmenText(texts, kTextFolderNoHome,
                          "The folder %1 cannot be used: no home folder is set (HOME is empty), and the user database "
                          "names none. Nothing is written there in this run.")
            .arg(shown);
    case Problem::NotAbsolute:
        return rahmenText(texts, kTextFolderRelativeHome,
                          "The folder %1 cannot be used: your home folder is given as a relative path (HOME=%2), not "
                          "as one from the root folder (/). Nothing is written there in this run.")
            .arg(shown, shownHome());
    default:
        return rahmenText(texts, kTextFolderNotText,
                          "The folder %1 cannot be used: the name of your home folder is not valid UTF-8 text, so the "
                          "program cannot name the folders below it. Nothing is written there in this run.")
            .arg(shown);
    }
}

} // namespace userhome

#include "platform/cupsclient.h"

#include "platform/lpoptions.h"
#include "platform/platformlog.h"

#include <QFile>

#include <cerrno>
#include <optional>
#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace printsystem {

namespace {

template <typename Call>
void find(void* library, Call& call, const char* name)
{
    call = reinterpret_cast<Call>(::dlsym(library, name));
}

} // namespace

const Cups& cups()
{
    static const Cups found = [] {
        Cups c;
        void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            qCInfo(lcPlatform) << "no print system on this machine (libcups.so.2 not found)";
            return c;
        }
        find(library, c.setPasswordCallback, "cupsSetPasswordCB2");
        find(library, c.setServer, "cupsSetServer");
        find(library, c.setEncryption, "cupsSetEncryption");
        find(library, c.setUser, "cupsSetUser");
        find(library, c.server, "cupsServer");
        find(library, c.port, "ippPort");
        find(library, c.lastErrorString, "cupsLastErrorString");
        find(library, c.encryption, "cupsEncryption");
        find(library, c.user, "cupsUser");
        find(library, c.httpConnect, "httpConnect2");
        find(library, c.httpReconnect, "httpReconnect2");
        find(library, c.httpError, "httpError");
        find(library, c.httpGetStatus, "httpGetStatus");
        find(library, c.httpClose, "httpClose");
        find(library, c.httpUpdate, "httpUpdate");
        find(library, c.httpRead, "httpRead2");
        find(library, c.httpWait, "httpWait");
        find(library, c.httpSetTimeout, "httpSetTimeout");
        find(library, c.httpGetFd, "httpGetFd");
        find(library, c.sendRequest, "cupsSendRequest");
        find(library, c.doRequest, "cupsDoRequest");
        find(library, c.doFileRequest, "cupsDoFileRequest");
        find(library, c.parseOptions, "cupsParseOptions");
        find(library, c.freeOptions, "cupsFreeOptions");
        find(library, c.ippNewRequest, "ippNewRequest");
        find(library, c.ippDelete, "ippDelete");
        find(library, c.ippLength, "ippLength");
        find(library, c.ippAddString, "ippAddString");
        find(library, c.ippAddStrings, "ippAddStrings");
        find(library, c.ippGetStatusCode, "ippGetStatusCode");
        find(library, c.ippFindAttribute, "ippFindAttribute");
        find(library, c.ippGetInteger, "ippGetInteger");
        find(library, c.ippGetString, "ippGetString");
        if (!c.usable())
            qCWarning(lcPlatform) << "the print system's library lacks a call this program uses; it is not asked";
        return c;
    }();
    return found;
}

namespace {

// The library's encryption settings.
constexpr int kEncryptionIfRequested = 0;
constexpr int kEncryptionNever = 1;
constexpr int kEncryptionRequired = 2;
constexpr int kEncryptionAlways = 3;

// The socket of the local print server, where the library looks for it first.
constexpr const char* kLocalSocket = "/run/cups/cups.sock";

// An encryption setting's word, as the library reads it: any other word is "when requested".
int encryptionOf(QByteArrayView word)
{
    if (word.compare("never", Qt::CaseInsensitive) == 0)
        return kEncryptionNever;
    if (word.compare("required", Qt::CaseInsensitive) == 0)
        return kEncryptionRequired;
    if (word.compare("always", Qt::CaseInsensitive) == 0)
        return kEncryptionAlways;
    return kEncryptionIfRequested;
}

// The user's login name, as the library finds it where nothing names one.
QByteArray loginName()
{
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    const QByteArray user = found && found->pw_name ? QByteArray(found->pw_name) : qgetenv("USER");
    return user.isEmpty() ? QByteArrayLiteral("anonymous") : user;
}

// Takes the settings a client settings file's text names: one "Name value" a line, the names in
// any case, comments as in the print system's other settings files; a later line over an earlier.
// A name without a value names nothing.
// `encryption` stays -1 where nothing names one.
void take(const QByteArray& text, std::optional<QByteArray>& server, int& encryption, std::optional<QByteArray>& user)
{
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const QByteArray line = lpoptions::withoutComment(QByteArrayView(text).sliced(at, end - at));
        at = end + 1;
        const QByteArrayView kept = QByteArrayView(line).trimmed();
        qsizetype blank = 0;
        while (blank < kept.size() && kept[blank] != ' ' && kept[blank] != '\t')
            ++blank;
        const QByteArrayView name = kept.first(blank);
        const QByteArrayView value = kept.sliced(blank).trimmed();
        if (value.isEmpty())
            continue;
        if (name.compare("ServerName", Qt::CaseInsensitive) == 0)
            server = value.toByteArray();
        else if (name.compare("Encryption", Qt::CaseInsensitive) == 0)
            encryption = encryptionOf(value);
        else if (name.compare("User", Qt::CaseInsensitive) == 0)
            user = value.toByteArray();
    }
}

} // namespace

ClientSettings clientSettings()
{
    std::optional<QByteArray> server;
    int encryption = -1;
    std::optional<QByteArray> user;
    ClientSettings settings;
    // The machine's, then the user's over it.
    for (const QString& file : lpoptions::settingsFiles(QLatin1StringView("client.conf"))) {
        if (file.isEmpty())
            continue;
        QByteArray text;
        const FileReadError e = readablefile::readAll(file, kMostClientSettingsBytes, text);
        // One that is not there, or not the user's to read, names nothing (the library passes it
        // over as well).
        if (e.cause == FileReadError::Cause::NotRegular || e.cause == FileReadError::Cause::TooLarge) {
            settings.refusal = e;
            server.reset();
            encryption = -1;
            user.reset();
            break;
        }
        take(text, server, encryption, user);
    }
    // The environment over the files; set empty, it names the library's default.
    if (qEnvironmentVariableIsSet("CUPS_SERVER"))
        server = qgetenv("CUPS_SERVER");
    if (qEnvironmentVariableIsSet("CUPS_ENCRYPTION"))
        encryption = encryptionOf(qgetenv("CUPS_ENCRYPTION"));
    if (qEnvironmentVariableIsSet("CUPS_USER"))
        user = qgetenv("CUPS_USER");
    settings.server = server.value_or(QByteArray());
    if (settings.server.isEmpty())
        settings.server = ::access(kLocalSocket, R_OK) == 0 ? QByteArray(kLocalSocket) : QByteArrayLiteral("localhost");
    settings.encryption = encryption >= 0 ? encryption : kEncryptionIfRequested;
    settings.user = user.value_or(QByteArray());
    if (settings.user.isEmpty())
        settings.user = loginName();
    return settings;
}

void settle(const Cups& c, const ClientSettings& settings, const char* server)
{
    c.setServer(server);
    c.setEncryption(settings.encryption);
    c.setUser(settings.user.constData());
}

const char* noPassword(const char*, void*, const char*, const char*, void*)
{
    return nullptr;
}

QString serverOf(const Cups& c)
{
    const QString name = QString::fromLocal8Bit(c.server());
    return name.startsWith(QLatin1Char('/')) ? name : name + QLatin1Char(':') + QString::number(c.port());
}

QByteArray printerResource(const QByteArray& printer)
{
    return "/printers/" + printer.toPercentEncoding();
}

QByteArray printerUri(const Cups& c, const QByteArray& printer)
{
    // The server takes its own printers under any host name; "localhost" as its own tools name them.
    return "ipp://localhost:" + QByteArray::number(c.port()) + printerResource(printer);
}

} // namespace printsystem

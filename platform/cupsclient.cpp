#include "platform/cupsclient.h"

#include "platform/lpoptions.h"
#include "platform/platformlog.h"

#include <QFile>

#include <cerrno>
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

FileReadError unreadableClientSettings()
{
    for (const QString& file : lpoptions::settingsFiles(QLatin1StringView("client.conf"))) {
        if (file.isEmpty())
            continue;
        // The library opens the file by its name, following links: so is it looked at. One that is
        // not there, or not the user's to read, fails at once.
        struct stat st {};
        if (::stat(QFile::encodeName(file).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
            FileReadError refusal;
            refusal.cause = FileReadError::Cause::NotRegular;
            refusal.path = file;
            return refusal;
        }
    }
    return {};
}

void settleWithoutSettings(const Cups& c, const char* server)
{
    // The encryption the library takes where nothing names one: when the server asks for it.
    constexpr int kEncryptionIfRequested = 0;
    c.setServer(server);
    c.setEncryption(kEncryptionIfRequested);
    // The user's login name, as the library finds it where the settings name none.
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    const QByteArray user = found && found->pw_name ? QByteArray(found->pw_name) : qgetenv("USER");
    c.setUser(user.isEmpty() ? "anonymous" : user.constData());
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

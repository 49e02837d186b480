#pragma once

// The print system's client library (CUPS), loaded at run time: the calls of it the print system
// uses, the library's values they take and give, and the print server the calling thread's calls
// reach. Nothing here waits for a server; the calls that may reach one are the print system's
// threads' to make (platform/printsystem.h).

#include "platform/readablefile.h"

#include <QString>

namespace printsystem {

// The calls of the print system's client library used here, found in the library Qt's print
// support loads as well (the same copy, so that the server set for a thread is the one its
// printing uses). The library keeps its settings per thread. Its connections, requests and
// answers are opaque here (void*); its enumerations are ints.
struct CupsOption {
    char* name;
    char* value;
};

// The library's values used here.
constexpr int kHttpStatusError = -1;
constexpr int kHttpStatusContinue = 100;
constexpr int kHttpStatusOk = 200;
constexpr int kHttpStatusMultipleChoices = 300;  // and above: an error for an answer
constexpr int kIppTagZero = 0x00;  // any value tag
constexpr int kIppTagOperation = 0x01;
constexpr int kIppTagInteger = 0x21;
constexpr int kIppTagName = 0x42;
constexpr int kIppTagKeyword = 0x44;
constexpr int kIppTagUri = 0x45;
constexpr int kIppTagMimeType = 0x49;
constexpr int kIppOpPrintJob = 0x0002;
constexpr int kIppOpGetPrinterAttributes = 0x000b;
constexpr int kIppOpCupsGetPrinters = 0x4002;
constexpr int kHttpStatusLoginCancelled = 1000;  // the server asked for a login, and no password was given
constexpr int kIppStatusRedirection = 0x0300;  // and above: the request was not done
constexpr int kIppStatusClientError = 0x0400;  // and above: the request was refused
constexpr int kIppStatusNotAuthenticated = 0x0402;
constexpr int kIppStatusNotFound = 0x0406;
constexpr int kIppStatusServerError = 0x0500;  // and above: the server failed

struct Cups {
    using PasswordCallback = const char* (*)(const char* prompt, void* http, const char* method, const char* resource,
                                             void* data);
    using SetPasswordCallback = void (*)(PasswordCallback callback, void* data);
    using SetServer = void (*)(const char* server);
    using SetEncryption = void (*)(int encryption);
    using SetUser = void (*)(const char* user);
    using Server = const char* (*)();
    using Port = int (*)();
    using LastErrorString = const char* (*)();
    using Encryption = int (*)();
    using User = const char* (*)();
    using HttpConnect = void* (*)(const char* host, int port, void* addresses, int family, int encryption, int blocking, int msec,
                                  int* cancel);
    using HttpReconnect = int (*)(void* http, int msec, int* cancel);
    using HttpError = int (*)(void* http);
    using HttpGetStatus = int (*)(void* http);
    using HttpClose = void (*)(void* http);
    using HttpUpdate = int (*)(void* http);
    using HttpRead = ssize_t (*)(void* http, char* buffer, size_t length);
    using HttpWait = int (*)(void* http, int msec);
    // Called when a read or write on the connection waited the time set: 1 to wait on, 0 to fail.
    using TimeoutCallback = int (*)(void* http, void* data);
    using HttpSetTimeout = void (*)(void* http, double seconds, TimeoutCallback callback, void* data);
    using HttpGetFd = int (*)(void* http);
    using SendRequest = int (*)(void* http, void* request, const char* resource, size_t length);
    using DoRequest = void* (*)(void* http, void* request, const char* resource);
    using DoFileRequest = void* (*)(void* http, void* request, const char* resource, const char* filename);
    using ParseOptions = int (*)(const char* text, int optionCount, CupsOption** options);
    using FreeOptions = void (*)(int optionCount, CupsOption* options);
    using IppNewRequest = void* (*)(int operation);
    using IppDelete = void (*)(void* ipp);
    using IppLength = size_t (*)(void* ipp);
    using IppAddString = void* (*)(void* ipp, int group, int valueTag, const char* name, const char* language, const char* value);
    using IppAddStrings = void* (*)(void* ipp, int group, int valueTag, const char* name, int count, const char* language,
                                    const char* const* values);
    using IppGetStatusCode = int (*)(void* ipp);
    using IppFindAttribute = void* (*)(void* ipp, const char* name, int valueTag);
    using IppGetInteger = int (*)(void* attribute, int element);
    using IppGetString = const char* (*)(void* attribute, int element, const char** language);

    SetPasswordCallback setPasswordCallback = nullptr;
    SetServer setServer = nullptr;
    SetEncryption setEncryption = nullptr;
    SetUser setUser = nullptr;
    Server server = nullptr;
    Port port = nullptr;
    LastErrorString lastErrorString = nullptr;
    Encryption encryption = nullptr;
    User user = nullptr;
    HttpConnect httpConnect = nullptr;
    HttpReconnect httpReconnect = nullptr;
    HttpError httpError = nullptr;
    HttpGetStatus httpGetStatus = nullptr;
    HttpClose httpClose = nullptr;
    HttpUpdate httpUpdate = nullptr;
    HttpRead httpRead = nullptr;
    HttpWait httpWait = nullptr;
    HttpSetTimeout httpSetTimeout = nullptr;
    HttpGetFd httpGetFd = nullptr;
    SendRequest sendRequest = nullptr;
    DoRequest doRequest = nullptr;
    DoFileRequest doFileRequest = nullptr;
    ParseOptions parseOptions = nullptr;
    FreeOptions freeOptions = nullptr;
    IppNewRequest ippNewRequest = nullptr;
    IppDelete ippDelete = nullptr;
    IppLength ippLength = nullptr;
    IppAddString ippAddString = nullptr;
    IppAddStrings ippAddStrings = nullptr;
    IppGetStatusCode ippGetStatusCode = nullptr;
    IppFindAttribute ippFindAttribute = nullptr;
    IppGetInteger ippGetInteger = nullptr;
    IppGetString ippGetString = nullptr;

    bool usable() const
    {
        return setPasswordCallback && setServer && setEncryption && setUser && server && port && lastErrorString && encryption && user
               && httpConnect && httpReconnect && httpError && httpGetStatus && httpClose && httpUpdate && httpRead && httpWait
               && httpSetTimeout && httpGetFd && sendRequest && doRequest && doFileRequest && parseOptions && freeOptions && ippNewRequest
               && ippDelete && ippLength && ippAddString && ippAddStrings && ippGetStatusCode && ippFindAttribute && ippGetInteger
               && ippGetString;
    }
};

// The library's calls, found once; none usable where the library is missing or lacks one.
const Cups& cups();

// The most of a client settings file that is read: such a file holds a few lines, and a larger one
// is not read at all.
constexpr qint64 kMostClientSettingsBytes = 1024 * 1024;

// The print system's client settings (client.conf: the machine's, in CUPS_SERVERROOT, else
// /etc/cups, and the user's, in ~/.cups, over it), as the program reads them: each file is opened
// without waiting, looked at through what was opened, and read from it only where that is a
// regular file of at most kMostClientSettingsBytes. The library would open them by their names at
// its first call on every thread, and wait there for ever on a pipe put in their place, or read a
// file of gigabytes for seconds; so every thread that calls it is settled from these first
// (settle()), and the library reads none of them (but to check the certificate of an encrypted
// connection, which only a question's thread makes).
struct ClientSettings {
    // The first of the files that is there and is not read (not a regular file, or larger than
    // kMostClientSettingsBytes); none of the files' settings is taken then.
    FileReadError refusal;
    QByteArray server;   // CUPS_SERVER, else the last ServerName; else the local print server
    int encryption = 0;  // CUPS_ENCRYPTION, else the last Encryption; else when the server asks for it
    QByteArray user;     // CUPS_USER, else the last User; else the user's login name
};
ClientSettings clientSettings();

// Points the calling thread's calls at `server`, with the settings' encryption and user: the
// library then reads none of its settings files on this thread for them.
void settle(const Cups& c, const ClientSettings& settings, const char* server);

// The print system's threads never ask the user for a password (the library would read one from
// the terminal); a server that wants one refuses the request.
const char* noPassword(const char*, void*, const char*, const char*, void*);

// The print server the calling thread's calls reach (a local socket's path or "host:port").
QString serverOf(const Cups& c);

// A printer at the print server the calling thread's calls reach, as requests name it: its URI
// (printer-uri) and the resource a request about it is sent to. Every request about one printer
// names it so; none asks the library to find a printer by its name (the library looks for a
// printer its server does not describe in the server's whole list, and on the network).
QByteArray printerUri(const Cups& c, const QByteArray& printer);
QByteArray printerResource(const QByteArray& printer);

} // namespace printsystem

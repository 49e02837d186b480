#include "platform/printjobsend.h"

#include "platform/cupsclient.h"
#include "platform/printerrand.h"

#include <algorithm>
#include <unistd.h>

namespace printsystem {

namespace {

// The document's format as the server is told it: the server finds out what it is.
constexpr char kFormatOfTheFile[] = "application/octet-stream";

// Hands the file to the server as one job for the printer (a Print-Job request, naming the
// printer by its URI); the job's number (0 where the answer gives none), or -1 where the server
// did not take it (the library's last error says why).
int sendCopy(const Cups& c, const QByteArray& file, const QByteArray& printer, const QByteArray& title)
{
    void* request = c.ippNewRequest(kIppOpPrintJob);
    c.ippAddString(request, kIppTagOperation, kIppTagUri, "printer-uri", nullptr, printerUri(c, printer).constData());
    c.ippAddString(request, kIppTagOperation, kIppTagName, "requesting-user-name", nullptr, c.user());
    c.ippAddString(request, kIppTagOperation, kIppTagName, "job-name", nullptr, title.constData());
    c.ippAddString(request, kIppTagOperation, kIppTagMimeType, "document-format", nullptr, kFormatOfTheFile);
    // The request goes with the call; the answer is ours. The connection is this thread's own to
    // the server.
    void* response = c.doFileRequest(nullptr, request, printerResource(printer).constData(), file.constData());
    if (!response)
        return -1;
    int job = -1;
    if (c.ippGetStatusCode(response) < kIppStatusRedirection) {
        void* number = c.ippFindAttribute(response, "job-id", kIppTagInteger);
        job = number ? std::max(0, c.ippGetInteger(number, 0)) : 0;
    }
    c.ippDelete(response);
    return job;
}

} // namespace

void putJob(Errand& errand, const Cups& c, const QByteArray& file, const QByteArray& printer, const QByteArray& title, int copies)
{
    c.setPasswordCallback(&noPassword, nullptr);
    {
        const std::lock_guard<std::mutex> hold(errand.lock);
        errand.result.server = serverOf(c);
    }
    Sent sent;
    for (int copy = 0; copy < copies; ++copy) {
        const int job = sendCopy(c, file, printer, title);
        if (job > 0) {
            ++sent.taken;
            sent.job = job;
        } else if (job == 0) {
            ++sent.taken;
            sent.numbered = false;
        } else {
            sent.error = QString::fromUtf8(c.lastErrorString() ? c.lastErrorString() : "");
            if (sent.error.isEmpty())
                sent.error = QStringLiteral("?");
            break;
        }
    }
    ::unlink(file.constData());
    {
        const std::lock_guard<std::mutex> hold(errand.lock);
        errand.result.sent = sent;
    }
    finished(errand);
}

} // namespace printsystem

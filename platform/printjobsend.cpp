#include "platform/printjobsend.h"

#include "platform/cupsclient.h"
#include "platform/printerrand.h"

#include <cstring>
#include <unistd.h>

namespace printsystem {

namespace {

// Whether the last request succeeded although it brought no job number (an IPP status of the
// successful kind, below 0x0100).
bool lastRequestSucceeded(const Cups& c)
{
    if (c.lastError)
        return c.lastError() < 0x0100;
    const char* text = c.lastErrorString();
    return text && std::strncmp(text, "successful", 10) == 0;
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
        const int job = c.printFile(nullptr, printer.constData(), file.constData(), title.constData(), 0, nullptr);
        if (job > 0) {
            ++sent.taken;
            sent.job = job;
        } else if (lastRequestSucceeded(c)) {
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

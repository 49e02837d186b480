/*
 * Runs a small IPP-over-HTTP print server on a loopback socket, on threads it starts itself. The
 * constructor binds the socket, builds the printer list once and starts an accept loop. Each
 * accepted connection gets its own thread running serve, which reads an HTTP request, applies the
 * test's Behaviour (holding, delaying, failing, chunking or slicing the reply) and passes the body
 * to answer for the IPP response. Counters are atomics and the last document is kept under a
 * mutex, so the owning test can read them while the threads run. The destructor sets stop, which
 * the waiting loops check, then joins the threads until none is left.
 */
#include "testsupport/fakeprintserver.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

// IPP value tags and group tags used here.
constexpr char kOperationGroup = 0x01;
constexpr char kJobGroup = 0x02;
constexpr char kEndOfAttributes = 0x03;
constexpr char kPrinterGroup = 0x04;
constexpr char kInteger = 0x21;
constexpr char kBoolean = 0x22;
constexpr char kEnum = 0x23;
constexpr char kText = 0x41;
constexpr char kName = 0x42;
constexpr char kKeyword = 0x44;
constexpr char kUri = 0x45;
constexpr char kCharset = 0x47;
constexpr char kLanguage = 0x48;
constexpr char kMimeType = 0x49;

// Builds IPP attributes by appending to bytes: each is a value tag, a two-byte big-endian name
// length and the name, then a two-byte big-endian value length and the value. An empty name makes
// an extra value of the attribute before it, as printerGroup uses for its lists.
struct Ipp {
    QByteArray bytes;
    void attribute(char tag, const QByteArray& name, const QByteArray& value)
    {
        bytes.append(tag);
        char length[2];
        qToBigEndian<quint16>(quint16(name.size()), length);
        bytes.append(length, 2).append(name);
        qToBigEndian<quint16>(quint16(value.size()), length);
        bytes.append(length, 2).append(value);
    }
    void integer(char tag, const QByteArray& name, qint32 value)
    {
        // An integer or enum value is always four big-endian bytes, e.g. 3 becomes 00 00 00 03.
        char v[4];
        qToBigEndian<qint32>(value, v);
        attribute(tag, name, QByteArray(v, 4));
    }
    // Every response opens its attributes with this operation group holding the charset and the
    // language.
    void operationAttributes()
    {
        bytes.append(kOperationGroup);
        attribute(kCharset, "attributes-charset", "utf-8");
        attribute(kLanguage, "attributes-natural-language", "en");
    }
};

} // namespace

// State shared by the server object and its threads; the threads hold a raw pointer to it, which
// stays valid because the destructor joins them before m_shared is released.
struct FakePrintServer::Shared {
    Behaviour behaviour;
    QStringList printers;
    QByteArray allPrinters;  // the groups of every printer, made once
    // Stays -1 unless the constructor bound a socket; address() reports empty then.
    int listener = -1;
    int port = 0;
    // Set only by the destructor; the loops that wait look at it at least every 50 ms, so the
    // threads end soon after.
    std::atomic<bool> stop{false};
    std::atomic<int> requests{0};
    std::atomic<int> documents{0};
    std::atomic<qint64> documentBytes{0};
    std::atomic<int> jobs{0};
    std::atomic<int> printerLists{0};
    mutable std::mutex documentLock;
    QByteArray lastDocument;  // under documentLock
    std::mutex threadsLock;
    // One per connection plus the accept loop; they are joined only at destruction, so a test with
    // many connections keeps them all until then.
    std::vector<std::thread> threads;

    // Waits up to `ms` for the descriptor to be readable; false on stop or timeout.
    bool readable(int fd, int ms)
    {
        // Polls in 50 ms slices so stop is noticed between them; a hangup or error also makes poll
        // return, and the recv after it then reports the end.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0)
                return true;
            if (std::chrono::steady_clock::now() >= until)
                return false;
        }
        return false;
    }
    void pause(int ms)
    {
        // Sleeps in 10 ms steps until the deadline passes or stop is set; an ms of 0 or less
        // returns at once.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stop && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // A defaultPrinter outside the list gives an empty name, which matches no non-empty printer
    // name.
    bool isDefault(const QString& printer) const { return printer == printers.value(behaviour.defaultPrinter); }
    // The paper of the printer at `index` among the printers (-1: one not listed).
    QByteArray mediaOf(qsizetype index) const
    {
        // value() gives an empty string for -1 or any index past the list, so those printers get
        // the A4 default.
        const QString media = behaviour.media.value(index);
        return media.isEmpty() ? QByteArrayLiteral("iso_a4_210x297mm") : media.toUtf8();
    }

    // The description of the printer `printer`, at `index` among the printers: each group of the
    // list is made knowing its place, so a list of 50,000 printers is made in a moment (a look-up
    // by name for each would cost the list's length squared).
    QByteArray printerGroup(const QString& printer, qsizetype index)
    {
        const QByteArray name = printer.toUtf8();
        Ipp g;
        g.bytes.append(kPrinterGroup);
        if (behaviour.fewAttributes) {
            // What the program asks for: printer-name, -info, -location, -type and media-default.
            g.attribute(kName, "printer-name", name);
            g.attribute(kText, "printer-info", name + " printer");
            g.attribute(kText, "printer-location", "Room 2");
            g.integer(kEnum, "printer-type", 0x0000100c | (isDefault(printer) ? 0x00020000 : 0));
            g.attribute(kKeyword, "media-default", mediaOf(index));
            return g.bytes;
        }
        g.attribute(kUri, "printer-uri-supported", "ipp://127.0.0.1:" + QByteArray::number(port) + "/printers/" + name);
        g.attribute(kKeyword, "uri-authentication-supported", "none");
        g.attribute(kKeyword, "uri-security-supported", "none");
        g.attribute(kName, "printer-name", name);
        g.attribute(kText, "printer-info", name + " printer");
        g.attribute(kText, "printer-location", "Room 2");
        g.attribute(kText, "printer-make-and-model", "Loopback PDF");
        g.integer(kEnum, "printer-state", 3);
        g.attribute(kKeyword, "printer-state-reasons", "none");
        // The default one is marked (CUPS_PRINTER_DEFAULT).
        g.integer(kEnum, "printer-type", 0x0000100c | (isDefault(printer) ? 0x00020000 : 0));
        g.attribute(kBoolean, "printer-is-accepting-jobs", QByteArray(1, '\1'));
        g.attribute(kBoolean, "printer-is-shared", QByteArray(1, '\0'));
        g.attribute(kKeyword, "media-default", mediaOf(index));
        g.attribute(kKeyword, "media-supported", mediaOf(index));
        g.attribute(kMimeType, "document-format-supported", "application/pdf");
        // The empty name adds a second value to document-format-supported.
        g.attribute(kMimeType, "", "application/octet-stream");
        g.attribute(kMimeType, "document-format-default", "application/octet-stream");
        g.attribute(kCharset, "charset-configured", "utf-8");
        g.attribute(kCharset, "charset-supported", "utf-8");
        g.attribute(kLanguage, "natural-language-configured", "en");
        g.attribute(kLanguage, "generated-natural-language-supported", "en");
        g.attribute(kKeyword, "ipp-versions-supported", "1.1");
        // The empty name adds a second version to ipp-versions-supported.
        g.attribute(kKeyword, "", "2.0");
        g.attribute(kKeyword, "compression-supported", "none");
        g.attribute(kKeyword, "pdl-override-supported", "not-attempted");
        for (const int op : {0x0002, 0x0004, 0x0005, 0x0006, 0x0008, 0x0009, 0x000a, 0x000b})
            g.integer(kEnum, op == 0x0002 ? "operations-supported" : "", op);
        return g.bytes;
    }

    // The response to an IPP request; documents taken are counted.
    QByteArray answer(const QByteArray& request)
    {
        // Shorter than the eight-byte header there is nothing to answer; serve then sends a 200
        // with an empty body.
        if (request.size() < 8)
            return QByteArray();
        // Bytes 2–3 hold the operation and bytes 4–7 the request id, which the response echoes.
        const quint16 operation = qFromBigEndian<quint16>(request.constData() + 2);
        const QByteArray id = request.mid(4, 4);
        // The attributes, up to their end: a document follows them.
        QByteArray printerUri;
        qsizetype at = 8;
        while (at < request.size()) {
            const char tag = request.at(at++);
            // The end-of-attributes tag stops the walk with at just past it, where a document
            // begins.
            if (tag == kEndOfAttributes)
                break;
            // Other tags below 0x10 open a group and carry no length fields.
            if (tag < 0x10)
                continue;
            // A request cut short stops the walk; at may then lie at or past the end, and the
            // document is taken as empty.
            if (at + 2 > request.size())
                break;
            const quint16 nameLength = qFromBigEndian<quint16>(request.constData() + at);
            at += 2;
            const QByteArray name = request.mid(at, nameLength);
            at += nameLength;
            if (at + 2 > request.size())
                break;
            const quint16 valueLength = qFromBigEndian<quint16>(request.constData() + at);
            at += 2;
            // Only printer-uri is kept; every other value is skipped by its length.
            if (name == "printer-uri")
                printerUri = request.mid(at, valueLength);
            at += valueLength;
        }
        const QByteArray document = at < request.size() ? request.mid(at) : QByteArray();
        // The printer a request names (the default one where it names none), and whether the
        // server has it.
        QString printer = printers.value(behaviour.defaultPrinter);
        bool described = true;
        // The printer is the URI's last path segment, percent-decoded, e.g.
        // .../printers/Main%20Hall names "Main Hall"; a URI without a slash keeps the default
        // printer and counts as described.
        if (const qsizetype slash = printerUri.lastIndexOf('/'); !printerUri.isEmpty() && slash >= 0) {
            printer = QString::fromUtf8(QByteArray::fromPercentEncoding(printerUri.mid(slash + 1)));
            // A printer in gone is not found here even though it still appears in the list
            // allPrinters sends.
            described = printers.contains(printer) && !behaviour.gone.contains(printer);
        }
        Ipp r;
        r.bytes = QByteArray("\x02\x00\x00\x00", 4) + id;  // IPP 2.0, successful-ok
        r.operationAttributes();
        // Only Get-Printer-Attributes, Print-Job and Create-Job check the printer; Send-Document
        // and the CUPS list operations are answered for any name.
        const bool aboutAPrinter = operation == 0x000b || operation == 0x0002 || operation == 0x0005;
        if (aboutAPrinter && !described) {
            // client-error-not-found, in a print server's words
            qToBigEndian<quint16>(0x0406, r.bytes.data() + 2);
            r.attribute(kText, "status-message", "The printer or class does not exist.");
            r.bytes.append(kEndOfAttributes);
            return r.bytes;
        }
        switch (operation) {
        case 0x4001:  // CUPS-Get-Default
            // An out-of-range defaultPrinter yields a group with an empty name, marked default,
            // with A4 paper.
            r.bytes.append(printerGroup(printers.value(behaviour.defaultPrinter), behaviour.defaultPrinter));
            break;
        case 0x4002:  // CUPS-Get-Printers
            // Counted even when the test asks for an error status in place of the list.
            ++printerLists;
            // A non-zero printersStatus replaces the status and sends no printer groups.
            if (behaviour.printersStatus != 0)
                qToBigEndian<quint16>(behaviour.printersStatus, r.bytes.data() + 2);
            else
                r.bytes.append(allPrinters);
            break;
        case 0x000b:  // Get-Printer-Attributes
            // indexOf gives -1 for a name not listed, which mediaOf turns into A4.
            r.bytes.append(printerGroup(printer, printers.indexOf(printer)));
            break;
        case 0x0002:  // Print-Job
        case 0x0005:  // Create-Job
        case 0x0006: {  // Send-Document
            // Create-Job carries no document, so only Print-Job and Send-Document count one; an
            // empty document still counts, with 0 bytes.
            if (operation != 0x0005) {
                ++documents;
                documentBytes += document.size();
                const std::lock_guard<std::mutex> hold(documentLock);
                lastDocument = document;
            }
            // Send-Document reuses the latest job number instead of making a new one, e.g. after
            // two Print-Jobs it answers job 2, and before any job it answers 0.
            const int job = operation == 0x0006 ? jobs.load() : ++jobs;
            r.bytes.append(kJobGroup);
            if (!behaviour.noJobNumber)
                r.integer(kInteger, "job-id", job);
            // The job URI is sent even when noJobNumber leaves out job-id.
            r.attribute(kUri, "job-uri", "ipp://127.0.0.1:" + QByteArray::number(port) + "/jobs/" + QByteArray::number(job));
            r.integer(kEnum, "job-state", 3);
            r.attribute(kKeyword, "job-state-reasons", "none");
            break;
        }
        default:
            break;
        }
        r.bytes.append(kEndOfAttributes);
        return r.bytes;
    }

    // Reads into the buffer until `enough` holds of it; false when the connection ends or the
    // server stops.
    bool readUntil(int fd, QByteArray& buffer, const std::function<bool(const QByteArray&)>& enough)
    {
        // enough is checked before each read, so bytes already buffered from an earlier read are
        // used first.
        while (!enough(buffer)) {
            // A connection idle for ten minutes is given up.
            if (!readable(fd, 600000))
                return false;
            char chunk[65536];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            buffer.append(chunk, n);
        }
        return true;
    }
    bool readUntil(int fd, QByteArray& buffer, const QByteArray& end)
    {
        // The whole buffer is searched each time, so the terminator counts wherever it lies in
        // buffered data.
        return readUntil(fd, buffer, [&end](const QByteArray& b) { return b.contains(end); });
    }
    bool readBytes(int fd, QByteArray& buffer, qsizetype size)
    {
        return readUntil(fd, buffer, [size](const QByteArray& b) { return b.size() >= size; });
    }
    void sendAll(int fd, const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test process; a failed
            // or zero-length send drops the rest of the bytes without a report.
            const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += n;
        }
    }

    void serve(int fd)
    {
        QByteArray buffer;
        while (!stop) {
            // Requests on one connection are read in turn; bytes past one request stay in buffer
            // for the next.
            if (!readUntil(fd, buffer, "\r\n\r\n"))
                break;
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n") + 4;
            // Lower-casing lets header names match in any case; it is also why the method check
            // below looks for "post".
            const QByteArray head = buffer.left(headEnd).toLower();
            buffer.remove(0, headEnd);
            // Answered before the body is read, so a client that waits for it goes on to send the
            // body.
            if (head.contains("expect: 100-continue"))
                sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
            QByteArray body;
            if (head.contains("transfer-encoding: chunked")) {
                for (;;) {
                    if (!readUntil(fd, buffer, "\r\n"))
                        return close(fd);
                    const qsizetype lineEnd = buffer.indexOf("\r\n");
                    // Each size line is hex, e.g. "1a" announces 26 bytes; a line that does not
                    // parse gives 0 and ends the body.
                    const qsizetype size = buffer.left(lineEnd).trimmed().toLongLong(nullptr, 16);
                    buffer.remove(0, lineEnd + 2);
                    // The chunk and its trailing CRLF are read whole; the last, zero-size chunk
                    // takes just the two bytes after it.
                    if (!readBytes(fd, buffer, size + 2))
                        return close(fd);
                    body.append(buffer.left(size));
                    buffer.remove(0, size + 2);
                    if (size == 0)
                        break;
                }
            } else {
                const qsizetype at = head.indexOf("content-length:");
                // Without Content-Length the body is empty; otherwise the length is the text
                // between the 15-character header name and the end of its line.
                const qsizetype size = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                if (!readBytes(fd, buffer, size))
                    return close(fd);
                body = buffer.left(size);
                buffer.remove(0, size);
            }
            // Numbers count from 0, so with answered = 2 the third request (number 2) and every
            // later one are held.
            const int number = requests++;
            // The operation is read before any answer is chosen so holding and waiting can depend
            // on it; a body under four bytes counts as operation 0.
            const quint16 operation = body.size() >= 4 ? qFromBigEndian<quint16>(body.constData() + 2) : 0;
            const bool job = operation == 0x0002 || operation == 0x0005;
            if ((behaviour.answered >= 0 && number >= behaviour.answered) || (behaviour.holdJobs && job)) {
                // A held request still counts in requests(); the connection ends once the client
                // closes it or stop is set.
                holdOpen(fd);
                return close(fd);
            }
            // Only CUPS-Get-Printers waits for the file, checked every 10 ms, so a child process
            // can create it to let the answer go.
            if (!behaviour.answerOnceThere.isEmpty() && operation == 0x4002)
                while (!stop && ::access(behaviour.answerOnceThere.constData(), F_OK) != 0)
                    pause(10);
            pause(behaviour.delayMs);
            // Anything but a POST gets a 404, after the delay, and the connection stays open for
            // the next request.
            if (!head.startsWith("post")) {
                sendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                continue;
            }
            if (behaviour.httpStatus != 200) {
                // An error for an answer: a login asked for, a refusal, a move, a server error.
                const int code = behaviour.httpStatus;
                QByteArray head = "HTTP/1.1 " + QByteArray::number(code) + " Error\r\nContent-Length: 0\r\n";
                if (code == 401)
                    head += "WWW-Authenticate: Basic realm=\"CUPS\"\r\n";
                // Any 3xx status points the client at /printers/.
                if (code >= 300 && code < 400)
                    head += "Location: /printers/\r\n";
                sendAll(fd, head + "\r\n");
                continue;
            }
            const QByteArray response = answer(body);
            // Only the printer list is chunked; the connection then carries no further answer.
            if (behaviour.chunks != Chunks::None && operation == 0x4002) {
                sendInChunks(fd, response);
                holdOpen(fd);
                return close(fd);
            }
            const QByteArray status = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: "
                                    + QByteArray::number(response.size()) + "\r\n\r\n";
            if (behaviour.pieceBytes <= 0) {
                sendAll(fd, status);
                sendAll(fd, response);
                continue;
            }
            const QByteArray whole = status + response;
            // Status line and answer go out together in slices, so a piece may split the header;
            // e.g. 100-byte pieces every 50 ms send 1,000 bytes in 10 pieces over 450 ms.
            for (qsizetype at = 0; at < whole.size() && !stop; at += behaviour.pieceBytes) {
                if (at > 0)
                    pause(behaviour.pieceEveryMs);
                sendAll(fd, whole.mid(at, behaviour.pieceBytes));
            }
        }
        close(fd);
    }
    void close(int fd) { ::close(fd); }

    // Read on, never answered, until the client closes the connection or the server stops.
    void holdOpen(int fd)
    {
        while (!stop && readable(fd, 600000)) {
            char chunk[4096];
            if (::recv(fd, chunk, sizeof chunk, 0) <= 0)
                break;
        }
    }

    // The answer in chunks that never end, as behaviour.chunks says.
    void sendInChunks(int fd, const QByteArray& response)
    {
        // Size lines are lower-case hex, e.g. 300 bytes gives "12c\r\n".
        const auto size = [](qsizetype n) { return QByteArray::number(n, 16) + "\r\n"; };
        QByteArray bytes = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nTransfer-Encoding: chunked\r\n\r\n";
        switch (behaviour.chunks) {
        case Chunks::NoLastChunk:
            // Ends after the chunk's CRLF with no zero-size chunk, so the body never completes.
            sendAll(fd, bytes + size(response.size()) + response + "\r\n");
            return;
        case Chunks::LongerChunk:
            // Promises 4,096 more bytes than it sends and leaves out the chunk's CRLF.
            sendAll(fd, bytes + size(response.size() + 4096) + response);
            return;
        case Chunks::EndlessSize: {
            // The first digit of the next size goes with the first chunk.
            const qsizetype half = response.size() / 2;
            // E.g. a 1,000-byte answer sends a 1f4 chunk of 500 bytes, then a size line "1", "11",
            // "111" and on, one digit a second.
            sendAll(fd, bytes + size(half) + response.left(half) + "\r\n1");
            while (!stop) {
                pause(1000);
                // A failed send, as after the client has closed, ends the drip.
                if (::send(fd, "1", 1, MSG_NOSIGNAL) != 1)
                    return;
            }
            return;
        }
        case Chunks::None:
            return;
        }
    }

    void acceptLoop()
    {
        while (!stop) {
            pollfd p{listener, POLLIN, 0};
            // Polls in 50 ms slices so stop ends the loop; a failed poll or accept just tries
            // again.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // Each answer goes out at once (a "100 Continue" and the answer after it are not held
            // for the client's acknowledgement).
            const int on = 1;
            (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            const std::lock_guard<std::mutex> hold(threadsLock);
            // threadsLock guards the vector against the destructor taking threads from it at the
            // same time.
            threads.emplace_back([this, fd] { serve(fd); });
        }
    }
};

// The zeroed address has port 0, so bind takes a free port and getsockname reads back its number.
FakePrintServer::FakePrintServer(Behaviour behaviour, QStringList printers)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->behaviour = behaviour;
    m_shared->printers = std::move(printers);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // A socket bound to its port and not listening keeps the port its own and refuses every
    // connection to it.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || (!behaviour.refuse && ::listen(fd, 64) != 0) || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // On any failure the listener stays -1, so address() is empty and no thread runs.
        if (fd >= 0)
            ::close(fd);
        return;
    }
    m_shared->listener = fd;
    m_shared->port = ntohs(address.sin_port);
    // A refusing server builds no list and starts no thread; its bound socket only keeps the port.
    if (behaviour.refuse)
        return;
    // Built once, after port is known, since each full group carries the port in its URI.
    for (qsizetype i = 0; i < m_shared->printers.size(); ++i)
        m_shared->allPrinters.append(m_shared->printerGroup(m_shared->printers.at(i), i));
    const std::lock_guard<std::mutex> hold(m_shared->threadsLock);
    // The accept thread gets a raw pointer; the destructor joins it before the shared state goes.
    m_shared->threads.emplace_back([shared = m_shared.get()] { shared->acceptLoop(); });
}

FakePrintServer::~FakePrintServer()
{
    // Stop first so the threads leave their waits, then join them one at a time outside the lock,
    // since the accept loop may still take threadsLock to add a connection.
    m_shared->stop = true;
    for (;;) {
        std::thread t;
        {
            const std::lock_guard<std::mutex> hold(m_shared->threadsLock);
            if (m_shared->threads.empty())
                break;
            t = std::move(m_shared->threads.back());
            m_shared->threads.pop_back();
        }
        if (t.joinable())
            t.join();
    }
    // Closed only after the accept thread has ended, so that thread never polls a closed
    // descriptor.
    if (m_shared->listener >= 0)
        ::close(m_shared->listener);
}

QByteArray FakePrintServer::address() const
{
    return m_shared->listener < 0 ? QByteArray() : "127.0.0.1:" + QByteArray::number(m_shared->port);
}

int FakePrintServer::requests() const
{
    return m_shared->requests;
}

int FakePrintServer::documents() const
{
    return m_shared->documents;
}

qint64 FakePrintServer::documentBytes() const
{
    return m_shared->documentBytes;
}

QByteArray FakePrintServer::lastDocument() const
{
    // Copied under the lock, since a serving thread may replace it at any time.
    const std::lock_guard<std::mutex> hold(m_shared->documentLock);
    return m_shared->lastDocument;
}

int FakePrintServer::printerLists() const
{
    return m_shared->printerLists;
}

} // namespace testsupport

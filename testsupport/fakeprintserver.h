#pragma once

// A print server on the loopback address (for CUPS_SERVER) that speaks as much IPP over HTTP as
// the print system's client library asks of one: it lists its printers and the default one,
// describes a printer, and takes print jobs. How it answers is the test's: every request after a
// delay, or only the first requests (the later ones are read and held, never answered: a server
// that answered and then stops answering), each answer at once or a piece at a time (a large
// answer over a slow link), the list of printers in chunks that never end, or no connection at
// all (refused). It serves on threads of its own in the test process, so a child process of the
// test (testsupport::RunBoundedChild) can be its client; its counts are the test process's (a
// child sees them as they were when it began).

#include <QByteArray>
#include <QStringList>

#include <atomic>
#include <memory>

namespace testsupport {

class FakePrintServer {
public:
    // How the answer to the question for the printers is sent in chunks (Transfer-Encoding:
    // chunked); the connection is then held open, never closed by the server.
    enum class Chunks {
        None,         // not in chunks: with its length
        NoLastChunk,  // the whole answer in one chunk, and no last chunk after it
        LongerChunk,  // the whole answer in a chunk whose size promises 4 KiB more than it holds
        EndlessSize,  // half the answer in one chunk, then the next chunk's size a digit a second, never ending
    };
    struct Behaviour {
        int delayMs = 0;     // each answer after this long
        int answered = -1;   // only the first `answered` requests are answered (-1: all)
        bool holdJobs = false;    // a request that makes a job is read and held, never answered
        bool noJobNumber = false; // a job is taken, but the answer carries no job number
        int pieceBytes = 0;  // each answer sent this many bytes at a time (0: at once) ...
        int pieceEveryMs = 0;  // ... one piece every this long
        bool refuse = false;  // every connection is refused: the address names a port nobody listens on
        int httpStatus = 200;  // every request answered with this HTTP status and no answer (200: the answer)
        quint16 printersStatus = 0;  // the IPP status of the answer to the question for the printers (none then)
        bool fewAttributes = false;  // each printer described by the attributes the program asks for only
        int defaultPrinter = 0;  // the default printer: its place among the printers
        QStringList media = {};  // each printer's default paper, in the printers' order (beyond them: A4)
        // Printers listed but no longer described (removed since the list was read): a request for
        // one of them, as for a printer the server does not have, is answered "not found".
        QStringList gone = {};
        Chunks chunks = Chunks::None;
        // Where not empty: the question for the printers is answered once a file is there (a
        // test's child process lets the answer go when it is ready for it).
        QByteArray answerOnceThere = {};
    };
    // Printers by name; the default is the one at behaviour.defaultPrinter (the first).
    explicit FakePrintServer(Behaviour behaviour, QStringList printers = {QStringLiteral("Office")});
    ~FakePrintServer();
    FakePrintServer(const FakePrintServer&) = delete;
    FakePrintServer& operator=(const FakePrintServer&) = delete;

    // "127.0.0.1:port"; empty when no listener could be made.
    QByteArray address() const;
    // Requests read so far, and print documents taken (their bytes summed).
    int requests() const;
    int documents() const;
    qint64 documentBytes() const;
    // The last print document taken, and how often the list of printers was asked for.
    QByteArray lastDocument() const;
    int printerLists() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace testsupport

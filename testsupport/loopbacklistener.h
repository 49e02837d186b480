#pragma once

// A listener on the loopback address whose connections complete and are never read nor answered:
// a print server that never answers (for CUPS_SERVER), or a server a test checks nobody reached.
// And a watch of the event loop: the longest gap between the ticks of a 20 ms timer, which tells
// whether anything held the loop. A gap counts the time the thread worked or waited for something
// (a server, a file, a lock), not the time it stood ready while other processes had the machine's
// processors: a busy machine alone does not make a gap long.

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

#include "testsupport/boundedchild.h"

namespace testsupport {

class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    // "127.0.0.1:port"; empty when no listener could be made.
    const QByteArray& address() const { return m_address; }
    int port() const { return m_port; }
    // Whether a connection waits (looks 50 ms).
    bool connected() const;

private:
    int m_fd = -1;
    int m_port = 0;
    QByteArray m_address;
};

class LoopWatch {
public:
    LoopWatch();
    qint64 longestGap() const;
    // Milliseconds since the watch started, less the time this thread stood ready for a processor:
    // how long a call on this thread took, as a busy machine does not lengthen it.
    qint64 held() const;

private:

    qint64 m_readyAtStartNs = 0;
    QElapsedTimer m_clock;
    QTimer m_tick;
    qint64 m_last = 0;
    qint64 m_longestGap = 0;
};

// Runs `print` in a child bounded to 60 s, with CUPS_SERVER naming a listener that never answers.
// The child's status is print's, or 3 where the event loop was held 10 s or longer meanwhile; an
// alarm (SIGALRM) tells that the print waited for the server.
ChildEnd RunWithSilentPrintServer(const std::function<int()>& print);

} // namespace testsupport

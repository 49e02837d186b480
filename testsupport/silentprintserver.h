#pragma once

// A print server that takes connections and never answers: a listener on the loopback address
// that reads nothing and sends nothing, for CUPS_SERVER. And a watch of the event loop: the
// longest gap between the ticks of a 20 ms timer, which tells whether anything held the loop.

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>

namespace testsupport {

class SilentPrintServer {
public:
    SilentPrintServer();
    ~SilentPrintServer();
    SilentPrintServer(const SilentPrintServer&) = delete;
    SilentPrintServer& operator=(const SilentPrintServer&) = delete;
    // "127.0.0.1:port"; empty when no listener could be made.
    const QByteArray& address() const { return m_address; }

private:
    int m_fd = -1;
    QByteArray m_address;
};

class LoopWatch {
public:
    LoopWatch();
    qint64 longestGap() const;

private:
    QElapsedTimer m_clock;
    QTimer m_tick;
    qint64 m_last = 0;
    qint64 m_longestGap = 0;
};

} // namespace testsupport

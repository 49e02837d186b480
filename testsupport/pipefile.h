#pragma once

// A named pipe (FIFO) standing where a test expects a reader to refuse it. A reader that opens it
// anyway would wait for a writer for ever; so that a test of such a reader fails instead of
// hanging, a writer comes and goes at once whenever someone opens the pipe for reading (the
// reader then sees an empty file). opened() tells whether any reader opened it.

#include <QString>
#include <atomic>
#include <thread>

namespace testsupport {

class PipeFile {
public:
    explicit PipeFile(const QString& path);
    ~PipeFile();
    PipeFile(const PipeFile&) = delete;
    PipeFile& operator=(const PipeFile&) = delete;

    // Empty when the pipe was made; otherwise why not.
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    // How often a reader had the pipe open when the writer came.
    int opened() const { return m_opened.load(); }

private:
    QString m_path;
    QString m_error;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_opened{0};
    std::thread m_writer;
};

} // namespace testsupport

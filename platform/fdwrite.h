#pragma once

// Writing to a non-blocking descriptor without ever hanging on a device that takes no data.

#include <QByteArray>

#include <cstddef>

struct FdWriteResult {
    enum Status { Written, TimedOut, HungUp, Failed };
    Status status = Written;
    int error = 0;          // errno for Failed
    qsizetype written = 0;  // bytes written before the write stopped
};

// Writes all bytes, waiting for room at most budgetMs in total.
FdWriteResult writeAllWithin(int fd, const QByteArray& bytes, int budgetMs);

// Writes all `size` bytes to a file open at `fd` (blocking). 0 when all went; otherwise the
// system's error number of the write that failed: a write that takes part is followed by one for
// the rest, whose failure names the cause, and one that takes nothing is a full disk (ENOSPC).
int writeAll(int fd, const char* data, std::size_t size);

#pragma once

// Writing to a non-blocking descriptor without ever hanging on a device that takes no data.

#include <QByteArray>

struct FdWriteResult {
    enum Status { Written, TimedOut, HungUp, Failed };
    Status status = Written;
    int error = 0;          // errno for Failed
    qsizetype written = 0;  // bytes written before the write stopped
};

// Writes all bytes, waiting for room at most budgetMs in total.
FdWriteResult writeAllWithin(int fd, const QByteArray& bytes, int budgetMs);

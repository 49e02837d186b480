#pragma once

// Fuzzer inputs handed to readers that open files by path: the bytes lie in an anonymous
// in-memory file for the lifetime of the object, reachable by path().

#include <QString>
#include <cstddef>
#include <cstdint>

namespace testsupport {

class FuzzFile {
public:
    FuzzFile(const uint8_t* data, size_t size);
    ~FuzzFile();
    FuzzFile(const FuzzFile&) = delete;
    FuzzFile& operator=(const FuzzFile&) = delete;

    QString path() const { return m_path; }

private:
    int m_fd = -1;
    QString m_path;
};

} // namespace testsupport

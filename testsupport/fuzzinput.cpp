#include "testsupport/fuzzinput.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace testsupport {

FuzzFile::FuzzFile(const uint8_t* data, size_t size)
{
    m_fd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
    if (m_fd < 0)
        std::abort();  // the fuzzer cannot run without somewhere to put its input
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += size_t(n);
    }
    m_path = QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}

FuzzFile::~FuzzFile()
{
    ::close(m_fd);
}

} // namespace testsupport

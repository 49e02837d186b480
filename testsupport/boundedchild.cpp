/*
 * Forks a child that runs a test body under an address-space cap and an alarm, then reports how it
 * ended. The cap is measured in the parent before the fork, so the child starts with the same
 * mappings and may grow only by the headroom. The parent waits for the child and turns its wait
 * status into a ChildEnd.
 */
#include "testsupport/boundedchild.h"

#include <QFile>
#include <cerrno>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {
// The bytes of address space the process has mapped now.
long long mappedBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const long long pages = statm.readLine().split(' ').value(0).toLongLong();
    return pages * ::sysconf(_SC_PAGESIZE);
}
} // namespace

ChildEnd RunBoundedChild(int headroomMiB, int seconds, const std::function<int()>& body)
{
    // statm's first field counts pages: e.g. 50,000 pages of 4,096 bytes (204,800,000) plus 64 MiB
    // (67,108,864) gives a cap of 271,908,864 bytes.
    const long long limit = mappedBytes() + static_cast<long long>(headroomMiB) * 1024 * 1024;
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        ::alarm(static_cast<unsigned>(seconds));
        struct rlimit bound {};
        bound.rlim_cur = bound.rlim_max = static_cast<rlim_t>(limit);
        if (::setrlimit(RLIMIT_AS, &bound) != 0)
            ::_exit(126);
        int status = 125;
        try {
            status = body();
        } catch (...) {
            status = 125;
        }
        ::_exit(status);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) < 0 && errno == EINTR)
        ::waitpid(child, &status, 0);
    ChildEnd end;
    if (WIFEXITED(status)) {
        end.exited = true;
        end.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    return end;
}

} // namespace testsupport

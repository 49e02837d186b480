#pragma once

// Runs a piece of a test in a child process whose memory and time are bounded: its address space
// may grow by at most headroomMiB over what the test process has mapped now, and an alarm ends it
// after `seconds`. A reader that would take the machine's memory or wait for ever then fails the
// test instead of taking the test run with it.

#include <functional>

namespace testsupport {

struct ChildEnd {
    bool exited = false;  // ended by _exit: code is its status
    int code = -1;
    int signal = 0;       // ended by this signal (SIGALRM: out of time; SIGABRT: often out of memory)
    bool ok() const { return exited && code == 0; }
};

// body's return value is the child's exit status; an exception ends it with status 125.
ChildEnd RunBoundedChild(int headroomMiB, int seconds, const std::function<int()>& body);

} // namespace testsupport

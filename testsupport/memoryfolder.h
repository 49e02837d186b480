#pragma once

// A temporary folder in memory (a tmpfs, /dev/shm), for tests that time the window's thread while
// it writes files: a save there syncs at once, so what is measured is the program's own time and
// not a busy disk's (a sync on the test machine took up to a second while other builds wrote).
// Where no tmpfs is at hand, a folder in the system's temporary folder.

#include <QTemporaryDir>

namespace testsupport {

class MemoryFolder : public QTemporaryDir {
public:
    MemoryFolder();
};

} // namespace testsupport

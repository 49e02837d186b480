// SIGTERM while the program waits in a read that never returns (a stalled network file, a slow
// device; here a FIFO that nobody writes): the event loop never gets to the request, so the
// watch ends the program as the default action does, on a second SIGTERM at once and otherwise
// once the loop has not taken the request within the watchdog's time.

#include "platform/terminationwatch.h"
#include "testsupport/boundedchild.h"

#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

TEST(TerminationWatch, ARequestDuringABlockedReadEndsTheProgramAsTheDefaultActionDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("Plant.xml")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    struct Case {
        const char* name;
        int watchdogSeconds;  // 0: none
        int requests;         // SIGTERMs sent while the read waits
    };
    const Case cases[] = {
        {"a second SIGTERM ends it at once", 0, 2},
        {"one SIGTERM the loop does not take within the watchdog's time", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The child's own bound (an alarm after 60 s) ends it with SIGALRM if neither does.
        const testsupport::ChildEnd end = testsupport::RunBoundedChild(256, 60, [&] {
            bool taken = false;
            TerminationWatch watch([&taken] { taken = true; }, c.watchdogSeconds);
            if (!watch.isActive())
                return 3;
            // Opened for reading and writing so that the open does not wait; the read does.
            const int fd = ::open(fifo.constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0)
                return 4;
            std::thread sender([n = c.requests] {
                for (int i = 0; i < n; ++i) {
                    ::usleep(200000);
                    ::kill(::getpid(), SIGTERM);
                }
            });
            sender.detach();
            char byte = 0;
            [[maybe_unused]] const ssize_t read = ::read(fd, &byte, 1);
            return 5;  // the read returned: it should not have
        });
        EXPECT_FALSE(end.exited) << "exit status " << end.code;
        EXPECT_EQ(end.signal, SIGTERM);
    }
}

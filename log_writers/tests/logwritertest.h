#pragma once

// Test fixture of the log writers: a temporary log folder, a stepped clock, recorded message
// boxes and a text object with the writers' message.

#include "interfaces/textlookup.h"
#include "platform/clock.h"
#include "testsupport/messagerecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <sys/mount.h>
#include <unistd.h>

namespace logwriterstest {

class Texts : public ITextLookup {
public:
    QString GetResourceText(const QString& objectName, int number) override
    {
        return QStringLiteral("%1 %2").arg(objectName).arg(number);
    }
};

class LogWriterTest : public ::testing::Test {
protected:
    LogWriterTest() : clock(QDateTime(QDate(2026, 3, 12), QTime(8, 5, 9))) { previous = Clock::install(&clock); }
    ~LogWriterTest() override { Clock::install(previous); }

    QString dir() const { return tmp.path(); }
    // Files of the log folder, sorted by name.
    QStringList files() const { return QDir(tmp.path()).entryList(QDir::Files, QDir::Name); }
    // The lines of a file of the log folder; every line must end in CR LF.
    QStringList lines(const QString& name) const
    {
        QFile f(tmp.path() + u'/' + name);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<missing %1>").arg(name)};
        QString all = QString::fromLocal8Bit(f.readAll());
        if (all.isEmpty())
            return {};
        EXPECT_TRUE(all.endsWith(QLatin1String("\r\n"))) << name.toStdString();
        all.chop(2);
        const QStringList out = all.split(QStringLiteral("\r\n"));
        for (const QString& l : out)
            EXPECT_FALSE(l.contains(u'\n') || l.contains(u'\r')) << l.toStdString();
        return out;
    }
    void setTime(int h, int m, int s) { clock.setNow(QDateTime(clock.now().date(), QTime(h, m, s))); }
    void advance(qint64 ms) { clock.advance(ms); }

    QTemporaryDir tmp;
    ManualClock clock;
    Clock* previous = nullptr;
    testsupport::MessageRecorder boxes;
    Texts texts;
};

// The process's time zone set to zone (the TZ variable) for the life of the object.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        set(zone);
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    void set(const char* zone)
    {
        qputenv("TZ", zone);
        ::tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

// The moment of a UTC date and time, as the stepped clock is set to it.
inline QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// A folder on which the disk runs full after a few kilobytes: a small tmpfs when the test may
// mount one (root), else none (use /dev/full as the log file instead, which refuses every write).
class SmallDisk {
public:
    SmallDisk()
    {
        if (::geteuid() != 0 || !m_dir.isValid())
            return;
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=8k") == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace logwriterstest

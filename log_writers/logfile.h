#pragma once

// What the event and the current log writer share: the file-name template, the separator names,
// the start/stop window test, the date and time cells, and the open log file itself.

#include "platform/clock.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

class ITextLookup;

namespace logwriters {

// Replaces every occurrence of tag (angle brackets included, case-sensitive) in text. A "<" starts
// a pending tag that a ">" ends; a pending tag that does not match, or is never closed, passes
// through unchanged. A second "<" inside a pending tag is part of it.
QString ReplaceTag(const QString& text, const QString& tag, const QString& replacement);

// The log file name: path, a "/" and the template with <nr> (file number, four digits), <date>
// (yyyy-mm-dd) and <time> (hh-mm-ss) replaced.
QString BuildFileName(const QString& path, const QString& nameTemplate, int fileNumber, const QDateTime& now);

// The separator as stored from a let ("[TAB]" is a tab, "[SPACE]" a blank) and as a get returns it.
QString separatorFromName(const QString& name);
QString separatorName(const QString& stored);

// Short texts go into a line in fixed steps of kCopyStep bytes, each one load and one store.
constexpr std::size_t kCopyStep = 16;

// Copies size bytes from `from` to at and returns the end of the copy. Both sides need room for
// size rounded up to whole steps (the bytes past size are don't-care); at may lie anywhere from
// `from` + size on, as when a line repeats a part of itself.
inline char* copyInSteps(char* at, const char* from, std::size_t size)
{
    for (std::size_t i = 0; i < size; i += kCopyStep)
        std::memmove(at + i, from + i, kCopyStep);
    return at + size;
}

// A text of a line, kept both as set and as the bytes a line carries (see appendText). A short
// text (a separator, a yes or no) keeps its bytes inside the object, so writing it reads nothing
// but the object.
class LineText {
public:
    explicit LineText(const QString& text) { set(text); }
    void set(const QString& text);
    const QString& text() const { return m_text; }
    std::size_t size() const { return m_size; }
    void appendTo(std::string& out) const
    {
        if (m_size == 1)
            out.push_back(*bytes());
        else
            out.append(bytes(), m_size);
    }
    // Copies the bytes to at, which has room for size() rounded up to whole steps, and returns
    // their end.
    char* copyTo(char* at) const
    {
        if (m_size == 1) {
            *at = m_small[0];
            return at + 1;
        }
        return copyInSteps(at, bytes(), m_size);
    }

private:
    static constexpr std::size_t kSmall = 2 * kCopyStep;
    bool isSmall() const { return m_size + kCopyStep <= kSmall; }
    const char* bytes() const { return isSmall() ? m_small : m_bytes.data(); }

    std::size_t m_size = 0;
    char m_small[kSmall] = {};  // a short text's bytes, then room to copy them in whole steps
    std::string m_bytes;        // a longer text's bytes, then room to copy them in whole steps
    QString m_text;
};

// A writer's cell separator.
class Separator {
public:
    // name as a let stores it (see separatorFromName).
    void set(const QString& name) { m_text.set(separatorFromName(name)); }
    // As a get returns it.
    QString name() const { return separatorName(m_text.text()); }
    void appendTo(std::string& out) const { m_text.appendTo(out); }
    char* copyTo(char* at) const { return m_text.copyTo(at); }
    std::size_t size() const { return m_text.size(); }

private:
    LineText m_text{QStringLiteral(";")};
};

// One edge of a start/stop window: each of year, month and day 0 or equal to today's, hour,
// minute and second equal to the present time.
struct WindowEdge {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool matches(const QDateTime& now) const;
};

// Appends text in the system's 8-bit encoding (ASCII without allocating).
void appendText(std::string& out, const QString& text);
// The longest date or time text.
constexpr std::size_t kMaxTimeChars = 254;
// Appends now formatted with a strftime format; a result longer than kMaxTimeChars characters
// appends nothing.
void appendTime(std::string& out, const QString& format, const QDateTime& now);
// The same into buffer, which has room for kMaxTimeChars + 1 bytes; returns the text's size.
std::size_t formatTime(char* buffer, const QString& format, const QDateTime& now);
// Appends a whole number in decimal.
void appendNumber(std::string& out, int64_t value);

// The longest decimal text of an int64_t ("-9223372036854775808").
constexpr std::size_t kMaxNumberChars = 20;

// The decimal text of a whole number, made ahead of the cells that show it, so a line can write
// its cells without a check of room per cell and a text shown in several cells is made once.
// Texts made together (make) cost less each than texts made one at a time (set); a text is
// written only after it was made.
class NumberText {
public:
    // The texts of values[0 … n).
    static void make(const int64_t* values, NumberText* texts, std::size_t n);
    void set(int64_t value);
    // Writes the text to at, which has room for kMaxNumberChars (all of it may be overwritten),
    // and returns the text's end.
    char* copyTo(char* at) const
    {
        if (m_size == 0)
            return copyLongTo(at);
        if (m_value < 0)
            *at++ = '-';
        std::memcpy(at, &m_digits, 8);
        return at + m_size;
    }

private:
    // digits: the eight digits of the value's magnitude (below 100,000,000), see eightDigits.
    void setDigits(int64_t value, uint64_t digits);
    char* copyLongTo(char* at) const;

    // Set by make or set (left uninitialised, so that an array of texts costs nothing before).
    int64_t m_value;
    uint64_t m_digits;  // up to eight digit characters, the first at the lowest address
    int m_size;         // their number; 0 for a number of more digits
};

// A local wall time: milliseconds since 1970-01-01 00:00 of the local calendar. Its day and its
// second come from plain arithmetic; Qt's date and time types are built only where they are
// needed (the text of a new second, a window edge, a file name).
class LocalTime {
public:
    LocalTime() = default;
    explicit LocalTime(qint64 ms) : m_ms(ms) {}

    // Whole seconds since 1970-01-01 00:00.
    qint64 epochSecond() const { return floorDiv(m_ms, 1000); }
    // Julian day.
    qint64 day() const { return kJulianDayOf1970 + floorDiv(m_ms, kDayMs); }
    // Seconds since midnight.
    int secondOfDay() const { return int((m_ms - floorDiv(m_ms, kDayMs) * kDayMs) / 1000); }
    // The date and the time in the fields of a QDateTime whose time spec is UTC, so that reading
    // them converts nothing: use its date() and time(), never the moment it denotes.
    QDateTime dateTime() const { return QDateTime::fromMSecsSinceEpoch(m_ms, Qt::UTC); }

private:
    static constexpr qint64 kDayMs = 86'400'000;
    static constexpr qint64 kJulianDayOf1970 = 2'440'588;
    static qint64 floorDiv(qint64 a, qint64 b) { return a / b - (a % b < 0 ? 1 : 0); }

    qint64 m_ms = 0;
};

// A date or time cell of a line, formatted with a strftime format. The text is made again only
// when the second or the format differs from the last line's, so the lines written within one
// second share it; it depends on nothing but the date, the time of day and the format.
class TimeCell {
public:
    void append(std::string& out, const QString& format, const LocalTime& now)
    {
        update(format, now);
        out.append(m_text, m_size);
    }
    // Writes the text to at, which has room for it rounded up to whole steps (see copyInSteps),
    // and returns its end.
    char* copyTo(char* at, const QString& format, const LocalTime& now)
    {
        update(format, now);
        return copyInSteps(at, m_text, m_size);
    }

private:
    void update(const QString& format, const LocalTime& now)
    {
        if (!m_made || now.epochSecond() != m_second || !sameFormat(format))
            remake(format, now);
    }
    void remake(const QString& format, const LocalTime& now);
    // A format set once shares its characters with the one kept here, which spares comparing them.
    bool sameFormat(const QString& format) const
    {
        return format.size() == m_format.size() && (format.constData() == m_format.constData() || format == m_format);
    }

    QString m_format;
    qint64 m_second = 0;  // LocalTime::epochSecond of the text
    bool m_made = false;
    std::size_t m_size = 0;
    char m_text[kMaxTimeChars + kCopyStep] = {};
};

// The local wall time of the clock, for writers that need it on every line. The system's offset
// from UTC is looked up at most once per minute of the clock (at the first reading in a new
// minute, or when the clock went back), so a daylight-saving change or a new system time zone
// shows from the first line of the minute it takes effect in; in between a reading costs no
// time-zone lookup.
class LocalClock {
public:
    LocalTime now()
    {
        // On the system clock the time comes straight from the system (as
        // QDateTime::currentMSecsSinceEpoch reads it); an installed clock is asked.
        qint64 utc;
        if (Clock::isSystem()) {
            timespec t{};
            clock_gettime(CLOCK_REALTIME, &t);
            utc = qint64{t.tv_sec} * 1000 + t.tv_nsec / 1'000'000;
        } else {
            utc = Clock::instance().msecsSinceEpoch();
        }
        if (utc < m_from || utc >= m_until) [[unlikely]]
            lookUpOffset(utc);
        return LocalTime(utc + m_offsetMs);
    }

private:
    void lookUpOffset(qint64 utc);

    qint64 m_from = 0;   // the offset holds for clock readings in [m_from, m_until)
    qint64 m_until = 0;
    qint64 m_offsetMs = 0;
};

// One log file, written a line at a time. A new file never replaces an existing one: when the
// name is taken the next free number is used. Each line goes to the system as one write, so a
// crash of the program loses no line written before; a line the system refuses (full disk, file
// size limit, I/O error) is taken back whole and reported as failed.
class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Creates the file named by BuildFileName(path, nameTemplate, fileNumber, now). When that
    // name exists, fileNumber is raised until the name is free; a template whose name does not
    // depend on the number gets "_nnnn" before its extension. False when no file could be
    // created; error() then holds the system's error number.
    bool create(const QString& path, const QString& nameTemplate, int& fileNumber, const QDateTime& now);
    bool isOpen() const { return m_fd >= 0; }
    void close();

    // Writes bytes (one or more whole lines). False when they could not all be written: the
    // file then ends after the last line written before, and error() holds the error number.
    bool write(std::string_view bytes);

    const QString& name() const { return m_name; }
    int error() const { return m_error; }

    // Closes this file and starts the next one: fileNumber is raised, the file created as
    // create() does and its first lines written.
    enum class Start { Started, NotCreated, FirstLinesRefused };
    Start startNext(const QString& path, const QString& nameTemplate, int& fileNumber, const QDateTime& now,
                    const std::string& firstLines);

private:
    int m_fd = -1;
    QString m_name;
    int m_error = 0;
};

// The header text and the comment, each on a line of its own.
void appendHeaderLines(std::string& out, const QString& headerText, const QString& comment);

// What a writer shows when its file refuses a line: the log has stopped, the lines written
// before are kept. The text comes from the language file (section ProtocolFile).
void reportWriteFailure(ITextLookup* texts, const QString& title, const QString& fileName, int error);

} // namespace logwriters

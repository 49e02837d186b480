/*
 * Turns log settings and values into the bytes of log lines, and manages the file those lines go
 * to. File names come from a template whose tags ReplaceTag fills; separators, yes/no texts, times
 * and numbers become byte texts that a writer copies into a line. Some copies run in whole
 * kCopyStep blocks, so those texts keep padding after their bytes. LogFile creates a file under a
 * free name with create or startNext, then takes whole lines through write until close or
 * destruction.
 */
#include "log_writers/logfile.h"

#include "interfaces/textlookup.h"
#include "log_writers/log_writerslog.h"
#include "platform/clock.h"
#include "platform/messageservice.h"

#include <QFile>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace logwriters {

QString ReplaceTag(const QString& text, const QString& tag, const QString& replacement)
{
    QString out;
    QString pending;
    bool collecting = false;
    for (const QChar c : text) {
        // A "<" inside a pending tag keeps collecting, so "<x<nr>" ends as one pending "<x<nr>"
        // that does not equal "<nr>" and passes through unchanged.
        if (c == u'<')
            collecting = true;
        if (!collecting) {
            out += c;
            continue;
        }
        pending += c;
        if (c == u'>') {
            out += (pending == tag) ? replacement : pending;
            pending.clear();
            collecting = false;
        }
    }
    out += pending;
    return out;
}

// Example: path "/var/log", template "run_<nr>_<date>.txt", number 7 on 2024-03-05 gives
// "/var/log/run_0007_2024-03-05.txt". No replacement contains "<", so no replacement can form a
// new tag.
QString BuildFileName(const QString& path, const QString& nameTemplate, int fileNumber, const QDateTime& now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    QString name = path + u'/' + nameTemplate;
    name = ReplaceTag(name, QStringLiteral("<nr>"), QString::asprintf("%04d", fileNumber));
    name = ReplaceTag(name, QStringLiteral("<date>"), QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day()));
    name = ReplaceTag(name, QStringLiteral("<time>"), QString::asprintf("%02d-%02d-%02d", t.hour(), t.minute(), t.second()));
    return name;
}

QString separatorFromName(const QString& name)
{
    if (name == QLatin1String("[TAB]"))
        return QStringLiteral("\t");
    if (name == QLatin1String("[SPACE]"))
        return QStringLiteral(" ");
    // A null name is stored as an empty, non-null text.
    return name.isNull() ? QStringLiteral("") : name;
}

QString separatorName(const QString& stored)
{
    if (stored == QLatin1String("\t"))
        return QStringLiteral("[TAB]");
    if (stored == QLatin1String(" "))
        return QStringLiteral("[SPACE]");
    // Reverses separatorFromName: "[TAB]" is stored as a tab and returned as "[TAB]"; any other
    // text is returned as stored.
    return stored;
}

void LineText::set(const QString& text)
{
    m_text = text;
    m_bytes.clear();
    appendText(m_bytes, m_text);
    m_size = m_bytes.size();
    // The zero padding lets copyInSteps read whole 16-byte steps past the text's end.
    m_bytes.append(kCopyStep, '\0');
    std::memset(m_small, 0, sizeof m_small);
    // Small means size at most 16: the bytes plus one step of padding then fit in m_small, and the
    // heap string is dropped.
    if (isSmall()) {
        std::memcpy(m_small, m_bytes.data(), m_size);
        m_bytes = std::string();
    }
}

bool WindowEdge::matches(const QDateTime& now) const
{
    const QDate d = now.date();
    const QTime t = now.time();
    // Zero date fields match any day, but the time must match to the second, so an edge matches
    // during one second only.
    return (year == 0 || year == d.year()) && (month == 0 || month == d.month()) && (day == 0 || day == d.day())
        && hour == t.hour() && minute == t.minute() && second == t.second();
}

void LocalClock::lookUpOffset(qint64 utc)
{
    constexpr qint64 kMinute = 60'000;
    m_offsetMs = qint64{QDateTime::fromMSecsSinceEpoch(utc).offsetFromUtc()} * 1000;
    // Rounds down to the minute, also before 1970: utc -1 gives m_from -60000, since the plain
    // remainder would be negative.
    m_from = utc - ((utc % kMinute) + kMinute) % kMinute;
    m_until = m_from + kMinute;
}

void appendText(std::string& out, const QString& text)
{
    // ASCII goes over byte by byte; any other character sends the whole text through the
    // system's encoding instead.
    const size_t start = out.size();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            // Drops the ASCII bytes already pushed, so the whole text is encoded once, not just
            // its tail.
            out.resize(start);
            const QByteArray encoded = text.toLocal8Bit();
            out.append(encoded.constData(), size_t(encoded.size()));
            return;
        }
        out.push_back(static_cast<char>(u));
    }
}

void appendTime(std::string& out, const QString& format, const QDateTime& now)
{
    char buffer[kMaxTimeChars + 1];
    out.append(buffer, formatTime(buffer, format, now));
}

std::size_t formatTime(char* buffer, const QString& format, const QDateTime& now)
{
    if (format.isEmpty())
        return 0;
    const QDate d = now.date();
    const QTime t = now.time();
    std::tm tm{};
    tm.tm_year = d.year() - 1900;
    tm.tm_mon = d.month() - 1;
    tm.tm_mday = d.day();
    tm.tm_hour = t.hour();
    tm.tm_min = t.minute();
    tm.tm_sec = t.second();
    // Qt counts Monday 1 to Sunday 7 and tm counts Sunday 0, so 7 % 7 maps Sunday to 0.
    tm.tm_wday = d.dayOfWeek() % 7;
    tm.tm_yday = d.dayOfYear() - 1;
    tm.tm_isdst = -1;
    char fmt[256];
    std::string longFormat;
    const char* f = fmt;
    // Short all-ASCII formats are copied into a stack buffer; a NUL or non-ASCII character, or 256
    // characters or more, switches to the local 8-bit encoding.
    bool ascii = format.size() < qsizetype(sizeof(fmt));
    if (ascii) {
        qsizetype i = 0;
        for (const QChar c : format) {
            if (c.unicode() >= 0x80 || c.unicode() == 0) {
                ascii = false;
                break;
            }
            fmt[i++] = static_cast<char>(c.unicode());
        }
        fmt[i] = '\0';
    }
    if (!ascii) {
        longFormat = format.toLocal8Bit().toStdString();
        f = longFormat.c_str();
    }
    // strftime returns 0 when the text plus its NUL exceeds the buffer, so an overlong result
    // gives size 0.
    return std::strftime(buffer, kMaxTimeChars + 1, f, &tm);
}

void TimeCell::remake(const QString& format, const LocalTime& now)
{
    // m_text holds kMaxTimeChars plus one copy step, so copyTo's block copies stay inside it.
    m_size = formatTime(m_text, format, now.dateTime());
    m_format = format;
    m_second = now.epochSecond();
    m_made = true;
}

namespace {

constexpr uint64_t kEightDigitLimit = 100'000'000;

uint64_t magnitudeOf(int64_t value)
{
    // Negating in unsigned arithmetic keeps INT64_MIN defined: its magnitude is 2^63.
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// The eight decimal digits of v < 100,000,000 (leading zeros included), each as its value 0 … 9,
// the first in the lowest byte: v is split into halves of four digits, those into pairs and the
// pairs into digits, every part of a step at once, dividing by multiplying with the reciprocals
// of 100 and 10 (exact for the parts' ranges, below 10,000 and 100).
uint64_t eightDigits(uint32_t v)
{
    // Example v = 12345678: halves hold 1234 and 5678; hundreds 12 and 56; pairs 12, 34, 56, 78;
    // the bytes from the lowest up are 1, 2, 3, 4, 5, 6, 7, 8.
    const uint64_t halves = (v / 10000) | (uint64_t{v % 10000} << 32);
    const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F'0000007Full;
    const uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
    const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F'000F000Full;
    return tens | ((pairs - tens * 10) << 8);
}

#if defined(__SSE2__)
// The same for two numbers, one in each half of a vector register (the 16-bit products taking
// the reciprocals 5243 / 2^19 and 6554 / 2^16).
void eightDigits(uint32_t a, uint32_t b, uint64_t& digitsA, uint64_t& digitsB)
{
    const __m128i v = _mm_set_epi64x(b, a);
    const __m128i high = _mm_srli_epi64(_mm_mul_epu32(v, _mm_set1_epi32(int(0xd1b71759u))), 45);  // v / 10,000
    const __m128i low = _mm_sub_epi32(v, _mm_mul_epu32(high, _mm_set1_epi32(10000)));
    const __m128i halves = _mm_or_si128(high, _mm_slli_epi64(low, 32));
    const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(halves, _mm_set1_epi32(5243)), 3);
    const __m128i rest = _mm_sub_epi16(halves, _mm_mullo_epi16(hundreds, _mm_set1_epi32(100)));
    const __m128i pairs = _mm_or_si128(hundreds, _mm_slli_epi32(rest, 16));
    const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
    const __m128i ones = _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
    const __m128i digits = _mm_or_si128(tens, _mm_slli_epi16(ones, 8));
    digitsA = static_cast<uint64_t>(_mm_cvtsi128_si64(digits));
    digitsB = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(digits, digits)));
}
#else
void eightDigits(uint32_t a, uint32_t b, uint64_t& digitsA, uint64_t& digitsB)
{
    digitsA = eightDigits(a);
    digitsB = eightDigits(b);
}
#endif

} // namespace

inline void NumberText::setDigits(int64_t value, uint64_t digits)
{
    // The text starts after the leading zeros; the last digit always counts.
    const int zeros = __builtin_ctzll(digits | (uint64_t{1} << 56)) / 8;
    m_value = value;
    // Shifting out the leading zeros shifts in zero bytes, which the OR turns into '0' characters
    // past m_size.
    m_digits = (digits >> (8 * zeros)) | 0x30303030'30303030ull;
    // The first digit goes to the lowest address.
    if constexpr (std::endian::native == std::endian::big)
        m_digits = __builtin_bswap64(m_digits);
    m_size = 8 - zeros;
}

void NumberText::make(const int64_t* values, NumberText* texts, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 1 < n; i += 2) {
        const uint64_t a = magnitudeOf(values[i]);
        const uint64_t b = magnitudeOf(values[i + 1]);
        // One value too large sends both values of the pair through set; the large one gets size 0
        // and is written later with to_chars.
        if (a >= kEightDigitLimit || b >= kEightDigitLimit) {
            texts[i].set(values[i]);
            texts[i + 1].set(values[i + 1]);
            continue;
        }
        uint64_t digitsA = 0;
        uint64_t digitsB = 0;
        eightDigits(static_cast<uint32_t>(a), static_cast<uint32_t>(b), digitsA, digitsB);
        texts[i].setDigits(values[i], digitsA);
        texts[i + 1].setDigits(values[i + 1], digitsB);
    }
    // With an odd n the last value has no partner and is made alone.
    if (i < n)
        texts[i].set(values[i]);
}

void NumberText::set(int64_t value)
{
    const uint64_t magnitude = magnitudeOf(value);
    if (magnitude >= kEightDigitLimit) {
        m_value = value;
        m_size = 0;
        return;
    }
    setDigits(value, eightDigits(static_cast<uint32_t>(magnitude)));
}

char* NumberText::copyLongTo(char* at) const
{
    // Twenty characters fit any int64_t, the minimum with its sign included.
    return std::to_chars(at, at + kMaxNumberChars, m_value).ptr;
}

void appendNumber(std::string& out, int64_t value)
{
    NumberText text;
    text.set(value);
    char buffer[kMaxNumberChars];
    // copyTo may write nine bytes (sign plus eight digits) even for a short number; the buffer has
    // room for twenty.
    out.append(buffer, size_t(text.copyTo(buffer) - buffer));
}

namespace {

// The name with "_nnnn" before the extension of its last component.
QString withNumber(const QString& name, int number)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    qsizetype dot = name.lastIndexOf(u'.');
    // A dot at or before the last slash, or right after it, is not an extension: "/logs/run.txt"
    // becomes "/logs/run_0003.txt", but "/logs/.hidden" becomes "/logs/.hidden_0003".
    if (dot <= slash + 1)
        dot = name.size();
    return name.left(dot) + QString::asprintf("_%04d", number) + name.mid(dot);
}

} // namespace

LogFile::~LogFile()
{
    close();
}

bool LogFile::create(const QString& path, const QString& nameTemplate, int& fileNumber, const QDateTime& now)
{
    close();
    m_error = 0;
    // Whether the number shows in the name at all.
    const bool numbered = BuildFileName(path, nameTemplate, 1, now) != BuildFileName(path, nameTemplate, 2, now);
    constexpr int kMaxTries = 10000;
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        QString name = BuildFileName(path, nameTemplate, fileNumber, now);
        // An unnumbered template first tries its plain name; later attempts try name_nnnn with the
        // current fileNumber, which is raised only after a number has been tried.
        if (!numbered && attempt > 0)
            name = withNumber(name, fileNumber);
        const QByteArray encoded = QFile::encodeName(name);
        // O_EXCL makes creation fail on any existing name, so no earlier file is truncated; 0666
        // is reduced by the process umask.
        int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) {
            // A character device (/dev/null and the like) is written, never replaced; any other
            // existing name is an earlier log and is left alone.
            struct stat st {};
            if (::stat(encoded.constData(), &st) == 0 && S_ISCHR(st.st_mode)) {
                fd = ::open(encoded.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
            } else {
                if (numbered || attempt > 0)
                    ++fileNumber;
                continue;
            }
        }
        // Errors other than a taken name, such as a missing directory or no permission, stop at
        // once with no further name tried.
        if (fd < 0) {
            m_error = errno;
            qCWarning(lcLogWriters) << "cannot create log file" << name << std::strerror(m_error);
            return false;
        }
        m_fd = fd;
        m_name = name;
        return true;
    }
    // All 10000 names were taken.
    m_error = EEXIST;
    qCWarning(lcLogWriters) << "no free log file name for" << nameTemplate << "in" << path;
    return false;
}

void LogFile::close()
{
    if (m_fd >= 0) {
        if (::close(m_fd) != 0)
            qCWarning(lcLogWriters) << "closing log file" << m_name << std::strerror(errno);
        // Reset even when close fails, so a later close or the destructor never closes the
        // descriptor twice.
        m_fd = -1;
    }
}

bool LogFile::write(std::string_view bytes)
{
    if (m_fd < 0)
        return false;
    const char* p = bytes.data();
    size_t left = bytes.size();
    size_t done = 0;
    // write may take only part of the bytes, so the loop continues from done until all are
    // written.
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p + done, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes made no progress; it is reported as a full disk so the loop
            // cannot spin.
            m_error = n < 0 ? errno : ENOSPC;
            if (done > 0) {
                // Take the part of the line back, so the file ends with the last whole line.
                const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
                // Example: 60 of 100 bytes written, then a failure: the file is cut back by 60
                // bytes to the end of the last whole line.
                if (end < 0 || ::ftruncate(m_fd, end - off_t(done)) != 0)
                    qCWarning(lcLogWriters) << "cannot take back a part line of" << m_name << std::strerror(errno);
            }
            qCWarning(lcLogWriters) << "writing log file" << m_name << std::strerror(m_error);
            return false;
        }
        done += size_t(n);
        left -= size_t(n);
    }
    return true;
}

LogFile::Start LogFile::startNext(const QString& path, const QString& nameTemplate, int& fileNumber, const QDateTime& now,
                                  const std::string& firstLines)
{
    close();
    // The number is raised before create, so the new file is never given the number just used.
    ++fileNumber;
    if (!create(path, nameTemplate, fileNumber, now))
        return Start::NotCreated;
    if (!firstLines.empty() && !write(firstLines))
        return Start::FirstLinesRefused;
    return Start::Started;
}

void appendHeaderLines(std::string& out, const QString& headerText, const QString& comment)
{
    appendText(out, headerText);
    // CRLF line ends are written on every platform.
    out += "\r\n";
    appendText(out, comment);
    out += "\r\n";
}

void reportWriteFailure(ITextLookup* texts, const QString& title, const QString& fileName, int error)
{
    // The message is the looked-up text, a blank line, the file name, then the system's text for
    // error on a line of its own.
    const QString prompt = lookupText(texts, QStringLiteral("ProtocolFile"), 60) + QStringLiteral("\n\n") + fileName
        + QStringLiteral("\n") + QString::fromLocal8Bit(std::strerror(error));
    MessageService::instance().MsgBox(prompt, vb::vbExclamation, title);
}

} // namespace logwriters

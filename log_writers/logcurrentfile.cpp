/*
 * Averages the breaker's current samples over intervals of Intervall seconds and writes one line
 * per interval into files that LogWriter opens and splits. Each AddCurrents call settles from the
 * start/stop window and the day whether the sample counts, folds a valid sample into sums, minima
 * and maxima, and lets WriteIntervalLine decide whether the interval is over. A due line is built
 * by currentLine in a reused buffer whose stamp survives between lines of the same second, and the
 * accumulators then restart.
 */
#include "log_writers/logcurrentfile.h"

#include <algorithm>
#include <cstring>


using logwriters::appendNumber;
using logwriters::appendText;
using logwriters::LocalTime;

// Each heading is channel, then kind, then statistic, stored as [kind][statistic][channel]: kind
// Rel, statistic Max and channel LIN give LINRelMax, while averages get no suffix, as in L1Abs.
LogCurrentFile::Headings LogCurrentFile::defaultHeadings()
{
    Headings h;
    const char* const channel[] = {"L1", "L2", "L3", "LIN", "LIDN"};
    const char* const kind[] = {"Abs", "Rel"};
    const char* const statistic[] = {"", "Min", "Max"};
    for (int k = 0; k < 2; ++k)
        for (int s = 0; s < 3; ++s)
            for (int c = 0; c < 5; ++c)
                h[k][s][c] = QString::fromLatin1(channel[c]) + QLatin1String(kind[k]) + QLatin1String(statistic[s]);
    return h;
}

LogCurrentFile::LogCurrentFile()
    : LogWriter("LogCurrentFile", "current log", QStringLiteral("KyrCurrents_<date>_<time>_<nr>.csv"), -1)
{
}

LogCurrentFile::~LogCurrentFile() = default;

int32_t LogCurrentFile::Activate()
{
    const LocalTime now = m_clock.now();
    if (!startRun(now))
        return 0;
    ResetSums(now);
    return openFirstFile();
}

void LogCurrentFile::ResetSums(const LocalTime& now)
{
    m_count = 0;
    m_relMissing = {};
    m_sum = {};
    m_min = {};
    m_max = {};
    m_lastLineTime = now.secondOfDay();
    m_storedDay = now.day();
}

void LogCurrentFile::AddCurrents(int32_t l1Abs, int32_t l2Abs, int32_t l3Abs, int32_t lNAbs, int32_t lIDNAbs,
                                 int32_t l1Rel, int32_t l2Rel, int32_t l3Rel, int32_t lNRel, int32_t lIDNRel,
                                 int16_t valid)
{
    if (!m_active)
        return;
    // One reading of the clock serves the whole sample.
    const LocalTime now = m_clock.now();
    const bool recording = m_direct || windowTick(
        now,
        // The first interval starts at the start second.
        [&] { ResetSums(now); },
        // The samples gathered so far are written at once.
        [&] { WriteIntervalLine(now, true); });
    // With day split on, a change of day seen while recording closes the interval early so its
    // line still lands in the old day's file; writing and opening can each deactivate the writer,
    // hence the m_active checks after each.
    if (m_dateSplit) {
        if (!recording)
            return;
        const qint64 today = now.day();
        if (today != m_storedDay) {
            // The running interval's line goes into the old file, then the next file begins.
            WriteIntervalLine(now, true);
            if (!m_active)
                return;
            m_storedDay = today;
            OpenNewFile();
            if (!m_active)
                return;
        }
    }
    if (!recording)
        return;
    // Only valid samples feed the statistics, but every sample reaches WriteIntervalLine, so an
    // interval with none still yields a line of empty cells.
    if (valid == -1) {
        const int32_t abs[5] = {l1Abs, l2Abs, l3Abs, lNAbs, lIDNAbs};
        const int32_t rel[5] = {l1Rel, l2Rel, l3Rel, lNRel, lIDNRel};
        const bool first = m_count == 0;
        for (int c = 0; c < 5; ++c)
            m_relMissing[c] = m_relMissing[c] || rel[c] == kNoValue;
        for (int k = 0; k < 2; ++k) {
            const int32_t* v = k == Abs ? abs : rel;
            for (int c = 0; c < 5; ++c) {
                m_sum[k][c] += v[c];
                m_max[k][c] = first ? v[c] : std::max(m_max[k][c], v[c]);
                m_min[k][c] = first ? v[c] : std::min(m_min[k][c], v[c]);
            }
        }
        ++m_count;
    }
    WriteIntervalLine(now, false);
}

void LogCurrentFile::WriteIntervalLine(const LocalTime& now, bool force)
{
    const int second = now.secondOfDay();
    const qint64 day = now.day();
    // One day is added when the day differs: last line at second 86390 and now second 5 of the
    // next day gives 5 - 86390 + 86400 = 15.
    const int elapsed = second - m_lastLineTime + (day != m_storedDay ? 86400 : 0);
    if (!force) {
        if (elapsed < 0) {
            // The clock went back: the interval starts again now, keeping its samples.
            m_lastLineTime = second;
            m_storedDay = day;
            return;
        }
        // With Intervall 60 and the last line at second 36000, nothing is written at 36059 and the
        // line goes out at 36060.
        if (elapsed < m_Intervall)
            return;
    }
    // The line is made without the virtual call of writeLine.
    if (startLine())
        putLine(currentLine(now));
    // The interval restarts even when startLine refused the line, so its samples are not carried
    // over.
    ResetSums(now);
}

template <typename F>
void LogCurrentFile::forEachChannel(F f) const
{
    if (m_LogI123) {
        f(L1);
        f(L2);
        f(L3);
    }
    if (m_LogIN)
        f(N);
    if (m_LogIDN)
        f(IDN);
}

template <typename F>
void LogCurrentFile::forEachColumn(F f) const
{
    // Absolute columns come before relative ones; within a kind the averages come first, then
    // minima and maxima only when LogMinMax is set, each over the channels in forEachChannel's
    // order.
    for (Kind k : {Abs, Rel}) {
        if (!(k == Abs ? m_bLogAvsValues : m_LogRelativeValues))
            continue;
        for (Statistic s : {Avg, Min, Max}) {
            if (s != Avg && !m_LogMinMax)
                continue;
            forEachChannel([&](Channel c) { f(k, s, c); });
        }
    }
}

void LogCurrentFile::appendHeadline(std::string& out) const
{
    appendText(out, m_sNR);
    m_separator.appendTo(out);
    appendText(out, m_sDate);
    m_separator.appendTo(out);
    appendText(out, m_sTime);
    forEachColumn([&](Kind k, Statistic s, Channel c) {
        m_separator.appendTo(out);
        appendText(out, m_heading[k][s][c]);
    });
    m_separator.appendTo(out);
    appendText(out, m_sValid);
    out += "\r\n";
}

void LogCurrentFile::makeStamp(char* buf, const LocalTime& now)
{
    const QDateTime dt = now.dateTime();
    char* at = buf + kNumberZone;
    at = m_separator.copyTo(at);
    at += logwriters::formatTime(at, m_dateFormat, dt);
    at = m_separator.copyTo(at);
    at += logwriters::formatTime(at, m_timeFormat, dt);
    m_stampEnd = std::size_t(at - buf);
    m_stampSecond = now.epochSecond();
    m_stampBuffer = buf;
    m_stampMade = true;
}

std::string_view LogCurrentFile::currentLine(const LocalTime& now)
{
    using logwriters::kCopyStep;
    using logwriters::kMaxNumberChars;
    using logwriters::kMaxTimeChars;
    const logwriters::LineText& valid = m_count > 0 ? m_sTrue : m_sFalse;
    // Room for the line's widest form (and for copying in whole steps, and for the stamp's
    // texts as strftime makes them).
    const std::size_t sep = m_separator.size();
    const std::size_t room = kNumberZone + 2 * (sep + kMaxTimeChars + 1 + kCopyStep)
                             + kMaxValueColumns * (kMaxNumberChars + sep) + sep + valid.size() + 2 + 3 * kCopyStep;
    char* buf = m_inlineLine;
    // The long buffer only grows; a resize may move its data, which the buffer check below catches
    // by remaking the stamp.
    if (room > kInlineLine) [[unlikely]] {
        if (m_longLine.size() < room)
            m_longLine.resize(room);
        buf = m_longLine.data();
    }
    if (!m_stampMade || now.epochSecond() != m_stampSecond || buf != m_stampBuffer) [[unlikely]]
        makeStamp(buf, now);
    // The number, made apart, goes in so that it ends where the stamp begins; the bytes before
    // it in the zone are not part of the line.
    char number[kNumberZone + kMaxNumberChars];
    logwriters::NumberText lineNumber;
    lineNumber.set(m_lineNumber);
    const char* const numberEnd = lineNumber.copyTo(number + kNumberZone);
    std::memcpy(buf, numberEnd - kNumberZone, kNumberZone);
    char* const start = buf + kNumberZone - (numberEnd - (number + kNumberZone));
    char* at = buf + m_stampEnd;
    if (m_count == 0) {
        // No valid sample: the cells stay empty.
        forEachColumn([&](Kind, Statistic, Channel) { at = m_separator.copyTo(at); });
    } else if (m_count == 1) {
        // One sample: it is the interval's average, minimum and maximum, so a kind's columns of
        // minima and maxima repeat those of its averages.
        int64_t value[10];
        for (int k = 0; k < 2; ++k)
            for (int c = 0; c < 5; ++c)
                value[k * 5 + c] = m_sum[k][c];
        logwriters::NumberText text[10];
        logwriters::NumberText::make(value, text, 10);
        for (Kind k : {Abs, Rel}) {
            if (!(k == Abs ? m_bLogAvsValues : m_LogRelativeValues))
                continue;
            char* const averages = at;
            forEachChannel([&](Channel c) {
                at = m_separator.copyTo(at);
                if (k == Abs || !m_relMissing[c])
                    at = text[k * 5 + c].copyTo(at);
            });
            if (m_LogMinMax) {
                const std::size_t size = std::size_t(at - averages);
                // The averages block, separators included, is copied twice to make the minimum and
                // maximum columns, in forEachColumn's order.
                at = logwriters::copyInSteps(at, averages, size);
                at = logwriters::copyInSteps(at, averages, size);
            }
        }
    } else {
        int64_t value[kMaxValueColumns];  // [statistic][kind][channel]
        for (int k = 0; k < 2; ++k) {
            for (int c = 0; c < 5; ++c) {
                // value is indexed statistic*10 + kind*5 + channel, so the relative maximum of N
                // sits at 20 + 5 + 3 = 28; a sum of -7 over 2 samples averages to -3.
                value[k * 5 + c] = m_sum[k][c] / m_count;  // truncated toward zero
                value[10 + k * 5 + c] = m_min[k][c];
                value[20 + k * 5 + c] = m_max[k][c];
            }
        }
        logwriters::NumberText text[kMaxValueColumns];
        logwriters::NumberText::make(value, text, m_LogMinMax ? kMaxValueColumns : 10);
        forEachColumn([&](Kind k, Statistic s, Channel c) {
            at = m_separator.copyTo(at);
            if (k == Abs || !m_relMissing[c])
                at = text[s * 10 + k * 5 + c].copyTo(at);
        });
    }
    at = m_separator.copyTo(at);
    at = valid.copyTo(at);
    *at++ = '\r';
    *at++ = '\n';
    // The view runs from the number's first digit to the CRLF and points into the buffer, so it
    // holds only until the next line is made.
    return {start, std::size_t(at - start)};
}

#pragma once

// The current log writer: every Intervall seconds one delimited line with the averages and,
// when chosen, the minima and maxima of the valid samples of the breaker's five currents (L1,
// L2, L3, N, IDN, each absolute and relative) handed over every 250 ms with AddCurrents. Files
// follow the rules of the event log (name template, header, headline, line limit, day split,
// start/stop window).
//
// Flags are taken as 32-bit integers (any non-zero value is true) and reported as 1 or 0;
// IsRecording answers -1 or 0. Time comes from Clock::instance().
//
// A line the file refuses (full disk, I/O error) stops the log: the writer deactivates, shows a
// message (title "LogCurrentFile") and every line written before stays in the file.

#include "log_writers/logwriter.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ITextLookup;

class LogCurrentFile final : public logwriters::LogWriter {
public:
    LogCurrentFile();
    ~LogCurrentFile() override;

    // A relative current that is no value (its reference is not available): that channel's
    // relative cells of the interval stay empty.
    static constexpr int32_t kNoValue = INT32_MIN;
    // One sample; only valid == -1 marks it valid.
    void AddCurrents(int32_t l1Abs, int32_t l2Abs, int32_t l3Abs, int32_t lNAbs, int32_t lIDNAbs, int32_t l1Rel,
                     int32_t l2Rel, int32_t l3Rel, int32_t lNRel, int32_t lIDNRel, int16_t valid);
    // -1 when the first file was opened; 0 when already active or the file did not open (the
    // writer is active then all the same).
    int32_t Activate();

    QString Path() const { return m_path; }
    void setPath(const QString& v) { m_path = v; }
    QString Filename() const { return m_nameTemplate; }
    void setFilename(const QString& v) { m_nameTemplate = v; }
    int32_t Intervall() const { return m_Intervall; }
    void setIntervall(int32_t v) { m_Intervall = v; }
    int32_t MaxLines() const { return m_maxLines; }
    void setMaxLines(int32_t v) { m_maxLines = v; }
    int32_t Header() const { return m_header; }
    void setHeader(int32_t v) { m_header = v != 0; }
    int32_t DateSplitt() const { return m_dateSplit; }
    void setDateSplitt(int32_t v) { m_dateSplit = v != 0; }
    int32_t Headline() const { return m_headline; }
    void setHeadline(int32_t v) { m_headline = v != 0; }
    QString Separator() const { return m_separator.name(); }
    void setSeparator(const QString& v)
    {
        m_separator.set(v);
        m_stampMade = false;
    }
    QString Comment() const { return m_comment; }
    void setComment(const QString& v) { m_comment = v; }
    void setsHeaderText(const QString& v) { m_headerText = v; }

    int32_t StartYear() const { return m_start.year; }
    void setStartYear(int32_t v) { m_start.year = v; }
    int32_t StartMonth() const { return m_start.month; }
    void setStartMonth(int32_t v) { m_start.month = v; }
    int32_t StartDay() const { return m_start.day; }
    void setStartDay(int32_t v) { m_start.day = v; }
    int32_t StartHour() const { return m_start.hour; }
    void setStartHour(int32_t v) { m_start.hour = v; }
    int32_t StartMinute() const { return m_start.minute; }
    void setStartMinute(int32_t v) { m_start.minute = v; }
    int32_t StartSecond() const { return m_start.second; }
    void setStartSecond(int32_t v) { m_start.second = v; }
    int32_t StopYear() const { return m_stop.year; }
    void setStopYear(int32_t v) { m_stop.year = v; }
    int32_t StopMonth() const { return m_stop.month; }
    void setStopMonth(int32_t v) { m_stop.month = v; }
    int32_t StopDay() const { return m_stop.day; }
    void setStopDay(int32_t v) { m_stop.day = v; }
    int32_t StopHour() const { return m_stop.hour; }
    void setStopHour(int32_t v) { m_stop.hour = v; }
    int32_t StopMinute() const { return m_stop.minute; }
    void setStopMinute(int32_t v) { m_stop.minute = v; }
    int32_t StopSecond() const { return m_stop.second; }
    void setStopSecond(int32_t v) { m_stop.second = v; }

    int32_t DirectRecord() const { return m_direct; }
    void setDirectRecord(int32_t v) { m_direct = v != 0; }
    int32_t LogI123() const { return m_LogI123; }
    void setLogI123(int32_t v) { m_LogI123 = v != 0; }
    int32_t LogIN() const { return m_LogIN; }
    void setLogIN(int32_t v) { m_LogIN = v != 0; }
    int32_t LogIDN() const { return m_LogIDN; }
    void setLogIDN(int32_t v) { m_LogIDN = v != 0; }
    int32_t LogRelativeValues() const { return m_LogRelativeValues; }
    void setLogRelativeValues(int32_t v) { m_LogRelativeValues = v != 0; }
    int32_t bLogAvsValues() const { return m_bLogAvsValues; }
    void setbLogAvsValues(int32_t v) { m_bLogAvsValues = v != 0; }
    int32_t LogMinMax() const { return m_LogMinMax; }
    void setLogMinMax(int32_t v) { m_LogMinMax = v != 0; }
    // Unit names; stored only, no file shows them.
    QString EinheitAbsValue() const { return m_EinheitAbsValue; }
    void setEinheitAbsValue(const QString& v) { m_EinheitAbsValue = v; }
    QString EinheitRelValue() const { return m_EinheitRelValue; }
    void setEinheitRelValue(const QString& v) { m_EinheitRelValue = v; }

    void setsDateFmt(const QString& v)
    {
        m_dateFormat = v;
        m_stampMade = false;
    }
    void setsTimeFmt(const QString& v)
    {
        m_timeFormat = v;
        m_stampMade = false;
    }
    // Valid cell: an interval with at least one valid sample, and one without.
    void setsTrue(const QString& v) { m_sTrue.set(v); }
    void setsFalse(const QString& v) { m_sFalse.set(v); }

    // Column headings (let only).
    void setsNR(const QString& v) { m_sNR = v; }
    void setsDate(const QString& v) { m_sDate = v; }
    void setsTime(const QString& v) { m_sTime = v; }
    void setsValid(const QString& v) { m_sValid = v; }
    void setsL1Abs(const QString& v) { m_heading[Abs][Avg][L1] = v; }
    void setsL2Abs(const QString& v) { m_heading[Abs][Avg][L2] = v; }
    void setsL3Abs(const QString& v) { m_heading[Abs][Avg][L3] = v; }
    void setsLINAbs(const QString& v) { m_heading[Abs][Avg][N] = v; }
    void setsLIDNAbs(const QString& v) { m_heading[Abs][Avg][IDN] = v; }
    void setsL1AbsMin(const QString& v) { m_heading[Abs][Min][L1] = v; }
    void setsL2AbsMin(const QString& v) { m_heading[Abs][Min][L2] = v; }
    void setsL3AbsMin(const QString& v) { m_heading[Abs][Min][L3] = v; }
    void setsLINAbsMin(const QString& v) { m_heading[Abs][Min][N] = v; }
    void setsLIDNAbsMin(const QString& v) { m_heading[Abs][Min][IDN] = v; }
    void setsL1AbsMax(const QString& v) { m_heading[Abs][Max][L1] = v; }
    void setsL2AbsMax(const QString& v) { m_heading[Abs][Max][L2] = v; }
    void setsL3AbsMax(const QString& v) { m_heading[Abs][Max][L3] = v; }
    void setsLINAbsMax(const QString& v) { m_heading[Abs][Max][N] = v; }
    void setsLIDNAbsMax(const QString& v) { m_heading[Abs][Max][IDN] = v; }
    void setsL1Rel(const QString& v) { m_heading[Rel][Avg][L1] = v; }
    void setsL2Rel(const QString& v) { m_heading[Rel][Avg][L2] = v; }
    void setsL3Rel(const QString& v) { m_heading[Rel][Avg][L3] = v; }
    void setsLINRel(const QString& v) { m_heading[Rel][Avg][N] = v; }
    void setsLIDNRel(const QString& v) { m_heading[Rel][Avg][IDN] = v; }
    void setsL1RelMin(const QString& v) { m_heading[Rel][Min][L1] = v; }
    void setsL2RelMin(const QString& v) { m_heading[Rel][Min][L2] = v; }
    void setsL3RelMin(const QString& v) { m_heading[Rel][Min][L3] = v; }
    void setsLINRelMin(const QString& v) { m_heading[Rel][Min][N] = v; }
    void setsLIDNRelMin(const QString& v) { m_heading[Rel][Min][IDN] = v; }
    void setsL1RelMax(const QString& v) { m_heading[Rel][Max][L1] = v; }
    void setsL2RelMax(const QString& v) { m_heading[Rel][Max][L2] = v; }
    void setsL3RelMax(const QString& v) { m_heading[Rel][Max][L3] = v; }
    void setsLINRelMax(const QString& v) { m_heading[Rel][Max][N] = v; }
    void setsLIDNRelMax(const QString& v) { m_heading[Rel][Max][IDN] = v; }

private:
    enum Kind { Abs, Rel };
    enum Statistic { Avg, Min, Max };
    enum Channel { L1, L2, L3, N, IDN };
    using Headings = std::array<std::array<std::array<QString, 5>, 3>, 2>;  // [kind][statistic][channel]
    static constexpr std::size_t kMaxValueColumns = 2 * 3 * 5;

    static Headings defaultHeadings();
    void ResetSums(const logwriters::LocalTime& now);
    // Writes the interval's line when the interval has passed, or at once when forced.
    void WriteIntervalLine(const logwriters::LocalTime& now, bool force);
    // Calls f(kind, statistic, channel) for each value column in file order.
    template <typename F>
    void forEachColumn(F f) const;
    // Calls f(channel) for each channel shown, in file order.
    template <typename F>
    void forEachChannel(F f) const;
    void appendHeadline(std::string& out) const override;
    std::string_view line(const logwriters::LocalTime& now) override { return currentLine(now); }
    std::string_view currentLine(const logwriters::LocalTime& now);
    // Makes the stamp of now's second behind the number zone of buf.
    void makeStamp(char* buf, const logwriters::LocalTime& now);

    // What every line reads or writes comes first, together.
    int32_t m_Intervall = 1;
    bool m_LogI123 = true, m_LogIN = true, m_LogIDN = true, m_LogRelativeValues = true, m_bLogAvsValues = true,
         m_LogMinMax = true;
    int m_lastLineTime = 0;  // seconds since midnight

    // Interval accumulators, [kind][channel]. The sums are 64 bits wide: a long interval of
    // large values does not overflow them.
    int64_t m_count = 0;
    // Channels whose relative current was no value (kNoValue) in a sample of the interval: their
    // relative cells stay empty.
    std::array<bool, 5> m_relMissing{};
    std::array<std::array<int64_t, 5>, 2> m_sum{};
    std::array<std::array<int32_t, 5>, 2> m_min{};
    std::array<std::array<int32_t, 5>, 2> m_max{};

    logwriters::LineText m_sTrue{QStringLiteral("Yes")};
    logwriters::LineText m_sFalse{QStringLiteral("No")};

    // A line is made in its buffer in place: its number ends at kNumberZone, the stamp follows
    // (separator, date, separator, time). The stamp stays in the buffer from line to line and is
    // made again only when the second, a format, the separator or the buffer differs, so a line
    // within the same second writes only its number and its values.
    static constexpr std::size_t kNumberZone = logwriters::kMaxNumberChars;
    bool m_stampMade = false;
    qint64 m_stampSecond = 0;          // LocalTime::epochSecond of the stamp
    const char* m_stampBuffer = nullptr;  // the buffer holding it
    std::size_t m_stampEnd = 0;        // its end, from the buffer's start
    // The buffer of the lines that fit it (all but those with very long separators or texts),
    // and the one of the others.
    static constexpr std::size_t kInlineLine = 1536;
    char m_inlineLine[kInlineLine];
    std::vector<char> m_longLine;

    // The other settings (the others are the shared ones of LogWriter).
    QString m_EinheitAbsValue = QStringLiteral("A");
    QString m_EinheitRelValue = QStringLiteral("%");
    QString m_sNR = QStringLiteral("Nr"), m_sDate = QStringLiteral("Date"), m_sTime = QStringLiteral("Time"),
            m_sValid = QStringLiteral("Valid");
    Headings m_heading = defaultHeadings();
};

#pragma once

// The trend file: a sequence of columns, each a 16-byte head and its data, little-endian.
//
//   head:   "KTRC", version 1, kind (1 time column, 2 value column), curve number 0 … 4, 0,
//           point count (u32), number of time runs (u32)
//   then:   the time runs, each first time (i64 ms), step (i64 ms), point count (u32)
//   value column only: one float per point
//
// A file may begin with a source column (kind 3), which names the breaker the recording was made
// on where that is not the breaker of the project beside it: its head carries the breaker's
// serial number (i32) in place of the point count and the length of its type (u32, 1 to
// kMaxSourceTypeBytes) in place of the number of time runs, and the type in UTF-8 follows. A file
// without one holds a recording of the project's own breaker.
//
// A file may hold a unit column (kind 4) next, with what drawing the recording again needs: its
// head carries the unit's rated current In in A (u32, at most kMaxRatedCurrent) in place of the
// point count and 8 in place of the number of time runs, and 8 bytes follow: Ir as a factor of In
// (float; NaN where Ir was not available, 0 where the unit has no Ir setting, else above 0 up to
// 100), the curves the unit has (u8, bit c for curve c, at most 0x1f), the scale mode (u8, 1 in
// percent of Ir, 0 in A) and the sampling interval (u16, 1 to 3600 s). A file without one was
// written before recordings carried their unit; it is read as the project's breaker's.
//
// A value NaN in a value column is a gap: the point was sampled, but had no value. Infinite values,
// negative ones and values beyond kMaxTrendValue (in A or in percent), which no breaker carries,
// are refused, and so is a unit column whose curves leave out one of I1 to I3, which every unit
// has. A column is judged by its times, not by how its runs split them: three points or more at
// one time (in one run with a step of 0, or over several runs) are refused, since two samples may
// fall in one second of the recording's clock, more never do; a value column whose times are not
// those of the time column of its curve (where the file holds one, before or after it) is
// refused, and so is a second value column of one curve and a second unit column. The source and
// unit columns have their places: a source column after any other column, a second source column
// and a unit column after a time or value column are refused, never read as a file without them.
//
// Time runs are evenly spaced points (see TrendSeries), so a regular recording costs a few bytes
// of time data. Readers check every field and report a file they cannot use as error 321
// (TrendFileError) saying what is wrong and where; they never allocate more than the file has
// shown to hold, reserve room for a column's points only up to what the rest of the file can
// hold, and refuse a value column whose values the rest of the file cannot hold before reading
// any of them.

#include "platform/vb.h"
#include "trend_chart/trendrecording.h"
#include "trend_chart/trendseries.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include <QString>

class QIODevice;

namespace trendchart {

// The largest trend file the program reads, far above any it writes: a week of one point a second
// on all five curves takes about 12 MB, and a recording stops before its file would pass
// kMaxRecordingBytes. A larger file is refused before anything of it is read.
constexpr qint64 kMaxFileBytes = qint64{128} * 1024 * 1024;
// The largest trend file a recording may come to.
constexpr qint64 kMaxRecordingBytes = qint64{64} * 1024 * 1024;
static_assert(kMaxRecordingBytes <= kMaxFileBytes / 2, "a trend file the program writes is read with room to spare");

// The limits of what a unit column keeps of a recording (RecordingSetup).
constexpr uint32_t kMaxRatedCurrent = 100000;
constexpr int kUnitMinSamplingRate = 1;
constexpr int kUnitMaxSamplingRate = 3600;
constexpr float kMaxIrFactor = 100;
// The curves every unit has: I1, I2, I3.
constexpr uint8_t kPhaseCurves = 0x07;
// The largest current a value column holds, in A or in percent: far above 15 x In of the largest
// breaker (kMaxRatedCurrent) and above any percentage of its Ir.
constexpr float kMaxTrendValue = 1e7f;
constexpr qint64 kUnitColumnBytes = 16 + 8;

// The longest type a source column holds, in bytes, and the most bytes the column takes.
constexpr uint32_t kMaxSourceTypeBytes = 256;
constexpr qint64 kMaxSourceColumnBytes = 16 + kMaxSourceTypeBytes;

// The bytes a column of the series takes in a file: its head and time runs, and for a value
// column its values.
qint64 columnBytes(const TrendSeries& series, bool values);

// A trend file the readers cannot use: error 321 with an English description, and the cause with
// the byte where the column at fault begins and the numbers of the cause, for a message in the
// user's words.
class TrendFileError : public vb::VbError {
public:
    enum class Cause {
        ReadFailed,      // the system's reason is the description
        EndsInside,      // the file ends inside the column
        NoColumn,        // no column head where one must begin
        UnknownVersion,  // first: the version
        UnknownKind,     // first: the kind
        CurveNumber,     // first: the curve number (0 to 4 are known)
        ReservedByte,    // first: the value of the head's reserved byte 7, which must be 0
        PointsInRuns,    // first: the point count, second: the number of time runs
        RunRange,        // first: the time run (from 1) whose times lie beyond any date
        RunOrder,        // first: the time run that starts before the one before ends
        RunsTooMany,     // first: the point count the runs pass
        RunsTooFew,      // first: the points the runs hold, second: the point count
        NotANumber,      // first: the point (from 1) that holds no number
        SourceTypeSize,  // first: the length of the source column's type in bytes (0 or too many)
        SourceTypeNotText,  // the source column's type is not UTF-8
        UnitField,          // first: the unit column's field at fault (UnitFieldNumber), second: its value
                            // (for the Ir field the bits of the float)
        ValueRange,         // first: the point (from 1) whose value no breaker carries, second: the
                            // bits of that value (a float)
        RunStep,            // first: the time run (from 1) whose points lie at one time
        TimesDiffer,        // first: the value column's point count, second: the byte where the time
                            // column of its curve begins; its points lie at other times
        CurveTwice,         // first: the curve number (0 to 4) of a second value column
        UnitTwice,          // a second unit column; first: the byte where the first one begins
        SourceTwice,        // a second source column; first: the byte where the first one begins
        SourceNotFirst,     // a source column after another column
        UnitAfterCurves,    // a unit column after a time or value column; first: the byte where the
                            // first of those begins
    };
    // The fields of a unit column, as a UnitField error names them.
    enum UnitFieldNumber { RatedCurrentField = 1, LengthField, IrField, CurvesField, ModeField, RateField };
    TrendFileError(Cause cause, qint64 column, qint64 first = 0, qint64 second = 0, const QString& reason = QString());
    Cause cause() const { return m_cause; }
    qint64 column() const { return m_column; }
    qint64 first() const { return m_first; }
    qint64 second() const { return m_second; }

private:
    Cause m_cause;
    qint64 m_column;
    qint64 m_first;
    qint64 m_second;
};

// Writes the time column or the value column of curve c (0 … 4); error 57 when the device refuses.
void writeTimeColumn(QIODevice& file, int c, const TrendSeries& series);
void writeValueColumn(QIODevice& file, int c, const TrendSeries& series);

// Writes the source column naming the breaker a recording was made on; a type longer than
// kMaxSourceTypeBytes is cut at the last whole character within them. Error 5 for a source
// without a type (no file could name it), 57 when the device refuses.
void writeSourceColumn(QIODevice& file, const RecordingSource& source);
// Reads the source column when the next column is one; otherwise nothing is read and the file
// position stays.
std::optional<RecordingSource> readSourceColumn(QIODevice& file);

// Writes the unit column; error 57 when the device refuses.
void writeUnitColumn(QIODevice& file, const RecordingSetup& setup);
// Reads the unit column when the next column is one (after a source column, if any); otherwise
// nothing is read and the file position stays.
std::optional<RecordingSetup> readUnitColumn(QIODevice& file);

// Reads on to the time column of curve c and returns its point count; 0 when the file holds none
// (at its end, or the next column is of a later curve, which is left in the file). Value columns
// met on the way replace their curves' points; source and unit columns on the way are passed over
// where they stand in their places (judged with the columns in front of the file position, which
// a device that can seek is looked back on for), and refused elsewhere.
uint32_t readTimeColumn(QIODevice& file, int c, const CurveSet& curves);

// Reads on to the value column of curve c: every value column read replaces the points of the
// curve it names; time columns on the way are passed over, and source and unit columns as
// readTimeColumn does. Curve c is emptied when the file holds no column of it. On error no curve
// is changed.
void readValueColumn(QIODevice& file, int c, const CurveSet& curves);

// The trend file of a whole recording. `kept` names the curves whose columns it holds (bit c for
// curve c; the curves shown, of those the recording has); `sharedTime` writes one time column in
// front of the value columns, numbered as curve 0's and holding the times of the first curve
// kept, else a time column before each value column; `source` names the breaker the recording was made on where that is not the project's.
struct RecordingLayout {
    uint8_t kept = kPhaseCurves;
    bool sharedTime = true;
    std::optional<RecordingSource> source;
};
void writeRecording(QIODevice& file, const TrendRecording& recording, const RecordingLayout& layout);
// The bytes writeRecording writes.
qint64 recordingBytes(const TrendRecording& recording, const RecordingLayout& layout);

// A recording read from a trend file: its source and unit column where the file has them, and
// the curves whose value columns it holds.
struct ReadRecording {
    std::optional<RecordingSource> source;
    std::optional<RecordingSetup> setup;
    uint8_t held = 0;  // bit c: the file holds a value column of curve c
};
// Reads a trend file written by writeRecording (or by an earlier build) from its start into
// `recording`'s curves: the curves of its unit column, or for a file without one `oldCurves` (every
// curve of a file that names its breaker). The recording's unit is left to the caller. On error
// (TrendFileError, std::bad_alloc) the recording is left as it was.
ReadRecording readRecording(QIODevice& file, TrendRecording& recording, uint8_t oldCurves);

} // namespace trendchart

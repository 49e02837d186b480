#include "trend_chart/trendfile.h"

#include "platform/vb.h"
#include "trend_chart/trendrecording.h"

#include <QByteArray>
#include <QIODevice>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <limits>
#include <cmath>
#include <cstring>
#include <optional>

namespace trendchart {

namespace {

constexpr char kMagic[4] = {'K', 'T', 'R', 'C'};
constexpr uint8_t kVersion = 1;
constexpr uint8_t kTimeKind = 1;
constexpr uint8_t kValueKind = 2;
constexpr uint8_t kSourceKind = 3;
constexpr uint8_t kUnitKind = 4;
constexpr uint32_t kUnitBodyBytes = 8;
constexpr int kHeadSize = 16;
constexpr int kRunSize = 20;
// Times beyond ten million days either side of day 0 are not dates.
constexpr int64_t kMaxAbsMs = int64_t{10'000'000} * 86'400'000;
constexpr std::size_t kValueChunk = 16384;
// Points read at a time: small enough that they are still in the first-level cache when stored.
constexpr std::size_t kReadChunk = 2048;

struct Head {
    qint64 at = 0;  // the byte where the column begins
    uint8_t kind = 0;
    int curve = 0;
    uint32_t count = 0;
    uint32_t runs = 0;
};

using Cause = TrendFileError::Cause;

[[noreturn]] void badFile(Cause cause, qint64 column, qint64 first = 0, qint64 second = 0, const QString& reason = QString())
{
    throw TrendFileError(cause, column, first, second, reason);
}

QString describe(Cause cause, qint64 column, qint64 first, qint64 second, const QString& reason)
{
    switch (cause) {
    case Cause::ReadFailed: return reason;
    case Cause::EndsInside: return QStringLiteral("the file ends inside the column at byte %1").arg(column);
    case Cause::NoColumn: return QStringLiteral("no trend column at byte %1").arg(column);
    case Cause::UnknownVersion: return QStringLiteral("the column at byte %1 has version %2, which is not known").arg(column).arg(first);
    case Cause::UnknownKind: return QStringLiteral("the column at byte %1 is of the unknown column kind %2").arg(column).arg(first);
    case Cause::CurveNumber: return QStringLiteral("the column at byte %1 names curve number %2 (0 to 4)").arg(column).arg(first);
    case Cause::ReservedByte:
        return QStringLiteral("the reserved byte of the column head at byte %1 is %2, not 0").arg(column).arg(first);
    case Cause::PointsInRuns: return QStringLiteral("the column at byte %1 states %2 points in %3 time runs").arg(column).arg(first).arg(second);
    case Cause::RunRange: return QStringLiteral("time run %1 of the column at byte %2 is out of range").arg(first).arg(column);
    case Cause::RunOrder: return QStringLiteral("times out of order in time run %1 of the column at byte %2").arg(first).arg(column);
    case Cause::RunsTooMany:
        return QStringLiteral("the time runs of the column at byte %1 hold more than %2 points").arg(column).arg(first);
    case Cause::RunsTooFew:
        return QStringLiteral("the time runs of the column at byte %1 hold %2 of %3 points").arg(column).arg(first).arg(second);
    case Cause::NotANumber: return QStringLiteral("point %1 of the column at byte %2 holds no number").arg(first).arg(column);
    case Cause::SourceTypeSize:
        return QStringLiteral("the source column at byte %1 names a type of %2 bytes (1 to %3)").arg(column).arg(first).arg(kMaxSourceTypeBytes);
    case Cause::SourceTypeNotText:
        return QStringLiteral("the type the source column at byte %1 names is not UTF-8 text").arg(column);
    case Cause::UnitField:
        return QStringLiteral("field %2 of the unit column at byte %1 holds %3, which is out of range").arg(column).arg(first).arg(second);
    case Cause::RunStep:
        return QStringLiteral("time run %1 of the column at byte %2 puts its points at one time").arg(first).arg(column);
    case Cause::TimesDiffer:
        return QStringLiteral("the %1 points of the column at byte %2 lie at other times than those of the time column at byte %3")
            .arg(first)
            .arg(column)
            .arg(second);
    case Cause::ValueRange:
        return QStringLiteral("point %1 of the column at byte %2 holds %3, a current no breaker carries")
            .arg(first)
            .arg(column)
            .arg(double(std::bit_cast<float>(static_cast<uint32_t>(second))));
    case Cause::CurveTwice:
        return QStringLiteral("the column at byte %1 is a second value column of curve number %2").arg(column).arg(first);
    case Cause::UnitTwice:
        return QStringLiteral("the column at byte %1 is a second unit column, after the one at byte %2").arg(column).arg(first);
    case Cause::SourceTwice:
        return QStringLiteral("the column at byte %1 is a second source column, after the one at byte %2").arg(column).arg(first);
    case Cause::SourceNotFirst:
        return QStringLiteral("the column at byte %1 is a source column, which only the first column of a file may be").arg(column);
    case Cause::UnitAfterCurves:
        return QStringLiteral("the column at byte %1 is a unit column after the time or value column at byte %2").arg(column).arg(first);
    }
    return QString();
}

void put(QIODevice& file, const char* data, qint64 size)
{
    if (file.write(data, size) != size)
        throw vb::VbError(57, QStringLiteral("Trend file could not be written: %1").arg(file.errorString()));
}

void writeColumn(QIODevice& file, uint8_t kind, int c, const TrendSeries& series)
{
    char head[kHeadSize] = {};
    std::memcpy(head, kMagic, 4);
    head[4] = static_cast<char>(kVersion);
    head[5] = static_cast<char>(kind);
    head[6] = static_cast<char>(c);
    qToLittleEndian<quint32>(static_cast<quint32>(series.size()), head + 8);
    qToLittleEndian<quint32>(static_cast<quint32>(series.runs().size()), head + 12);
    put(file, head, kHeadSize);
    for (const TimeRun& r : series.runs()) {
        char run[kRunSize];
        qToLittleEndian<qint64>(r.startMs, run);
        qToLittleEndian<qint64>(r.stepMs, run + 8);
        qToLittleEndian<quint32>(r.count, run + 16);
        put(file, run, kRunSize);
    }
    if (kind != kValueKind)
        return;
    std::vector<char> chunk;
    const std::vector<float>& values = series.values();
    for (std::size_t at = 0; at < values.size(); at += kValueChunk) {
        const std::size_t n = std::min(kValueChunk, values.size() - at);
        chunk.resize(n * 4);
        for (std::size_t i = 0; i < n; ++i)
            qToLittleEndian<float>(values[at + i], chunk.data() + 4 * i);
        put(file, chunk.data(), static_cast<qint64>(chunk.size()));
    }
}

void take(QIODevice& file, const Head& h, char* data, qint64 size)
{
    if (file.read(data, size) != size)
        badFile(Cause::EndsInside, h.at);
}

// The next column's head without taking it from the file; none at the end of the file.
std::optional<Head> peekHead(QIODevice& file)
{
    char raw[kHeadSize];
    const qint64 at = file.pos();
    const qint64 got = file.peek(raw, kHeadSize);
    if (got == 0 && file.atEnd())
        return std::nullopt;
    if (got < 0)
        badFile(Cause::ReadFailed, at, 0, 0, file.errorString());
    if (got != kHeadSize)
        badFile(Cause::EndsInside, at);
    if (std::memcmp(raw, kMagic, 4) != 0)
        badFile(Cause::NoColumn, at);
    if (static_cast<uint8_t>(raw[4]) != kVersion)
        badFile(Cause::UnknownVersion, at, static_cast<uint8_t>(raw[4]));
    Head h;
    h.at = at;
    h.kind = static_cast<uint8_t>(raw[5]);
    h.curve = static_cast<uint8_t>(raw[6]);
    h.count = qFromLittleEndian<quint32>(raw + 8);
    h.runs = qFromLittleEndian<quint32>(raw + 12);
    if (h.kind != kTimeKind && h.kind != kValueKind && h.kind != kSourceKind && h.kind != kUnitKind)
        badFile(Cause::UnknownKind, at, h.kind);
    // A source or unit column names no curve.
    if (h.curve >= kFileCurves || ((h.kind == kSourceKind || h.kind == kUnitKind) && h.curve != 0))
        badFile(Cause::CurveNumber, at, h.curve);
    if (raw[7] != 0)
        badFile(Cause::ReservedByte, at, static_cast<uint8_t>(raw[7]));
    if (h.kind == kUnitKind) {
        // The rated current and the length of what follows, in place of the point count and the runs.
        if (h.count > kMaxRatedCurrent)
            badFile(Cause::UnitField, at, TrendFileError::RatedCurrentField, h.count);
        if (h.runs != kUnitBodyBytes)
            badFile(Cause::UnitField, at, TrendFileError::LengthField, h.runs);
        return h;
    }
    if (h.kind == kSourceKind) {
        // Serial number and length of the type, in place of the point count and the runs.
        if (h.runs == 0 || h.runs > kMaxSourceTypeBytes)
            badFile(Cause::SourceTypeSize, at, h.runs);
        return h;
    }
    if (h.count > TrendSeries::kMaxPoints || h.runs > h.count || (h.count > 0 && h.runs == 0))
        badFile(Cause::PointsInRuns, at, h.count, h.runs);
    return h;
}

// The first of these values that no breaker carries refused: an infinite one as no number, a
// negative one or one beyond kMaxTrendValue as out of range. Gaps (NaN) and a negative zero pass.
[[noreturn]] void refuseValue(const std::vector<float>& values, const Head& h)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (std::isinf(values[i]))
            badFile(Cause::NotANumber, h.at, qint64(i + 1));
        if (std::fabs(values[i]) > kMaxTrendValue || values[i] < 0)
            badFile(Cause::ValueRange, h.at, qint64(i + 1), std::bit_cast<uint32_t>(values[i]));
    }
    badFile(Cause::ValueRange, h.at, 0, 0);  // not reached: the extremes showed one
}

// The times of a column as evenly spaced stretches, each as long as it goes: the same times give
// the same stretches whatever runs a writer split them into. A stretch of one point has step 0.
std::vector<TimeRun> evenStretches(const std::vector<TimeRun>& runs)
{
    std::vector<TimeRun> out;
    TimeRun cur;
    const auto close = [&] {
        if (cur.count == 1)
            cur.stepMs = 0;
        out.push_back(cur);
    };
    const auto point = [&](int64_t ms) {
        if (cur.count == 0) {
            cur.startMs = ms;
            cur.count = 1;
        } else if (cur.count == 1) {
            cur.stepMs = ms - cur.startMs;
            cur.count = 2;
        } else if (ms == cur.startMs + cur.stepMs * static_cast<int64_t>(cur.count)) {
            ++cur.count;
        } else {
            close();
            cur = TimeRun{ms, 0, 0, 1};
        }
    };
    for (const TimeRun& r : runs) {
        point(r.startMs);
        if (r.count < 2)
            continue;
        if (cur.count == 1) {
            // The run's first point began a stretch: the run is its rest.
            cur.stepMs = r.stepMs;
            cur.count = r.count;
        } else if (cur.stepMs == r.stepMs) {
            cur.count += r.count - 1;
        } else {
            close();
            cur = TimeRun{r.startMs + r.stepMs, r.stepMs, 0, r.count - 1};
        }
    }
    if (cur.count > 0)
        close();
    return out;
}

bool sameStretches(const std::vector<TimeRun>& a, const std::vector<TimeRun>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TimeRun& x, const TimeRun& y) {
        return x.startMs == y.startMs && x.stepMs == y.stepMs && x.count == y.count;
    });
}

// Reads the source column whose head was peeked.
RecordingSource readSource(QIODevice& file, const Head& h)
{
    char head[kHeadSize];
    take(file, h, head, kHeadSize);
    QByteArray bytes(static_cast<qsizetype>(h.runs), Qt::Uninitialized);
    take(file, h, bytes.data(), bytes.size());
    // The type reads back as it was written, or the file is refused.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString type = utf8.decode(bytes);
    if (utf8.hasError())
        badFile(Cause::SourceTypeNotText, h.at);
    return {std::move(type), static_cast<int32_t>(h.count)};
}

// Reads the unit column whose head was peeked.
RecordingSetup readUnit(QIODevice& file, const Head& h)
{
    char raw[kHeadSize + kUnitBodyBytes];
    take(file, h, raw, sizeof raw);
    RecordingSetup setup;
    setup.ratedCurrent = static_cast<int32_t>(h.count);
    const char* body = raw + kHeadSize;
    setup.irFactor = qFromLittleEndian<float>(body);
    const uint8_t curves = static_cast<uint8_t>(body[4]);
    const uint8_t mode = static_cast<uint8_t>(body[5]);
    const uint16_t rate = qFromLittleEndian<quint16>(body + 6);
    if (!qIsNaN(setup.irFactor) && !(setup.irFactor >= 0 && setup.irFactor <= kMaxIrFactor))
        badFile(Cause::UnitField, h.at, TrendFileError::IrField, std::bit_cast<uint32_t>(setup.irFactor));
    // Every unit has I1 to I3; a unit column without them flags curves no breaker has.
    if (curves > 0x1f || (curves & kPhaseCurves) != kPhaseCurves)
        badFile(Cause::UnitField, h.at, TrendFileError::CurvesField, curves);
    if (mode > 1)
        badFile(Cause::UnitField, h.at, TrendFileError::ModeField, mode);
    if (rate < kUnitMinSamplingRate || rate > kUnitMaxSamplingRate)
        badFile(Cause::UnitField, h.at, TrendFileError::RateField, rate);
    setup.curves = curves;
    setup.relative = mode == 1;
    setup.samplingRate = rate;
    return setup;
}

// Reads the column whose head was peeked: its runs, checked, and with values its points. Returns
// the runs.
std::vector<TimeRun> readColumn(QIODevice& file, const Head& h, TrendSeries* out)
{
    char head[kHeadSize];
    take(file, h, head, kHeadSize);
    std::vector<TimeRun> runs;
    uint64_t total = 0;
    int64_t last = INT64_MIN;
    // The points at time `last` so far, in this run and the ones before.
    uint64_t atLast = 0;
    for (uint32_t i = 0; i < h.runs; ++i) {
        char raw[kRunSize];
        take(file, h, raw, kRunSize);
        TimeRun r;
        r.startMs = qFromLittleEndian<qint64>(raw);
        r.stepMs = qFromLittleEndian<qint64>(raw + 8);
        r.count = qFromLittleEndian<quint32>(raw + 16);
        int64_t span = 0;
        if (r.count == 0 || r.stepMs < 0 || r.startMs < -kMaxAbsMs || r.startMs > kMaxAbsMs
            || __builtin_mul_overflow(r.stepMs, static_cast<int64_t>(r.count) - 1, &span)
            || span > 2 * kMaxAbsMs || r.startMs + span > kMaxAbsMs)
            badFile(Cause::RunRange, h.at, i + 1);
        if (r.startMs < last)
            badFile(Cause::RunOrder, h.at, i + 1);
        // Two samples may fall in one second of the recording's clock; more points at one time are
        // no recording, however the runs split them.
        const uint64_t atStart = (r.startMs == last ? atLast : 0) + (r.stepMs == 0 ? r.count : 1);
        if (atStart > 2)
            badFile(Cause::RunStep, h.at, i + 1);
        atLast = r.stepMs == 0 || r.count == 1 ? atStart : 1;
        last = r.startMs + span;
        total += r.count;
        if (total > h.count)
            badFile(Cause::RunsTooMany, h.at, h.count);
        runs.push_back(r);
    }
    if (total != h.count)
        badFile(Cause::RunsTooFew, h.at, qint64(total), h.count);
    if (!out)
        return runs;  // a time column: its runs are all it holds
    // A file (not a stream) too short for the values ends inside the column: none of them is read.
    const qint64 left = file.isSequential() ? file.bytesAvailable() : file.size() - file.pos();
    if (!file.isSequential() && uint64_t{h.count} * 4 > static_cast<uint64_t>(std::max<qint64>(left, 0)))
        badFile(Cause::EndsInside, h.at);

    // Room for the points up front, but never for more than the rest of the file can hold.
    TrendSeries series;
    series.reserve(static_cast<std::size_t>(std::min<uint64_t>(h.count, static_cast<uint64_t>(std::max<qint64>(left, 0)) / 4)));
    // The values are read straight into the series, a chunk at a time. The series works out the
    // extremes of its values as it takes them (passing over gaps), and the values are checked on
    // those: no pass of their own.
    for (const TimeRun& r : runs) {
        for (uint32_t inRun = 0; inRun < r.count;) {
            const std::size_t n = std::min<std::size_t>(kReadChunk, r.count - inRun);
            series.appendRun(r.startMs + r.stepMs * inRun, r.stepMs, n, [&](float* values) {
                take(file, h, reinterpret_cast<char*>(values), static_cast<qint64>(n * 4));
                if constexpr (std::endian::native != std::endian::little)
                    for (std::size_t i = 0; i < n; ++i)
                        values[i] = qFromLittleEndian<float>(&values[i]);
            });
            inRun += static_cast<uint32_t>(n);
        }
    }
    // A NaN is a gap; an infinite value is no reading (the highest above the limit, the lowest
    // below 0), and one beyond what any breaker carries is refused, as is a negative one (a
    // negative zero is 0).
    if (!series.empty()) {
        const MinMax m = series.minMax(0, series.size());
        if (m.min < 0 || m.max > kMaxTrendValue)
            refuseValue(series.values(), h);
    }
    out->swap(series);
    return runs;
}

// Where a trend file keeps its source and unit columns: the source column first, the unit column
// first or right after it, both in front of every time and value column, each once. Every column
// head is shown to it in the order of the file, and one of them out of place is refused by name.
class ColumnOrder {
public:
    void see(const Head& h)
    {
        if (h.kind == kSourceKind) {
            if (m_source)
                badFile(Cause::SourceTwice, h.at, *m_source);
            if (m_any)
                badFile(Cause::SourceNotFirst, h.at);
            m_source = h.at;
        } else if (h.kind == kUnitKind) {
            if (m_unit)
                badFile(Cause::UnitTwice, h.at, *m_unit);
            if (m_curves)
                badFile(Cause::UnitAfterCurves, h.at, *m_curves);
            m_unit = h.at;
        } else if (!m_curves) {
            m_curves = h.at;
        }
        m_any = true;
    }
    bool curvesBegun() const { return m_curves.has_value(); }

private:
    bool m_any = false;
    std::optional<qint64> m_source;  // the byte where each begins
    std::optional<qint64> m_unit;
    std::optional<qint64> m_curves;  // the first time or value column
};

// The order of the columns in front of the file position, for a column call that starts there
// after earlier calls read them: in front of the first time or value column a file holds at most
// a source and a unit column, so the heads from byte 0 to that column are all it takes. A device
// that cannot go back (a stream) gives none; its columns are judged from where the call starts.
ColumnOrder orderBefore(QIODevice& file)
{
    ColumnOrder order;
    const qint64 start = file.pos();
    if (start <= 0 || file.isSequential())
        return order;
    try {
        for (qint64 at = 0; at < start && !order.curvesBegun();) {
            if (!file.seek(at))
                badFile(Cause::ReadFailed, at, 0, 0, file.errorString());
            const std::optional<Head> h = peekHead(file);
            if (!h)
                break;
            order.see(*h);
            // A time or value column ends the loop.
            at += h->kind == kSourceKind ? kHeadSize + qint64{h->runs} : kUnitColumnBytes;
        }
    } catch (...) {
        file.seek(start);
        throw;
    }
    if (!file.seek(start))
        badFile(Cause::ReadFailed, start, 0, 0, file.errorString());
    return order;
}

} // namespace

TrendFileError::TrendFileError(Cause cause, qint64 column, qint64 first, qint64 second, const QString& reason)
    : vb::VbError(321, QStringLiteral("Invalid trend file: %1").arg(describe(cause, column, first, second, reason))),
      m_cause(cause), m_column(column), m_first(first), m_second(second)
{
}

qint64 columnBytes(const TrendSeries& series, bool values)
{
    return kHeadSize + qint64{kRunSize} * static_cast<qint64>(series.runs().size())
        + (values ? 4 * static_cast<qint64>(series.size()) : 0);
}

void writeTimeColumn(QIODevice& file, int c, const TrendSeries& series)
{
    writeColumn(file, kTimeKind, c, series);
}

void writeValueColumn(QIODevice& file, int c, const TrendSeries& series)
{
    writeColumn(file, kValueKind, c, series);
}

void writeSourceColumn(QIODevice& file, const RecordingSource& source)
{
    QByteArray bytes = source.type.toUtf8();
    // A file that names no type is not read back.
    if (bytes.isEmpty())
        throw vb::VbError(5, QStringLiteral("The breaker a recording was made on has no type"));
    // Cut at the last whole character within the limit: no character starts with a continuation byte.
    if (bytes.size() > qsizetype{kMaxSourceTypeBytes}) {
        qsizetype keep = kMaxSourceTypeBytes;
        while (keep > 0 && (static_cast<quint8>(bytes.at(keep)) & 0xC0) == 0x80)
            --keep;
        bytes.truncate(keep);
    }
    char head[kHeadSize] = {};
    std::memcpy(head, kMagic, 4);
    head[4] = static_cast<char>(kVersion);
    head[5] = static_cast<char>(kSourceKind);
    qToLittleEndian<qint32>(source.serial, head + 8);
    qToLittleEndian<quint32>(static_cast<quint32>(bytes.size()), head + 12);
    put(file, head, kHeadSize);
    put(file, bytes.constData(), bytes.size());
}

std::optional<RecordingSource> readSourceColumn(QIODevice& file)
{
    const std::optional<Head> h = peekHead(file);
    if (!h || h->kind != kSourceKind)
        return std::nullopt;
    return readSource(file, *h);
}

void writeUnitColumn(QIODevice& file, const RecordingSetup& setup)
{
    char raw[kHeadSize + kUnitBodyBytes] = {};
    std::memcpy(raw, kMagic, 4);
    raw[4] = static_cast<char>(kVersion);
    raw[5] = static_cast<char>(kUnitKind);
    qToLittleEndian<quint32>(static_cast<quint32>(std::clamp<int32_t>(setup.ratedCurrent, 0, kMaxRatedCurrent)), raw + 8);
    qToLittleEndian<quint32>(kUnitBodyBytes, raw + 12);
    char* body = raw + kHeadSize;
    const float ir = qIsNaN(setup.irFactor) ? std::numeric_limits<float>::quiet_NaN()
                                            : std::clamp(setup.irFactor, 0.0f, kMaxIrFactor);
    qToLittleEndian<float>(ir, body);
    body[4] = static_cast<char>(setup.curves & 0x1f);
    body[5] = static_cast<char>(setup.relative ? 1 : 0);
    qToLittleEndian<quint16>(std::clamp<uint16_t>(setup.samplingRate, kUnitMinSamplingRate, kUnitMaxSamplingRate), body + 6);
    put(file, raw, sizeof raw);
}

std::optional<RecordingSetup> readUnitColumn(QIODevice& file)
{
    const std::optional<Head> h = peekHead(file);
    if (!h || h->kind != kUnitKind)
        return std::nullopt;
    return readUnit(file, *h);
}

namespace {

// The curves read by one call, handed over only when the whole call succeeded.
struct PendingCurves {
    std::array<std::optional<TrendSeries>, kFileCurves> read;

    TrendSeries* slot(int c)
    {
        read[c].emplace();
        return &*read[c];
    }
    void commit(const CurveSet& curves)
    {
        for (int c = 0; c < kFileCurves; ++c)
            if (read[c])
                curves[c]->swap(*read[c]);
    }
};

} // namespace

uint32_t readTimeColumn(QIODevice& file, int c, const CurveSet& curves)
{
    PendingCurves pending;
    ColumnOrder order = orderBefore(file);
    uint32_t count = 0;
    while (const std::optional<Head> h = peekHead(file)) {
        order.see(*h);
        if (h->kind == kSourceKind) {
            readSource(file, *h);
            continue;
        }
        if (h->kind == kUnitKind) {
            readUnit(file, *h);
            continue;
        }
        if (h->curve > c)
            break;
        if (h->kind == kValueKind) {
            readColumn(file, *h, pending.slot(h->curve));
            continue;
        }
        readColumn(file, *h, nullptr);
        if (h->curve == c) {
            count = h->count;
            break;
        }
    }
    pending.commit(curves);
    return count;
}

void readValueColumn(QIODevice& file, int c, const CurveSet& curves)
{
    PendingCurves pending;
    ColumnOrder order = orderBefore(file);
    bool found = false;
    while (const std::optional<Head> h = peekHead(file)) {
        order.see(*h);
        if (h->kind == kSourceKind) {
            readSource(file, *h);
            continue;
        }
        if (h->kind == kUnitKind) {
            readUnit(file, *h);
            continue;
        }
        if (h->curve > c)
            break;
        if (h->kind == kTimeKind) {
            readColumn(file, *h, nullptr);
            continue;
        }
        readColumn(file, *h, pending.slot(h->curve));
        if (h->curve == c) {
            found = true;
            break;
        }
    }
    if (!found)
        pending.slot(c);
    pending.commit(curves);
}

namespace {

int firstCurve(uint8_t curves)
{
    for (int c = 0; c < kFileCurves; ++c)
        if ((curves >> c) & 1)
            return c;
    return 0;
}

} // namespace

void writeRecording(QIODevice& file, const TrendRecording& recording, const RecordingLayout& layout)
{
    if (layout.source)
        writeSourceColumn(file, *layout.source);
    // The unit column says what the unit has; the value columns are the curves kept of it.
    writeUnitColumn(file, recording.unit().setup);
    const uint8_t kept = layout.kept & recording.curves();
    // The shared time column is curve 0's, whichever curve it takes its times from: a reader asks
    // for curve 0's time column, the curves sharing it.
    if (layout.sharedTime)
        writeTimeColumn(file, 0, recording.curve(firstCurve(kept)));
    for (int c = 0; c < kFileCurves; ++c) {
        if (!((kept >> c) & 1))
            continue;
        if (!layout.sharedTime)
            writeTimeColumn(file, c, recording.curve(c));
        writeValueColumn(file, c, recording.curve(c));
    }
}

qint64 recordingBytes(const TrendRecording& recording, const RecordingLayout& layout)
{
    qint64 bytes = kUnitColumnBytes;
    if (layout.source)
        bytes += kHeadSize + std::min<qint64>(layout.source->type.toUtf8().size(), kMaxSourceTypeBytes);
    const uint8_t kept = layout.kept & recording.curves();
    if (layout.sharedTime)
        bytes += columnBytes(recording.curve(firstCurve(kept)), false);
    for (int c = 0; c < kFileCurves; ++c) {
        if (!((kept >> c) & 1))
            continue;
        if (!layout.sharedTime)
            bytes += columnBytes(recording.curve(c), false);
        bytes += columnBytes(recording.curve(c), true);
    }
    return bytes;
}

ReadRecording readRecording(QIODevice& file, TrendRecording& recording, uint8_t oldCurves)
{
    ReadRecording read;
    // The source and unit columns stand in front of the curves' columns, or the file is refused:
    // the curves a value column returns to are known when the first of them comes.
    ColumnOrder order;
    // A file without a unit column: the curves shown, or every curve of another breaker's file.
    const auto curvesKept = [&] { return read.setup ? read.setup->curves : read.source ? uint8_t(0x1f) : oldCurves; };
    // Read into curves of their own, handed over only when the whole file was read. Every column
    // is checked; a value column returns to the curve it names, and one of a curve the recording
    // does not have is passed over. A curve has one value column and the file one source and one
    // unit column: a second is refused.
    std::array<TrendSeries, kFileCurves> series;
    TrendSeries passedOver;
    // The value column of each curve and its last time column, each with its times as even
    // stretches: where a curve has both, they hold the same times, in whichever order they come
    // and however their runs split those times.
    struct Column {
        qint64 at = 0;
        uint32_t count = 0;
        std::vector<TimeRun> times;
    };
    std::array<std::optional<Column>, kFileCurves> timeColumns;
    std::array<std::optional<Column>, kFileCurves> valueColumns;
    const auto sameTimes = [](const Column& values, const Column& time) {
        if (!sameStretches(values.times, time.times))
            badFile(Cause::TimesDiffer, values.at, values.count, time.at);
    };
    while (const std::optional<Head> h = peekHead(file)) {
        const std::size_t c = std::size_t(h->curve);
        order.see(*h);
        if (h->kind == kSourceKind) {
            read.source = readSource(file, *h);
        } else if (h->kind == kUnitKind) {
            read.setup = readUnit(file, *h);
        } else if (h->kind == kTimeKind) {
            timeColumns[c] = Column{h->at, h->count, evenStretches(readColumn(file, *h, nullptr))};
            if (valueColumns[c])
                sameTimes(*valueColumns[c], *timeColumns[c]);
        } else {
            if (valueColumns[c])
                badFile(Cause::CurveTwice, h->at, h->curve);
            const bool kept = (curvesKept() >> h->curve) & 1;
            TrendSeries& into = kept ? series[c] : passedOver;
            valueColumns[c] = Column{h->at, h->count, evenStretches(readColumn(file, *h, &into))};
            if (timeColumns[c])
                sameTimes(*valueColumns[c], *timeColumns[c]);
            if (kept)
                read.held |= uint8_t(1u << h->curve);
            else
                passedOver.clear();
        }
    }
    for (int c = 0; c < kFileCurves; ++c)
        recording.curve(c).swap(series[std::size_t(c)]);
    return read;
}

} // namespace trendchart

// Fuzzes the trend file reader: the source and unit columns and the column calls a page makes when it loads
// a trend file, in both orders it uses, then the look-ups drawing makes on what was read.

#include "platform/vb.h"
#include "trend_chart/trendfile.h"
#include "trend_chart/trendrecording.h"
#include "trend_chart/trendseries.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void probe(const trendchart::TrendSeries& s)
{
    if (s.empty())
        return;
    const std::size_t n = s.size();
    (void)s.minMax(0, n);
    (void)s.minMax(n / 3, n - n / 3 > n / 3 ? n - n / 3 : n / 3 + 1 > n ? n : n / 3 + 1);
    (void)s.lowerBound(s.firstMs() + (s.lastMs() - s.firstMs()) / 2);
    (void)s.timeAt(n - 1);
}

} // namespace

// A recording read, written and read again writes the same bytes once more: the trend file
// keeps what the recording and its shown curves are.
void roundTrip(const QByteArray& bytes, bool sharedTime)
{
    trendchart::TrendRecording recording;
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    trendchart::ReadRecording read;
    try {
        read = trendchart::readRecording(in, recording, 0x1f);
    } catch (const vb::VbError&) {
        return;
    }
    trendchart::RecordedUnit unit;
    unit.source = read.source;
    if (read.setup)
        unit.setup = *read.setup;
    else
        unit.setup.curves = read.held | trendchart::kPhaseCurves;
    recording.setUnit(unit);
    for (int c = 0; c < trendchart::kFileCurves; ++c)
        probe(recording.curve(c));
    const auto write = [&](const trendchart::TrendRecording& r, uint8_t kept, const std::optional<trendchart::RecordingSource>& source) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        trendchart::writeRecording(out, r, {kept, sharedTime, source});
        return out.data();
    };
    const std::optional<trendchart::RecordingSource> source =
        read.source && !read.source->type.isEmpty() ? read.source : std::nullopt;
    const QByteArray first = write(recording, read.held, source);
    trendchart::TrendRecording again;
    QBuffer back;
    back.setData(first);
    back.open(QIODevice::ReadOnly);
    const trendchart::ReadRecording reread = trendchart::readRecording(back, again, 0x1f);
    again.setUnit(recording.unit());
    if (write(again, reread.held, source) != first)
        __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (bool sharedTime : {true, false}) {
        std::array<trendchart::TrendSeries, trendchart::kFileCurves> curves;
        trendchart::CurveSet set{};
        for (int c = 0; c < trendchart::kFileCurves; ++c)
            set[c] = &curves[c];
        QBuffer file;
        file.setData(bytes);
        file.open(QIODevice::ReadOnly);
        try {
            (void)trendchart::readSourceColumn(file);
            (void)trendchart::readUnitColumn(file);
            if (sharedTime)
                trendchart::readTimeColumn(file, 0, set);
            for (int c = 0; c < trendchart::kFileCurves; ++c) {
                if (!sharedTime)
                    trendchart::readTimeColumn(file, c, set);
                trendchart::readValueColumn(file, c, set);
            }
        } catch (const vb::VbError&) {
            // A file the reader cannot use is reported as a run-time error.
        }
        for (const auto& s : curves)
            probe(s);
        roundTrip(bytes, sharedTime);
    }
    return 0;
}

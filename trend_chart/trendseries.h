#pragma once

// TrendSeries: the points of one trend curve, in time order, held compactly. Times are whole
// milliseconds stored as runs of evenly spaced points (a regular recording is one run, whatever its
// length); values are floats. Over the values lies a pyramid of complete blocks of kFanOut with
// their lowest and highest value, so the extremes of any index range cost a few dozen reads and
// appending a point costs constant time (amortised). A value NaN is a gap: the point's time was
// sampled, but it had no value; extremes pass over gaps.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace trendchart {

struct TimeRun {
    int64_t startMs = 0;  // time of the run's first point
    int64_t stepMs = 0;   // time between its points (0 while it holds one point)
    uint32_t first = 0;   // index of its first point in the series
    uint32_t count = 0;   // number of points
    int64_t lastMs() const { return startMs + stepMs * (static_cast<int64_t>(count) - 1); }
};

struct MinMax {
    float min;
    float max;
};

class TrendSeries {
public:
    static constexpr std::size_t kFanOut = 16;
    // More points than this are refused (the index is 32 bits wide).
    static constexpr std::size_t kMaxPoints = 0x7fffffffu;

    // Appends a point; ms must not lie before the last point's time and the series must hold
    // fewer than kMaxPoints points (the caller sees to both).
    void append(int64_t ms, float value);
    // Appends count points at startMs, startMs + stepMs, … with these values: the same series as
    // appending them one by one (same rules for the caller), at the cost of a copy.
    void appendRun(int64_t startMs, int64_t stepMs, const float* values, std::size_t count);
    // The same, the values written by read(float* values) straight into the series' own storage.
    // When read throws, the series is left as it was. A read that returns bool tells whether the
    // values it wrote hold no gap; true spares the blocks that lie wholly among them the search
    // for gaps (a reader that has checked its values anyway, as the trend file's does).
    template <typename Read>
    void appendRun(int64_t startMs, int64_t stepMs, std::size_t count, Read&& read)
    {
        const std::size_t first = m_values.size();
        m_values.resize(first + count);
        bool gapFree = false;
        try {
            if constexpr (std::is_same_v<std::invoke_result_t<Read&, float*>, bool>)
                gapFree = read(m_values.data() + first);
            else
                read(m_values.data() + first);
        } catch (...) {
            m_values.resize(first);
            throw;
        }
        addTimes(startMs, stepMs, first, count);
        closeBlocks(gapFree ? first : m_values.size());
    }
    // Makes room for this many points in all, so appending up to them allocates nothing more.
    void reserve(std::size_t points);
    void clear();
    void swap(TrendSeries& other) noexcept;

    std::size_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }
    int64_t timeAt(std::size_t i) const;
    float valueAt(std::size_t i) const { return m_values[i]; }
    int64_t firstMs() const { return m_runs.front().startMs; }
    int64_t lastMs() const { return m_runs.back().lastMs(); }

    // Index of the first point at or after ms (size() when there is none).
    std::size_t lowerBound(int64_t ms) const;
    // Lowest and highest value of the points [a, b); a < b <= size(). Gaps are passed over; a range
    // of gaps only gives min +inf and max -inf.
    MinMax minMax(std::size_t a, std::size_t b) const;

    const std::vector<TimeRun>& runs() const { return m_runs; }
    const std::vector<float>& values() const { return m_values; }
    std::size_t memoryBytes() const;

private:
    // Gives the point at index (the next one) the time ms.
    void addTime(int64_t ms, uint32_t index);
    // Gives the points first … first + count - 1 the times startMs, startMs + stepMs, ….
    void addTimes(int64_t startMs, int64_t stepMs, std::size_t first, std::size_t count);
    // Adds the blocks completed by the values appended since the levels were last brought up to date;
    // the values from index gapFreeFrom on are known to hold no gap.
    void closeBlocks(std::size_t gapFreeFrom);

    std::vector<TimeRun> m_runs;
    std::vector<float> m_values;
    // m_levels[k][j]: extremes of block j of level k, each block covering kFanOut entries of the
    // level below (level -1 being the values). Only complete blocks are held.
    std::vector<std::vector<MinMax>> m_levels;
};

} // namespace trendchart

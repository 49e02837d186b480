#include "trend_chart/trendseries.h"

#include <algorithm>
#include <cstdint>
#if defined(__SSE2__)
#include <immintrin.h>
#endif
#include <limits>

namespace trendchart {

namespace {

// A gap (NaN) counts as no value: above every value for the lowest, below every one for the
// highest, so the extremes of a stretch of gaps are (+inf, -inf).
// std::min(+inf, v) is v < +inf ? v : +inf, so a NaN gives +inf: one instruction, as the
// comparisons around it.
inline float lowOf(float v)
{
    return std::min(std::numeric_limits<float>::infinity(), v);
}
inline float highOf(float v)
{
    return std::max(-std::numeric_limits<float>::infinity(), v);
}

MinMax extremes(const float* v, std::size_t n)
{
    MinMax m{lowOf(v[0]), highOf(v[0])};
    for (std::size_t i = 1; i < n; ++i) {
        m.min = std::min(m.min, lowOf(v[i]));
        m.max = std::max(m.max, highOf(v[i]));
    }
    return m;
}

MinMax extremes(const MinMax* v, std::size_t n)
{
    MinMax m = v[0];
    for (std::size_t i = 1; i < n; ++i) {
        m.min = std::min(m.min, v[i].min);
        m.max = std::max(m.max, v[i].max);
    }
    return m;
}

void widen(MinMax& m, const MinMax& o)
{
    m.min = std::min(m.min, o.min);
    m.max = std::max(m.max, o.max);
}

// The extremes of a complete block, folded as a tree of neighbouring pairs instead of from the
// left, so that the comparisons do not wait on each other. The result is the same to the bit:
// std::min and std::max keep the earlier of two equal values, so the tree keeps the leftmost
// extreme just as the scan does (which tells 0 from -0).
MinMax both(const MinMax& earlier, const MinMax& later)
{
    return {std::min(earlier.min, later.min), std::max(earlier.max, later.max)};
}

MinMax both(float earlier, float later)
{
    return {std::min(earlier, later), std::max(earlier, later)};
}

template <typename T>
MinMax blockExtremes(const T* v)
{
    static_assert(TrendSeries::kFanOut == 16);
    const MinMax quarter[4] = {
        both(both(v[0], v[1]), both(v[2], v[3])),
        both(both(v[4], v[5]), both(v[6], v[7])),
        both(both(v[8], v[9]), both(v[10], v[11])),
        both(both(v[12], v[13]), both(v[14], v[15])),
    };
    return both(both(quarter[0], quarter[1]), both(quarter[2], quarter[3]));
}

// The extremes of a complete block of values that may hold gaps, folded as a tree: each
// neighbouring pair first, its earlier value made safe (a gap there counts as +inf for the lowest
// and -inf for the highest value; std::min(x, gap) and std::max(x, gap) give x, so a gap as the
// later value passes over by itself), then the pairs as in a block without gaps.
MinMax pairFold(const float* v)
{
    static_assert(TrendSeries::kFanOut == 16);
    MinMax pair[TrendSeries::kFanOut / 2];
    for (std::size_t i = 0; i < TrendSeries::kFanOut / 2; ++i)
        pair[i] = {std::min(lowOf(v[2 * i]), v[2 * i + 1]), std::max(highOf(v[2 * i]), v[2 * i + 1])};
    return both(both(both(pair[0], pair[1]), both(pair[2], pair[3])),
                both(both(pair[4], pair[5]), both(pair[6], pair[7])));
}

#if defined(__SSE2__)
// The same with four values a step. _mm_min_ps(x, m) is x < m ? x : m, so a gap in x leaves m as
// it was and no search for gaps is needed. Lanes do not keep the first of equal extremes; only 0
// and -0 can tell that, so a block whose extreme is a zero is folded again as pairs.
MinMax leafExtremes(const float* v)
{
    static_assert(TrendSeries::kFanOut == 16);
    __m128 lo = _mm_set1_ps(std::numeric_limits<float>::infinity());
    __m128 hi = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    for (std::size_t i = 0; i < TrendSeries::kFanOut; i += 4) {
        const __m128 x = _mm_loadu_ps(v + i);
        lo = _mm_min_ps(x, lo);
        hi = _mm_max_ps(x, hi);
    }
    lo = _mm_min_ps(lo, _mm_movehl_ps(lo, lo));
    lo = _mm_min_ss(lo, _mm_shuffle_ps(lo, lo, 1));
    hi = _mm_max_ps(hi, _mm_movehl_ps(hi, hi));
    hi = _mm_max_ss(hi, _mm_shuffle_ps(hi, hi, 1));
    const MinMax m{_mm_cvtss_f32(lo), _mm_cvtss_f32(hi)};
    if (m.min == 0.0f || m.max == 0.0f)
        return pairFold(v);
    return m;
}
#else
MinMax leafExtremes(const float* v)
{
    return pairFold(v);
}
#endif

} // namespace

void TrendSeries::addTime(int64_t ms, uint32_t index)
{
    if (m_runs.empty()) {
        m_runs.push_back({ms, 0, index, 1});
        return;
    }
    TimeRun& r = m_runs.back();
    if (r.count == 1) {
        r.stepMs = ms - r.startMs;
        r.count = 2;
    } else if (ms == r.startMs + r.stepMs * static_cast<int64_t>(r.count)) {
        ++r.count;
    } else {
        m_runs.push_back({ms, 0, index, 1});
    }
}

void TrendSeries::addTimes(int64_t startMs, int64_t stepMs, std::size_t first, std::size_t count)
{
    // Point by point until the last run goes on with this step; the rest only lengthens that run.
    std::size_t i = 0;
    for (; i < count; ++i) {
        if (i > 0 && m_runs.back().count >= 2 && m_runs.back().stepMs == stepMs)
            break;
        addTime(startMs + stepMs * static_cast<int64_t>(i), static_cast<uint32_t>(first + i));
    }
    if (i < count)
        m_runs.back().count += static_cast<uint32_t>(count - i);
}

void TrendSeries::append(int64_t ms, float value)
{
    addTime(ms, static_cast<uint32_t>(m_values.size()));
    m_values.push_back(value);

    // Close the blocks this point completes, level by level.
    std::size_t below = m_values.size();
    for (std::size_t k = 0; below % kFanOut == 0; ++k) {
        if (m_levels.size() == k)
            m_levels.emplace_back();
        const MinMax block = k == 0 ? leafExtremes(m_values.data() + below - kFanOut)
                                    : blockExtremes(m_levels[k - 1].data() + below - kFanOut);
        m_levels[k].push_back(block);
        below = m_levels[k].size();
    }
}

void TrendSeries::appendRun(int64_t startMs, int64_t stepMs, const float* values, std::size_t count)
{
    appendRun(startMs, stepMs, count, [&](float* to) { std::copy(values, values + count, to); });
}

void TrendSeries::closeBlocks(std::size_t gapFreeFrom)
{
    std::size_t below = m_values.size();
    for (std::size_t k = 0; below >= kFanOut; ++k) {
        if (m_levels.size() == k)
            m_levels.emplace_back();
        std::vector<MinMax>& level = m_levels[k];
        std::size_t j = level.size();
        if (k == 0) {
            // A block that begins before the gap-free values may hold a gap; those after need no search.
            for (; j < below / kFanOut && j * kFanOut < gapFreeFrom; ++j)
                level.push_back(leafExtremes(m_values.data() + j * kFanOut));
            for (; j < below / kFanOut; ++j)
                level.push_back(blockExtremes(m_values.data() + j * kFanOut));
        } else {
            for (; j < below / kFanOut; ++j)
                level.push_back(blockExtremes(m_levels[k - 1].data() + j * kFanOut));
        }
        below = level.size();
    }
}

void TrendSeries::reserve(std::size_t points)
{
    m_values.reserve(points);
    std::size_t blocks = points / kFanOut;
    for (std::size_t k = 0; blocks > 0; ++k, blocks /= kFanOut) {
        if (m_levels.size() == k)
            m_levels.emplace_back();
        m_levels[k].reserve(blocks);
    }
}

void TrendSeries::clear()
{
    TrendSeries empty;
    swap(empty);
}

void TrendSeries::swap(TrendSeries& other) noexcept
{
    m_runs.swap(other.m_runs);
    m_values.swap(other.m_values);
    m_levels.swap(other.m_levels);
}

int64_t TrendSeries::timeAt(std::size_t i) const
{
    const auto it = std::upper_bound(m_runs.begin(), m_runs.end(), i,
                                     [](std::size_t idx, const TimeRun& r) { return idx < r.first; });
    const TimeRun& r = *(it - 1);
    return r.startMs + r.stepMs * static_cast<int64_t>(i - r.first);
}

std::size_t TrendSeries::lowerBound(int64_t ms) const
{
    const auto it = std::lower_bound(m_runs.begin(), m_runs.end(), ms,
                                     [](const TimeRun& r, int64_t t) { return r.lastMs() < t; });
    if (it == m_runs.end())
        return m_values.size();
    if (ms <= it->startMs || it->stepMs <= 0)
        return it->first;
    const int64_t k = (ms - it->startMs + it->stepMs - 1) / it->stepMs;
    return it->first + static_cast<std::size_t>(k);
}

MinMax TrendSeries::minMax(std::size_t a, std::size_t b) const
{
    MinMax m{lowOf(m_values[a]), highOf(m_values[a])};
    // Climb while a level has complete blocks inside the range; the ragged ends are read at the
    // level below.
    std::size_t level = 0;  // 0: values, k: m_levels[k - 1]
    auto readRange = [&](std::size_t from, std::size_t to) {
        if (from >= to)
            return;
        if (level == 0)
            widen(m, extremes(m_values.data() + from, to - from));
        else
            widen(m, extremes(m_levels[level - 1].data() + from, to - from));
    };
    while (a < b) {
        if (level < m_levels.size()) {
            const std::size_t upA = (a + kFanOut - 1) / kFanOut;
            const std::size_t upB = std::min(b / kFanOut, m_levels[level].size());
            if (upA < upB) {
                readRange(a, upA * kFanOut);
                readRange(upB * kFanOut, b);
                a = upA;
                b = upB;
                ++level;
                continue;
            }
        }
        readRange(a, b);
        break;
    }
    return m;
}

std::size_t TrendSeries::memoryBytes() const
{
    std::size_t bytes = m_runs.capacity() * sizeof(TimeRun) + m_values.capacity() * sizeof(float);
    for (const auto& l : m_levels)
        bytes += l.capacity() * sizeof(MinMax);
    return bytes;
}

} // namespace trendchart

#include "trend_chart/trendseries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using trendchart::TrendSeries;

namespace {

struct Point {
    int64_t ms;
    float value;
};

// Times that mix a regular stretch, repeated times, irregular steps and a long pause.
std::vector<Point> mixedPoints(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_real_distribution<float> value(-50, 1500);
    std::vector<Point> pts;
    int64_t t = 3'974'400'000'000;  // about day 46000
    for (std::size_t i = 0; i < n; ++i) {
        const int k = kind(rng);
        t += k < 6 ? 1000 : k == 6 ? 0 : k == 7 ? 3 : k == 8 ? 86'400'000 : 1000 + static_cast<int>(rng() % 5000);
        pts.push_back({t, value(rng)});
    }
    return pts;
}

TrendSeries seriesOf(const std::vector<Point>& pts)
{
    TrendSeries s;
    for (const Point& p : pts)
        s.append(p.ms, p.value);
    return s;
}

} // namespace

// The extremes of index ranges come from the block pyramid; every range shape (inside one block,
// across block edges, over incomplete tail blocks, the whole series) must agree with a plain scan.
TEST(TrendSeries, RangeExtremesMatchAPlainScan)
{
    for (std::size_t n : {1u, 15u, 16u, 17u, 255u, 256u, 257u, 4097u, 70000u}) {
        SCOPED_TRACE(n);
        const std::vector<Point> pts = mixedPoints(n, static_cast<unsigned>(n));
        const TrendSeries s = seriesOf(pts);
        ASSERT_EQ(s.size(), n);
        std::mt19937 rng(7);
        std::vector<std::pair<std::size_t, std::size_t>> ranges = {{0, n}, {n - 1, n}, {0, 1}};
        for (int i = 0; i < 300; ++i) {
            std::size_t a = rng() % n;
            std::size_t b = rng() % n;
            if (a > b)
                std::swap(a, b);
            ranges.push_back({a, b + 1});
        }
        for (const auto& [a, b] : ranges) {
            float lo = pts[a].value;
            float hi = pts[a].value;
            for (std::size_t i = a; i < b; ++i) {
                lo = std::min(lo, pts[i].value);
                hi = std::max(hi, pts[i].value);
            }
            const trendchart::MinMax m = s.minMax(a, b);
            ASSERT_EQ(m.min, lo) << a << ".." << b;
            ASSERT_EQ(m.max, hi) << a << ".." << b;
        }
    }
}

// 0 and -0 are equal, and a scan keeps the first of equal extremes: the block pyramid must pick
// the same one wherever the zeros lie, so that the extents of a curve show the sign a scan shows.
TEST(TrendSeries, EqualExtremesKeepTheFirstAsAScanDoes)
{
    for (std::size_t first : {0u, 1u, 7u, 8u, 15u, 16u, 200u}) {
        for (std::size_t second : {3u, 9u, 16u, 31u, 255u}) {
            if (first == second)
                continue;
            SCOPED_TRACE(testing::Message() << first << " " << second);
            std::vector<float> values(256, 5.0f);
            values[first] = 0.0f;
            values[second] = -0.0f;
            values[(first + 100) % 256] = 9.0f;
            values[(first + 101) % 256] = 9.0f;
            // Gaps beside the zeros: a block with a gap is folded another way than one without.
            for (std::size_t gap : {(first + 1) % 256, (second + 2) % 256, std::size_t{40}})
                if (gap != first && gap != second && gap != 0 && gap != 16)
                    values[gap] = NAN;
            TrendSeries s;
            for (std::size_t i = 0; i < values.size(); ++i)
                s.append(1000 * static_cast<int64_t>(i), values[i]);
            for (const auto& [a, b] : std::vector<std::pair<std::size_t, std::size_t>>{{0, 256}, {0, 128}, {16, 256}}) {
                float lo = values[a];
                float hi = values[a];
                for (std::size_t i = a; i < b; ++i) {
                    if (std::isnan(values[i]))
                        continue;
                    lo = std::min(lo, values[i]);
                    hi = std::max(hi, values[i]);
                }
                const trendchart::MinMax m = s.minMax(a, b);
                EXPECT_EQ(std::signbit(m.min), std::signbit(lo)) << a << ".." << b;
                EXPECT_EQ(m.min, lo);
                EXPECT_EQ(m.max, hi);
            }
        }
    }
}

// Times kept as runs must give back every time exactly, and the search must find the first point
// at or after any moment, also among repeated times and before the first or after the last point.
TEST(TrendSeries, TimesAndSearchMatchThePointsAppended)
{
    const std::vector<Point> pts = mixedPoints(5000, 3);
    const TrendSeries s = seriesOf(pts);
    for (std::size_t i = 0; i < pts.size(); ++i)
        ASSERT_EQ(s.timeAt(i), pts[i].ms) << i;
    std::vector<int64_t> probes = {pts.front().ms - 1, pts.front().ms, pts.back().ms, pts.back().ms + 1};
    for (std::size_t i = 0; i < pts.size(); i += 7)
        probes.insert(probes.end(), {pts[i].ms - 1, pts[i].ms, pts[i].ms + 1});
    for (int64_t t : probes) {
        const auto expected = std::lower_bound(pts.begin(), pts.end(), t,
                                               [](const Point& p, int64_t v) { return p.ms < v; }) - pts.begin();
        ASSERT_EQ(s.lowerBound(t), static_cast<std::size_t>(expected)) << t;
    }
}

// A regular recording keeps no time per point: a day of one-second points is one run.
TEST(TrendSeries, RegularRecordingIsOneTimeRun)
{
    TrendSeries s;
    for (int64_t i = 0; i < 86400; ++i)
        s.append(1'000'000 + 1000 * i, static_cast<float>(i % 100));
    EXPECT_EQ(s.runs().size(), 1u);
    // A pause starts a second run; after it the step is regular again.
    for (int64_t i = 0; i < 100; ++i)
        s.append(1'000'000 + 1000 * 86400 + 60'000 + 1000 * i, 1.0f);
    EXPECT_EQ(s.runs().size(), 2u);
    EXPECT_EQ(s.timeAt(86400), 1'000'000 + 1000 * 86400 + 60'000);
}

// Appending whole runs (as a trend file is loaded) builds the very series that appending the
// points one by one does: the same runs, times, values and block extremes, whether a run goes on
// with the last one's step, starts after a pause, repeats a time, or is cut into pieces.
TEST(TrendSeries, AppendingRunsMatchesAppendingPoints)
{
    struct Piece {
        int64_t startMs;
        int64_t stepMs;
        std::size_t count;
    };
    const std::vector<std::vector<Piece>> cases = {
        {{1000, 1000, 1}},
        {{1000, 1000, 70000}},
        {{1000, 1000, 17}, {18000, 1000, 300}, {318000, 1000, 5}},  // one run cut in three
        {{1000, 1000, 40}, {100000, 1000, 40}},                     // a pause between
        {{1000, 500, 2}, {2000, 1000, 3}, {5000, 0, 4}, {5000, 7, 1}, {5007, 7, 20000}},
        {{1000, 1000, 1}, {2000, 3000, 1}, {5000, 3000, 33}},       // single points building a run
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        TrendSeries byPoint;
        TrendSeries byRun;
        byRun.reserve(100);
        float v = 0;
        for (const Piece& p : cases[k]) {
            std::vector<float> values;
            for (std::size_t i = 0; i < p.count; ++i) {
                values.push_back(std::sin(v += 0.37f) * 100);
                byPoint.append(p.startMs + p.stepMs * static_cast<int64_t>(i), values.back());
            }
            byRun.appendRun(p.startMs, p.stepMs, values.data(), values.size());
        }
        ASSERT_EQ(byRun.size(), byPoint.size());
        ASSERT_EQ(byRun.runs().size(), byPoint.runs().size());
        for (std::size_t r = 0; r < byRun.runs().size(); ++r) {
            EXPECT_EQ(byRun.runs()[r].startMs, byPoint.runs()[r].startMs) << r;
            EXPECT_EQ(byRun.runs()[r].stepMs, byPoint.runs()[r].stepMs) << r;
            EXPECT_EQ(byRun.runs()[r].first, byPoint.runs()[r].first) << r;
            EXPECT_EQ(byRun.runs()[r].count, byPoint.runs()[r].count) << r;
        }
        EXPECT_EQ(byRun.values(), byPoint.values());
        const std::size_t n = byRun.size();
        for (const auto& [a, b] : std::vector<std::pair<std::size_t, std::size_t>>{{0, n}, {n / 3, n}, {n / 2, n / 2 + 1}}) {
            EXPECT_EQ(byRun.minMax(a, b).min, byPoint.minMax(a, b).min) << a << ".." << b;
            EXPECT_EQ(byRun.minMax(a, b).max, byPoint.minMax(a, b).max) << a << ".." << b;
        }
    }
}

// A reader that says its values hold no gap spares only the blocks wholly among them: a block
// begun by an earlier run with a gap, and finished by a gap-free one, still passes over the gap.
TEST(TrendSeries, GapFreeRunsKeepTheGapsOfEarlierRuns)
{
    const float gap = std::numeric_limits<float>::quiet_NaN();
    struct Piece {
        std::size_t count;
        std::size_t gapAt;  // count: none
    };
    const std::vector<std::vector<Piece>> cases = {
        {{10, 5}, {40, 40}},           // the gap's block finished by a gap-free run
        {{16, 0}, {300, 300}},         // a whole block of its own, then gap-free ones
        {{3, 2}, {13, 13}, {1, 1}, {270, 270}},  // a gap that ends a run, its block closed later
        {{17, 16}, {15, 15}, {260, 260}},        // a gap that begins a block
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        TrendSeries byPoint;
        TrendSeries byRun;
        int64_t ms = 1000;
        float v = 0;
        for (const Piece& p : cases[k]) {
            std::vector<float> values;
            for (std::size_t i = 0; i < p.count; ++i) {
                // The run with the gap holds the highest and lowest values beside it.
                values.push_back(i == p.gapAt ? gap : std::sin(v += 0.37f) * 100);
                byPoint.append(ms + 1000 * static_cast<int64_t>(i), values.back());
            }
            byRun.appendRun(ms, 1000, values.size(), [&](float* to) {
                std::copy(values.begin(), values.end(), to);
                return p.gapAt >= p.count;
            });
            ms += 1000 * static_cast<int64_t>(p.count);
        }
        const std::size_t n = byRun.size();
        for (std::size_t a = 0; a < n; a += 7)
            for (const std::size_t b : {a + 1, std::min(n, a + 16), std::min(n, a + 40), n}) {
                const trendchart::MinMax got = byRun.minMax(a, b);
                const trendchart::MinMax want = byPoint.minMax(a, b);
                ASSERT_EQ(std::isinf(got.min), std::isinf(want.min)) << a << ".." << b;
                ASSERT_EQ(got.min, want.min) << a << ".." << b;
                ASSERT_EQ(got.max, want.max) << a << ".." << b;
            }
    }
}

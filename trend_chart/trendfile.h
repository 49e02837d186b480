#pragma once

// The trend file: a sequence of columns, each a 16-byte head and its data, little-endian.
//
//   head:   "KTRC", version 1, kind (1 time column, 2 value column), curve number 0 … 4, 0,
//           point count (u32), number of time runs (u32)
//   then:   the time runs, each first time (i64 ms), step (i64 ms), point count (u32)
//   value column only: one float per point
//
// Time runs are evenly spaced points (see TrendSeries), so a regular recording costs a few bytes
// of time data. Readers check every field and report a file they cannot use as error 321 with a
// description of what is wrong; they never allocate more than the file has shown to hold, and
// reserve room for a column's points only up to what the rest of the file can hold.

#include "trend_chart/trendseries.h"

#include <array>
#include <cstdint>

class QIODevice;

namespace trendchart {

constexpr int kFileCurves = 5;
using CurveSet = std::array<TrendSeries*, kFileCurves>;

// Writes the time column or the value column of curve c (0 … 4); error 57 when the device refuses.
void writeTimeColumn(QIODevice& file, int c, const TrendSeries& series);
void writeValueColumn(QIODevice& file, int c, const TrendSeries& series);

// Reads on to the time column of curve c and returns its point count; 0 when the file holds none
// (at its end, or the next column is of a later curve, which is left in the file). Value columns
// met on the way replace their curves' points.
uint32_t readTimeColumn(QIODevice& file, int c, const CurveSet& curves);

// Reads on to the value column of curve c: every value column read replaces the points of the
// curve it names; time columns on the way are passed over. Curve c is emptied when the file holds
// no column of it. On error no curve is changed.
void readValueColumn(QIODevice& file, int c, const CurveSet& curves);

} // namespace trendchart

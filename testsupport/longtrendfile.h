#pragma once

// A trend file of any length made at once: for tests of what a reader does with a file far larger
// than any recording makes.

#include <QString>

namespace testsupport {

// Writes a trend file of curve 0's time column and value column, `points` points a second apart
// in one time run. The values (0.0) are left to the file system as a hole, so the file takes no
// disk. False when the file could not be written.
[[nodiscard]] bool WriteLongTrendFile(const QString& file, quint32 points);

} // namespace testsupport

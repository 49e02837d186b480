#pragma once

// Path texts as the frame shows and splits them. Paths may use "\" (values written on other
// systems) or "/" (this platform); both count as separators.

#include <QString>

// Index (from 0) of the last "\" or "/", or -1.
qsizetype LastPathSeparator(const QString& path);
// The text before the last separator (empty without one) and the text after it (the whole path
// without one).
QString PathFolder(const QString& path);
QString PathFileName(const QString& path);

// A path for the caption: paths of at most 60 characters, or whose last separator is among the
// first three characters, stay as they are; others become their first three characters, "..." and
// the last two components (from the separator before them) when these take at most 54
// characters, else the last component.
QString ShortenPath(const QString& path);

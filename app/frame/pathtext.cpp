/*
 * Splits and shortens path texts at the last "\" or "/".
 */
#include "app/frame/pathtext.h"

namespace {
qsizetype lastSeparatorBefore(const QString& path, qsizetype from)
{
    if (from < 0)
        return -1;
    return qMax(path.lastIndexOf(QLatin1Char('\\'), from), path.lastIndexOf(QLatin1Char('/'), from));
}
} // namespace

qsizetype LastPathSeparator(const QString& path)
{
    return lastSeparatorBefore(path, path.size() - 1);
}

QString PathFolder(const QString& path)
{
    const qsizetype at = LastPathSeparator(path);
    return at < 0 ? QString() : path.left(at);
}

QString PathFileName(const QString& path)
{
    return path.mid(LastPathSeparator(path) + 1);
}

QString ShortenPath(const QString& path)
{
    // Positions below count from 1, as the rule is written.
    const qsizetype p = LastPathSeparator(path) + 1;
    if (path.size() <= 60 || p <= 3)
        return path;
    // Take 70 characters with separators at indexes 20 and 60: p is 61 and q is 21. The last two
    // components take 70 - 20 = 50 characters, so the result is 3 + 3 + 50 = 56 characters.
    const qsizetype q = lastSeparatorBefore(path, p - 2) + 1;
    QString tail = path.mid(p - 1);
    if (q > 3 && path.size() - (q - 1) <= 54)
        tail = path.mid(q - 1);
    return path.left(3) + QStringLiteral("...") + tail;
}

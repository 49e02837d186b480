/*
 * Pure helpers the trend page calls for its sampling interval, timer setup, trend file names
 * beside a project file, chart language number and print layout. The file-name helpers share
 * splitPath and measure names in the file system's encoded bytes against the folder's longest
 * name.
 */
#include "main_control/trendrules.h"

#include "platform/clock.h"
#include "platform/filenamelimit.h"
#include "platform/vb.h"

#include <QFile>
#include <utility>

#include <algorithm>
#include <cmath>

namespace trendrules {

int16_t clampedSamplingRate(double seconds)
{
    // std::clamp passes NaN through unchanged, and converting NaN to int16_t is undefined, so NaN
    // is caught first.
    if (std::isnan(seconds))
        return kMinSamplingRate;
    const double rounded = vb::roundHalfEven(std::clamp(seconds, double(kMinSamplingRate), double(kMaxSamplingRate)));
    return int16_t(rounded);
}

SamplingTimer samplingTimer(int seconds)
{
    // Widened to 64 bits so a large interval cannot overflow int when turned into milliseconds.
    const qint64 ms = qint64(seconds) * 1000;
    if (ms < 1)
        return {0, 0};
    // 65 s gives {65000, 1}; 66 s gives 66000 > 65535, so it falls through to {1000, 66}.
    if (ms <= 65535)
        return {int(ms), 1};
    return {1000, seconds};
}

namespace {
// The folder part of a path and the name in it.
std::pair<QString, QString> splitPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QStringLiteral("."), path};
    // A slash at index 0 keeps "/" as the folder: "/a.xml" gives {"/", "a.xml"}.
    return {slash == 0 ? QStringLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

qsizetype encodedSize(const QString& name)
{
    return QFile::encodeName(name).size();
}
} // namespace

QString trendFileName(const QString& projectFile)
{
    static const QString xml = QStringLiteral(".xml");
    static const QString trnd = QStringLiteral(".trnd");
    const QString base = projectFile.endsWith(xml, Qt::CaseInsensitive) ? projectFile.chopped(xml.size()) : projectFile;
    const auto [folder, name] = splitPath(base);
    const qsizetype longest = filenamelimit::longestName(QFile::encodeName(folder));
    if (encodedSize(name + trnd) <= longest)
        return base + trnd;
    // The name's start in whole characters, a tag made of the project file's whole name, ".trnd".
    const QString ending = QString::fromLatin1(filenamelimit::tagOf(QFile::encodeName(splitPath(projectFile).second))) + trnd;
    QString start = name;
    while (!start.isEmpty() && encodedSize(start + ending) > longest)
        start.chop(start.size() > 1 && start.back().isLowSurrogate() ? 2 : 1);
    // Keeps the folder and its slash in front of the shortened name.
    return base.left(base.size() - name.size()) + start + ending;
}

QString firstTrendFileName(const QString& projectFile)
{
    const QString name = projectFile + QStringLiteral("_trnd");
    const auto [folder, last] = splitPath(name);
    return encodedSize(last) <= filenamelimit::longestName(QFile::encodeName(folder)) ? name : QString();
}

int chartLanguage(const QString& languageId)
{
    bool ok = false;
    const qlonglong id = languageId.trimmed().toLongLong(&ok);
    if (!ok || id < 0)
        return 0;
    const QString hex = QString::number(id, 16);
    // A single hex digit (ids 0 to 15) has nothing after its first digit, so it gives 0.
    if (hex.size() < 2)
        return 0;
    return hex.mid(1).toInt(&ok, 16);
}

QRect printChartRect(int sw, int sh, int dpi)
{
    const int x = int(vb::roundHalfEven(double(sw) / 10.0));
    const int y = int(vb::roundHalfEven(double(sh) / 10.0 + 300.0 * dpi / 600.0));
    const int h = int(vb::roundHalfEven(double(sh) / 10.0 * 8.0));
    // The width is 8 x, so the chart runs from a tenth to nine tenths of the width; sh 6000 at 600
    // dpi gives y 900 and height 4800.
    return QRect(x, y, 8 * x, h);
}

QString printTitle(const QString& text, const QString& breakerType)
{
    QString title = text;
    return title.replace(QStringLiteral("<Kyr-type>"), breakerType, Qt::CaseSensitive);
}

} // namespace trendrules

/*
 * Writes two 36-byte headers of kinds 1 and 2, each giving the point count, a first time and a
 * 1000 ms step. It then extends the file by 4 unwritten bytes a point.
 */
#include "testsupport/longtrendfile.h"

#include <QFile>
#include <QtEndian>

namespace testsupport {

bool WriteLongTrendFile(const QString& file, quint32 points)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (char kind : {1, 2}) {
        char head[36] = {'K', 'T', 'R', 'C', 1, kind, 0, 0};
        qToLittleEndian<quint32>(points, head + 8);
        qToLittleEndian<quint32>(1, head + 12);
        qToLittleEndian<qint64>(qint64{1'700'000'000'000}, head + 16);  // first time (ms)
        qToLittleEndian<qint64>(1000, head + 24);                          // step (ms)
        qToLittleEndian<quint32>(points, head + 32);
        if (f.write(head, sizeof head) != qint64(sizeof head))
            return false;
    }
    // The 64-bit product keeps large counts intact: 4,294,967,295 points give about 17 GB.
    return f.resize(f.size() + qint64{points} * 4);
}

} // namespace testsupport

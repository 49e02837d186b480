#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

// A file the program wrote: UTF-16 with its byte-order mark, or UTF-8.
inline QString writtenText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xFF\xFE"))
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    return QString::fromUtf8(bytes);
}

} // namespace testsupport

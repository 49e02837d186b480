/*
 * Finds the longest file name a folder takes, and makes a nine-byte tag from a whole name's bytes.
 */
#include "platform/filenamelimit.h"

#include <climits>
#include <unistd.h>

namespace filenamelimit {

qsizetype longestName(const QByteArray& folder)
{
    const long nameMax = ::pathconf(folder.isEmpty() ? "." : folder.constData(), _PC_NAME_MAX);
    // pathconf returns -1 where it fails or sets no limit, and NAME_MAX is used then.
    return nameMax > 0 ? qsizetype(nameMax) : qsizetype(NAME_MAX);
}

QByteArray tagOf(const QByteArray& name)
{
    // FNV-1a over the name's bytes.
    quint32 hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ quint8(c)) * 16777619u;
    return '~' + QByteArray::number(hash, 16).rightJustified(8, '0');
}

} // namespace filenamelimit

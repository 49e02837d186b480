#pragma once

#include <QByteArray>

#include <cstring>
#include <dirent.h>

namespace platformtest {

// The names in a folder as the system lists them (Qt leaves out names that are no UTF-8 text).
inline int rawEntryCount(const QByteArray& folder)
{
    int n = 0;
    if (DIR* d = ::opendir(folder.constData())) {
        while (const struct dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                ++n;
        ::closedir(d);
    }
    return n;
}

} // namespace platformtest

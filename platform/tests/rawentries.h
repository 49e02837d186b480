#pragma once

#include <QByteArray>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// Removes the folder `name` in the folder `parent` (a descriptor, or AT_FDCWD) with everything in
// it, by the names the system lists, a folder at a time through its descriptor: Qt's removal
// cannot name what is no UTF-8 text, nor reach a path longer than the system opens by.
inline void removeTree(int parent, const char* name)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (DIR* d = ::fdopendir(fd)) {
            std::vector<std::string> names;
            while (const struct dirent* e = ::readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    names.emplace_back(e->d_name);
            for (const std::string& entry : names) {
                struct stat st {};
                if (::fstatat(fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
                    removeTree(fd, entry.c_str());
                else
                    ::unlinkat(fd, entry.c_str(), 0);
            }
            ::closedir(d);
        } else {
            ::close(fd);
        }
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}
inline void removeTree(const QByteArray& folder)
{
    removeTree(AT_FDCWD, folder.constData());
}

} // namespace platformtest

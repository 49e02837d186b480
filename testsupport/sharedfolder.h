#pragma once

// A folder that several users share, as /tmp is (sticky and writable by everyone, mode 1777),
// with links that another user planted in it. A link that belongs to another user can only be
// made by root (or with CAP_CHOWN); where it cannot, skipReason() says why and the test skips.

#include <QString>
#include <QTemporaryDir>
#include <sys/types.h>

namespace testsupport {

class SharedFolder {
public:
    // The other user: "nobody" on Debian.
    static constexpr uid_t kOtherUser = 65534;

    // A private temporary folder ("home") with the shared folder "shared" in it.
    SharedFolder();
    SharedFolder(const SharedFolder&) = delete;
    SharedFolder& operator=(const SharedFolder&) = delete;

    // Empty when links of another user can be made; otherwise the reason they cannot.
    QString skipReason() const { return m_skipReason; }
    // A name in the shared folder.
    QString shared(const QString& name) const;
    // A name in the user's own (private) folder.
    QString home(const QString& name) const;
    // Makes the link `name` in the shared folder pointing to `target`, owned by `owner`; its path,
    // or empty when it cannot be made.
    QString plant(const QString& name, const QString& target, uid_t owner = kOtherUser) const;
    // Gives the shared folder to another user, as a folder another user made and opened to all.
    bool giveFolderTo(uid_t owner) const;
    // Takes the sticky bit off the shared folder (still writable by everyone).
    bool makeNotSticky() const;

private:
    QTemporaryDir m_dir;
    QString m_skipReason;
};

} // namespace testsupport

/*
 * Sets aside a current user's settings file that the store's check finds unparseable, far too
 * large or not a regular file, by renaming it with a time stamp. The result carries the new name
 * and, when the check gave a read refusal, that cause in the user's words. ReportSetAsideSettings
 * turns this into one box.
 */
#include "app/frame/basregistry.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/framelog.h"
#include "app/frame/framestate.h"
#include "platform/messageservice.h"
#include "platform/readablefile.h"
#include "platform/registry.h"
#include "platform/vb.h"

namespace {
// Text of object "Rahmen": the settings file could not be read and was kept aside as ...
constexpr int kTextSetAside = 340;
} // namespace

SetAsideSettings SetAsideUnreadableSettings(const QDateTime& now)
{
    RegistryStore& store = RegistryStore::instance();
    FileReadError refusal;
    const RegistryStore::FileCheck check = store.checkFile(HKEY_CURRENT_USER_IDX, &refusal);
    // Any other outcome of the check, such as a fine or missing file, leaves the file in place and
    // returns an empty result, so the report says nothing.
    if (check != RegistryStore::FileCheck::Unparseable && check != RegistryStore::FileCheck::TooLarge
        && check != RegistryStore::FileCheck::NotRegular)
        return {};
    SetAsideSettings setAside;
    setAside.movedTo = store.moveFileAside(HKEY_CURRENT_USER_IDX, now.toString(QStringLiteral("yyyy-MM-dd'T'HHmm")));
    // An empty name means the rename failed: the file stays where it is and nothing is reported to
    // the user.
    if (setAside.movedTo.isEmpty())
        qCWarning(lcApp) << "settings file cannot be read and could not be moved aside:"
                         << store.file(HKEY_CURRENT_USER_IDX);
    else if (refusal)
        setAside.cause = refusal.causeText(frmMain().obKyrResText());
    return setAside;
}

void ReportSetAsideSettings(const SetAsideSettings& setAside)
{
    if (setAside.movedTo.isEmpty())
        return;
    QString text = GetResText(kTextSetAside) + QStringLiteral("\r\n") + setAside.movedTo;
    if (!setAside.cause.isEmpty())
        text += QStringLiteral("\r\n") + setAside.cause;
    MsgBox(text, vb::vbExclamation, ProgramTitle());
}

#include "app/frame/basregistry.h"

#include "app/frame/basglobalsandinits.h"
#include "app/frame/framelog.h"
#include "platform/messageservice.h"
#include "platform/registry.h"
#include "platform/vb.h"

namespace {
// Text of object "Rahmen": the settings file could not be read and was kept aside as ...
constexpr int kTextSetAside = 340;
} // namespace

QString SetAsideUnreadableSettings(const QDateTime& now)
{
    RegistryStore& store = RegistryStore::instance();
    if (store.checkFile(HKEY_CURRENT_USER_IDX) != RegistryStore::FileCheck::Unparseable)
        return {};
    const QString moved = store.moveFileAside(HKEY_CURRENT_USER_IDX, now.toString(QStringLiteral("yyyy-MM-dd'T'HHmm")));
    if (moved.isEmpty())
        qCWarning(lcApp) << "settings file cannot be parsed and could not be moved aside:"
                         << store.file(HKEY_CURRENT_USER_IDX);
    return moved;
}

void ReportSetAsideSettings(const QString& movedTo)
{
    if (!movedTo.isEmpty())
        MsgBox(GetResText(kTextSetAside) + QStringLiteral("\r\n") + movedTo, vb::vbExclamation, ProgramTitle());
}

/*
 * Defines the frame's two logging categories at warning level and logs the exception being
 * handled, sorted by type.
 */
#include "app/frame/framelog.h"

#include "platform/vb.h"

#include <exception>

Q_LOGGING_CATEGORY(lcApp, "kestavo.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStartup, "kestavo.app.startup", QtWarningMsg)

void logSwallowedException(const char* step)
{
    try {
        // Rethrows the active exception so it can be matched by type. Outside a catch block this
        // calls std::terminate.
        throw;
    } catch (const vb::VbError& e) {
        qCWarning(lcApp).nospace() << step << ": error " << e.number() << " ignored: " << e.description();
    } catch (const std::exception& e) {
        qCWarning(lcApp).nospace() << step << ": exception ignored: " << e.what();
    } catch (...) {
        qCWarning(lcApp).nospace() << step << ": unknown exception ignored";
    }
}

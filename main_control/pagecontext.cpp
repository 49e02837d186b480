/*
 * Runs a line-counting procedure under guarded, rethrowing any std::exception as a VbError with
 * the number and description errorReport gives and the line reached.
 */
#include "main_control/pagecontext.h"

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "platform/vb.h"

void PageContext::guardedAt(const QString& procedure, const int& line, const std::function<void()>& fn)
{
    guarded(procedure, [&] {
        try {
            fn();
        } catch (const std::exception& e) {
            const vb::ErrorReport report = vb::errorReport(e);
            throw vb::VbError(report.number, report.description, line);
        }
    });
}


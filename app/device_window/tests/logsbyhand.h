#pragma once

// Both logs of a device window started as a user starts them from their windows: into `folder`,
// by hand, the events as they come and the currents every second. The end-to-end tests and the
// idle benchmark start them so; each checks itself that they run.

#include "app/device_window/frmdialog.h"
#include "app/device_window/logwindows.h"
#include "logging_panels/currentprotocolcontrol.h"
#include "logging_panels/eventprotocolcontrol.h"

#include <QString>

namespace devicewindowtest {

inline void startLogsByHand(frmDialog& window, const QString& folder)
{
    window.ShowEventProtocol();
    EventProtocolControl* events = window.eventProtocol()->panel();
    events->set_m_path(folder);
    events->set_m_bManual(true);
    emit events->EventsUebernehmen();
    emit events->EventsAktivieren();
    window.ShowCurrentProtocol();
    CurrentProtocolControl* currents = window.currentProtocol()->panel();
    currents->set_m_path(folder);
    currents->set_m_bManual(true);
    currents->set_m_sAbtastrate(QStringLiteral("1"));
    emit currents->CurrentsUebernehmen();
    emit currents->CurrentsAktivieren();
}

} // namespace devicewindowtest

#pragma once

// The event-log settings panel: which events the event log records (warnings, trips, phase
// states, parameter changes), its file settings and recording period, with a size estimate.
// Raises EventsUebernehmen after a successful take-over, EventsAktivieren and EventsStoppen on
// the user's start and stop.

#include "logging_panels/protocolcontrol.h"

class EventProtocolControl : public ProtocolControl {
    Q_OBJECT
public:
    explicit EventProtocolControl(QWidget* parent = nullptr);
    ~EventProtocolControl() override;

    // The event selection; the all-warnings box sets the four warning boxes and has no property.
    bool m_bLastwarnung() const;
    void set_m_bLastwarnung(bool v);
    bool m_bOverload1() const;
    void set_m_bOverload1(bool v);
    bool m_bOverload2() const;
    void set_m_bOverload2(bool v);
    bool m_bAsym() const;
    void set_m_bAsym(bool v);
    bool m_bAllTrips() const;
    void set_m_bAllTrips(bool v);
    bool m_bAllPhases() const;
    void set_m_bAllPhases(bool v);
    bool m_bAllParams() const;
    void set_m_bAllParams(bool v);

signals:
    void EventsUebernehmen();
    void EventsAktivieren();
    void EventsStoppen();

protected:
    void UpdateFileSize() override;
    void EnableSettings(bool enable) override;
    void applyCaptions() override;
    void addTooltips(pelmora::ToolTipClass& tips) override;
    void raiseTakeOver() override { emit EventsUebernehmen(); }
    void raiseStart() override { emit EventsAktivieren(); }
    void raiseStop() override { emit EventsStoppen(); }

private:
    QGroupBox* m_frEvents = nullptr;
    QCheckBox* m_chkAuswahl[4] = {};
    QCheckBox* m_chkWarning[4] = {};
};

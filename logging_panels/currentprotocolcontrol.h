#pragma once

// The current-log settings panel: which currents the current log records (phase, neutral,
// earth-fault), absolute or relative values, the sampling interval, its file settings and
// recording period, with a size estimate. Raises CurrentsUebernehmen after a successful take-over,
// CurrentsAktivieren and CurrentsStoppen on the user's start and stop.

#include "logging_panels/protocolcontrol.h"

class CurrentProtocolControl : public ProtocolControl {
    Q_OBJECT
public:
    explicit CurrentProtocolControl(QWidget* parent = nullptr);
    ~CurrentProtocolControl() override;

    bool m_bPhasenstroeme() const;
    void set_m_bPhasenstroeme(bool v);
    bool m_bNulleiterstrom() const;
    void set_m_bNulleiterstrom(bool v);
    bool m_bErdschlussstrom() const;
    void set_m_bErdschlussstrom(bool v);
    // One choice seen from two sides: absolute values true is relative values false.
    bool m_bAbsValues() const;
    void set_m_bAbsValues(bool v);
    bool m_bRelValues() const;
    void set_m_bRelValues(bool v);
    // The sampling interval in seconds, as typed.
    QString m_sAbtastrate() const;
    void set_m_sAbtastrate(const QString& v);

signals:
    void CurrentsUebernehmen();
    void CurrentsAktivieren();
    void CurrentsStoppen();

protected:
    void UpdateFileSize() override;
    void EnableSettings(bool enable) override;
    void applyCaptions() override;
    void addTooltips(pelmora::ToolTipClass& tips) override;
    bool extraTakeOverCheck() override;
    void raiseTakeOver() override { emit CurrentsUebernehmen(); }
    void raiseStart() override { emit CurrentsAktivieren(); }
    void raiseStop() override { emit CurrentsStoppen(); }

private:
    QGroupBox* m_frCurrents = nullptr;
    QCheckBox* m_chkAuswahl[3] = {};
    QRadioButton* m_optCurrentValues[2] = {};
    QLabel* m_lblSamplingRate = nullptr;
    QComboBox* m_cmbSamplingRate = nullptr;
    QLabel* m_lblSecond = nullptr;
};

#pragma once

// The live-data and currents pages: time line, trip and warning lamps, phase states, the effective
// settings and the five currents, refreshed per changed protocol block; the current reference and
// the read-only I2t boxes. The lamp bars, phase rows and time line of the diagnosis record page
// are built here with those of the live-data page, whose layout they share.

#include "main_control/marvent.h"

#include <QObject>

class KyrStromControl;
class KyrStromValControl;
class LEDBar4Control;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;

class LiveDataPage : public QObject {
public:
    explicit LiveDataPage(Marvent& owner);

    // The current displays, phase rows N, lamp bars and optional lamps that the device-dependent
    // labels show or hide; built before the pages around them.
    void buildLabelControls();
    void buildMonitoringPages();
    void bindMonitoringTexts();
    void Init_LEDBarAkt();
    void Init_LEDBarDiag();
    void Init_ctlKyrStromSettings(const QString& strUnit, int16_t iTTID);
    void Change_DependsIr();
    void Update_txtZeit(int index, const QString& date, const QString& time);
    void Set_PicAkt(bool bState, int16_t iLED, int16_t iBar);
    void UpdatePageActData(bool bAll);
    void InitPageActData();
    // Phase-state boxes of the live-data page in the present language (codes above 0 only).
    void UpdatePhaseLanguageTexts();
    // Phase texts of a record or of the live data by the "--" rule (all "OK" with an Ii trip).
    QStringList phaseTexts(const StatusValType& sv, int16_t poles) const;
    void frmCurrent_Click();
    void frmParameter_Click(int index);
    void lblI2TVal_Click(int index);

private:
    friend class Marvent;
    friend class ParamControls;
    friend class DiagnosisPage;
    friend struct MarventTestPeer;
    std::array<KyrStromValControl*, 5> m_ctlKyrStromVal{};
    std::array<KyrStromControl*, 5> m_ctlKyrStrom{};
    std::array<QFrame*, 2> m_frPhaseMsg{};  // phase-state rows N: 3 (diagnosis record), 7 (live data)
    std::array<LEDBar4Control*, 3> m_LEDBarAkt{};
    std::array<LEDBar4Control*, 3> m_LEDBarDiag{};
    QLabel* m_lblStat15 = nullptr;  // motor-protection trip, live data
    QLabel* m_lblStat20 = nullptr;  // asymmetry, live data
    QLabel* m_lblStat30 = nullptr;  // asymmetry, diagnosis record
    QLabel* m_lblStat31 = nullptr;  // motor-protection trip, diagnosis record
    QFrame* m_shapeAkt = nullptr;   // frame of the motor-protection lamp, live data
    QFrame* m_shapeDiag = nullptr;  // the same, diagnosis record
    std::array<QLabel*, 3> m_txtZeit{};
    std::array<QLineEdit*, 8> m_txtPhaseMsg{};  // 0..3 diagnosis record, 4..7 live data
    std::array<QFrame*, 8> m_frPhaseRows{};     // frPhaseMsg 0..7
    std::array<QLabel*, 32> m_lblStat{};
    std::array<QCheckBox*, 3> m_lblI2TVal{};
    int16_t m_iLoadWarnText = 30;
    int16_t m_iPhaseTextBase = 250;

    Marvent& m;
};

#pragma once

// The live-data and currents pages: time line, trip and warning lamps, phase states, the effective
// settings and the five currents, refreshed per changed protocol block; the current reference and
// the read-only I2t box.

#include "breaker_data/breakerrecords.h"
#include "main_control/identificationpage.h"
#include "main_control/lamppanel.h"
#include "main_control/pagecontext.h"
#include "main_control/valuerows.h"

#include <QObject>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class KyrStromControl;
class KyrStromValControl;
class LEDBar4Control;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;

class LiveDataPage : public QObject {
public:
    // The page clears the identification page's device data with its own values.
    LiveDataPage(PageContext& ctx, IdentificationPage& ident);
    // The trip-curve page's value rows, cleared with the page's own before any data came.
    void setCurveRows(ValueRows* rows) { m_curveRows = rows; }
    // Called when the current reference changes the warning lamps' texts (text and tooltip
    // numbers from), for the diagnosis record page's lamps.
    void setWarningTextsHandler(std::function<void(int16_t, int16_t)> handler) { m_onWarningTexts = std::move(handler); }

    // The current displays and the value rows that the device-dependent labels show or hide;
    // built before the pages around them.
    void buildLabelControls();
    void buildMonitoringPages();
    void Init_LEDBarAkt();
    void Init_ctlKyrStromSettings(const QString& strUnit, int16_t iTTID);
    void Change_DependsIr();
    void Update_txtZeit(const QString& date, const QString& time);
    void Set_PicAkt(bool bState, int16_t iLED, int16_t iBar);
    void UpdatePageActData(bool bAll);
    void InitPageActData();
    // The currents of a link that ended are the last known: greyed, beside the time they were
    // read; those of the link now are not.
    void showValueState();
    // Phase-state boxes of the live-data page in the present language (codes above 0 only).
    void UpdatePhaseLanguageTexts();
    // Phase texts of a record or of the live data by the "--" rule (all "OK" with an Ii trip).
    QStringList phaseTexts(const StatusValType& sv, int16_t poles) const;
    // The first text number of the load-warning texts in the present current reference.
    int16_t loadWarnText() const { return m_iLoadWarnText; }
    // Back to the phase texts of the current reference Ir (the control starts over).
    void resetPhaseTexts() { m_iPhaseTextBase = 250; }
    // The page's value rows (the settings of the breaker).
    ValueRows& valueRows() { return *m_values; }
    // Adapts the page to the breaker the data layer reports: the N and earth-fault currents, the
    // N phase row and the current reference.
    void adaptToDevice(const DeviceDataType& device);
    // The optional lamps: motor protection, asymmetry.
    void showOptionalLamps(bool motorProtection, bool asymmetry);
    void frmCurrent_Click();
    // The settings frame opens the parameter page.
    void frmParameter_Click();
    // The read-only I2t box puts back the breaker's setting.
    void lblI2TVal_Click();

private:
    friend struct MarventTestPeer;
    std::array<KyrStromValControl*, 5> m_ctlKyrStromVal{};
    std::array<KyrStromControl*, 5> m_ctlKyrStrom{};
    std::unique_ptr<ValueRows> m_values;
    std::unique_ptr<LampPanel> m_lamps;
    int16_t m_iLoadWarnText = 30;
    int16_t m_iPhaseTextBase = 250;

    ValueRows* m_curveRows = nullptr;
    std::function<void(int16_t, int16_t)> m_onWarningTexts;

    PageContext& m_ctx;
    IdentificationPage& m_ident;
};

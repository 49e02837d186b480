#pragma once

// The live-data and currents pages: time line, trip and warning lamps, phase states, the effective
// settings and the five currents, refreshed per changed protocol block; the current reference and
// the read-only I2t box.

#include "breaker_data/breakerrecords.h"
#include "main_control/pageviews.h"
#include "main_control/lamppanel.h"
#include "main_control/pagecontext.h"
#include "main_control/pageservices.h"
#include "main_control/valuerows.h"

#include <QObject>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class KyrStromControl;
class ParamDescriptors;
class KyrStromValControl;
class LEDBar4Control;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;

class LiveDataPage : public QObject, public ControlPage, public BreakerView {
    Q_OBJECT
public:
    // The text pass reloads the tooltips the current reference renumbers; the value rows are
    // labelled from the descriptor table.
    LiveDataPage(PageContext& ctx, TextPass& texts, const ParamDescriptors& descriptors);

    // --- As a page of the control ---
    QList<PageRow> frameRows() const override { return {PageRow::LiveData, PageRow::Currents}; }
    // The current displays and the value rows first, then the pages around them.
    void makeWidgets() override
    {
        buildLabelControls();
        buildMonitoringPages();
    }
    // The phase texts of the current reference Ir, the current displays and lamps of the start,
    // the value rows from the descriptor table's start rows.
    void reset() override;
    // In breaker mode the texts that follow the language: the phase states, the value rows.
    void languageChanged() override;
    QString shown(PageRow row) override;
    // --- The data layers' events ---
    // The breaker's currents and phase states show whether they are of the link now or the last
    // known.
    void breakerLinkChanged(LinkState) override { showValueState(); }
    void breakerLiveStateChanged() override { showValueState(); }
    // Without live values, whatever else is cleared.
    void breakerCleared(BreakerClearing) override { InitPageActData(); }
    void breakerSettingsChanged() override { showSettings(); }
    // The value rows, the N and earth-fault currents, the current reference and the optional
    // lamps of the breaker.
    void breakerIdentified(const DeviceDataType& device, const ParamDescriptors& table) override;
    // In data mode the groups whose blocks changed, while a page of live values is shown.
    void breakerValues(PageRow row, Betriebsart mode) override
    {
        if (mode == Datamode && pages::isLiveValueRow(row))
            UpdatePageActData(false);
    }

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
    // The currents and phase states of a link that ended are the last known: greyed, beside the
    // time they were read; those of the link now are not.
    void showValueState();
    // Phase-state boxes of the live-data page in the present language (codes above 0 only).
    void UpdatePhaseLanguageTexts();
    // The value rows from the breaker data layer's settings.
    void showSettings();
    // The page's value rows (the settings of the breaker).
    ValueRows& valueRows() { return *m_values; }
    // Adapts the page to the breaker the data layer reports: the N and earth-fault currents, the
    // N phase row and the current reference.
    void adaptToDevice(const DeviceDataType& device);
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
    CurrentReference m_reference;
    // What the phase-state boxes show, as the states they were looked up from: a poll reports the
    // states again with nearly every cycle, and the texts are looked up only when they changed.
    // None: not shown, the boxes cleared, or the language changed.
    struct ShownPhases {
        std::array<QString, 4> codes;
        int16_t poles = 0;
        bool iiTrip = false;
        int16_t textBase = 0;
        bool operator==(const ShownPhases&) const = default;
    };
    std::optional<ShownPhases> m_shownPhases;


    PageContext& m_ctx;
    TextPass& m_texts;
    const ParamDescriptors& m_descriptors;
};

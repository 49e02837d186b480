#pragma once

// The trend page: five currents sampled every 500 ms into their collectors, one averaged point
// per curve every sampling interval, relative (percent) or absolute (A) scales, the settings of
// scale mode and interval, the trend file beside a project file; the chart's printout is a class of
// its own (trendprintout.h). The page owns the recording (trendchart::TrendRecording), which the
// chart draws: it carries the breaker it was made on, its In and Ir, its curves, mode and rate.
// The scale, limit lines and curve buttons, the heading, the printout and the trend file read it;
// the connected breaker only starts a new recording, and the chart follows the settings home's
// step while it holds no recording.
// The page keeps the scale mode and the interval; the control's properties of the same names
// read and set them here.

#include "main_control/clscollectvals.h"
#include "main_control/pageviews.h"
#include "main_control/pagecontext.h"
#include "main_control/pageservices.h"
#include "main_control/trendrules.h"
#include "trend_chart/trendfile.h"
#include "trend_chart/trendrecording.h"

#include <QObject>
#include <array>
#include <memory>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class Trend;
class TrendPrintout;

class TrendPage : public QObject, public ControlPage, public BreakerView {
    Q_OBJECT
public:
    // The page shows the earth-fault current while the reported breaker has it.
    explicit TrendPage(PageContext& ctx);
    ~TrendPage() override;

    // --- As a page of the control ---
    QList<int> frames() const override { return {kFrameTrends}; }
    void makeWidgets() override { buildTrendPage(); }
    void firstShown() override { InitPageTrends(true); }
    // In breaker mode the chart's texts.
    void languageChanged() override;
    // The ruler window follows the mouse over the chart while the page is shown.
    QString shown(PageRow) override
    {
        setRulerWindow(true);
        return {};
    }
    void hidden() override { setRulerWindow(false); }
    void afterTextPass() override { layoutButtons(); }
    // --- The data layers' events ---
    void breakerLinkChanged(LinkState state) override { onLinkState(state); }
    // The curves and legend of an identified breaker's type.
    void breakerIdentified(const DeviceDataType& device, const ParamDescriptors& table) override;
    // The breaker data layer starts over: no breaker type at the head of the page.
    void breakerCleared(BreakerClearing clearing) override
    {
        if (clearing == BreakerClearing::Everything)
            hideBreakerType();
    }
    void breakerCycleShown() override { onDataShown(); }
    // Without a recording the scale and limit lines follow the connected breaker's settings.
    void breakerSettingsChanged() override;

    void buildTrendPage();
    void InitPageTrends(bool bFirst);
    // The scale mode and interval properties' effects on the page.
    void setbRelativeTrendValues(bool v);
    void setiSamplingRate(const QVariant& v);
    // Scale mode (true: currents relative to Ir) and sampling interval in seconds.
    bool bRelativeTrendValues() const { return m_bRelativeTrendValues; }
    int16_t iSamplingRate() const { return m_iSamplingRate; }
    // The trend file beside a project file.
    void SaveTrend(const QString& name);
    void LoadTrend(const QString& name);
    // Shown curves and legend of the connected breaker type.
    void Set_TrendCurves(bool bKeep);
    // Scales and limit lines of the chart for the present scale mode.
    void ChangeTrendScale();
    void Set_TrendLanguage();
    void Set_TrendButtons(int state);
    void Update_StromSnapshot();
    void btnStop_Click();
    double curveAuxLine1(int c) const;
    double curveAuxLine2(int c) const;
    // The buttons as wide as their captions need in the present language, at least as designed;
    // the stop button follows the start button on its row.
    void layoutButtons();

    // --- The breaker data layer's events ---
    // Every breaker link state: Offline and Online stop a recording and set the buttons; Online
    // also asks for a snapshot of the currents with the next data. The others change nothing.
    void onLinkState(LinkState state);
    // New data of the breaker were shown: the snapshot of the currents follows while a recording
    // runs or one is due.
    void onDataShown();
    // The chart's ruler window, shown while the overview page is.
    void setRulerWindow(bool on);
    // The chart, for its printout.
    Trend& chart() const { return *m_Trend1; }
    // The recording the chart draws.
    const trendchart::TrendRecording& recording() const { return *m_recording; }
    // The type label at the head of the page: the breaker's type while one is identified (present),
    // unless the chart shows a recording of another breaker, which it then names.
    void showBreakerType(const QString& type, bool present);
    void hideBreakerType() { showBreakerType(QString(), false); }
    // The breaker the recording shown was made on, when that is not the breaker the data layer
    // holds now (whose project a save writes); none while the chart holds no points.
    std::optional<trendchart::RecordingSource> otherBreakersRecording() const;

signals:
    // A recording started (true) or stopped (false).
    void trendsDisplay(bool active);

private:
    friend struct MarventTestPeer;
    // Places the shown legend labels side by side, each as wide as its text.
    void placeTrendLegend();
    int GetSamplingRate();
    void AddCurrentSamples();
    void UpdateStromtrends();
    // The bytes of the trend file SaveTrend would write now: the curves shown, and with a recording
    // of another breaker every curve that holds points.
    qint64 trendFileBytes() const;
    bool savedCurve(int c, bool otherBreakers) const;
    // The breaker the data layer holds now; none without a type.
    std::optional<trendchart::RecordingSource> presentBreaker() const;
    // The breaker the data layer holds now as a recording starts on it: its In and Ir, its curves,
    // the page's scale mode and interval. The one place that works out which curves a breaker has.
    trendchart::RecordedUnit presentUnit() const;
    // The unit the chart shows: the recording's while it holds points, else the present breaker's.
    trendchart::RecordedUnit shownUnit() const;
    bool shownRelative() const { return shownUnit().setup.relative; }
    // Writes the type label for the recording and the breaker shown.
    void refreshHeading();
    void ClearTrends();
    void SaveTrendSettings(bool bSamplingRate);
    void btnActivate_Click();
    void btnSet_Click();
    void optScaleValue_Click(int index);
    void cmbSamplingRate_Change();
    void TimerAddCurrent_Timer();
    void TimerSamplingRate_Timer();
    void PrintTrends();

    PageContext& m_ctx;
    Trend* m_Trend1 = nullptr;
    std::array<QLabel*, 3> m_lblLegendeTrends1{};
    QGroupBox* m_frScaleSettings = nullptr;
    QGroupBox* m_frTrendSettings = nullptr;
    std::array<QRadioButton*, 2> m_optScaleValue{};
    QComboBox* m_cmbSamplingRate = nullptr;
    QPushButton* m_btnSet = nullptr;
    QPushButton* m_btnActivate = nullptr;
    QPushButton* m_btnStop = nullptr;
    QPushButton* m_btnPrintTrends = nullptr;
    QLabel* m_lblKyrTyp = nullptr;
    QTimer* m_TimerAddCurrent = nullptr;
    QTimer* m_TimerSamplingRate = nullptr;
    // Collectors of curves 0..4: I1, I2, I3, IN, Ig.
    std::array<clsCollectVals, 5> m_colTrend;
    bool m_bRelativeChoice = false;
    bool m_bTrendUpdating = false;
    bool m_bWritingPoint = false;
    // A recording stops before its trend file could pass this many bytes.
    qint64 m_maxRecordingBytes;
    bool m_bSnapshotValid = false;
    // A recording runs; a snapshot of the currents is due with the next data.
    bool m_bTrendRunning = false;
    bool m_bSnapshotDue = false;
    int m_iSampleTick = 0;
    int m_iSampleTicks = 0;
    bool m_bRelativeTrendValues = false;
    int16_t m_iSamplingRate = 1;
    // The recording, drawn by the chart.
    std::shared_ptr<trendchart::TrendRecording> m_recording;
    // The breaker the identification shows.
    QString m_shownType;
    bool m_breakerShown = false;
    std::unique_ptr<TrendPrintout> m_printout;
};

#pragma once

// The trend page shows the trend recording and passes the user's commands: the scale mode and
// sampling interval with their settings, start and stop, print, and the trend file beside a
// project file (trendpagefiles.cpp). The recorder (trendrecorder.h) makes the recording, the chart
// draws it, the printout (trendprintout.h) prints it. The recording (trendchart::TrendRecording)
// carries the unit it was made on, its In and Ir, its curves, mode and rate: the scale, limit
// lines and curves shown, the heading, the printout and the trend file read it; the connected
// breaker only starts a new recording, and the chart follows the settings home's step while it
// holds no recording. The control's properties of scale mode and interval read and set them here.

#include "main_control/pageviews.h"
#include "main_control/pagecontext.h"
#include "main_control/pageservices.h"
#include "main_control/trendrecorder.h"
#include "main_control/trendrules.h"
#include "trend_chart/trendfile.h"
#include "trend_chart/trendrecording.h"

#include <QObject>
#include <array>
#include <memory>
#include <optional>

class QComboBox;
class QFile;
class QWidget;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class Trend;
class TrendPrintout;

class TrendPage : public QObject, public ControlPage, public BreakerView, public TrendsView {
    Q_OBJECT
public:
    // The page shows the earth-fault current while the reported breaker has it.
    explicit TrendPage(PageContext& ctx);
    ~TrendPage() override;

    // --- As a page of the control ---
    QList<PageRow> frameRows() const override { return {PageRow::Trends}; }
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
    // The recorder takes the cycle; the heading follows what the cycle changed of it.
    void breakerCycleShown() override
    {
        m_recorder.cycleShown();
        refreshHeading();
    }
    // The recorder takes its first unit or ends for another; the heading follows what that changed.
    void breakerUnitChanged() override
    {
        m_recorder.followIdentity();
        refreshHeading();
    }
    // Without a recording the scale and limit lines follow the connected breaker's settings; the
    // connected breaker's own running recording takes its Ir (its lines follow).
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
    void btnStop_Click();
    double curveAuxLine1(int c) const;
    double curveAuxLine2(int c) const;
    // The buttons as wide as their captions need in the present language, at least as designed;
    // the stop button follows the start button on its row.
    void layoutButtons();

    // --- The breaker data layer's events ---
    // Every breaker link state: Offline stops a recording (saying so) and sets the buttons; Online
    // does the same unless the recording waits for its unit to come back, and asks for a snapshot
    // of the currents with the next data. TryConnect makes a running recording wait (gaps).
    void onLinkState(LinkState state);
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
    std::optional<trendchart::RecordingSource> otherBreakersRecording() const { return m_recorder.otherBreakersRecording(); }

private:
    friend struct MarventTestPeer;
    // The frames of the scale mode and the interval, and the four buttons, on the page.
    void buildSettingsFrames(QWidget* page);
    void buildButtons(QWidget* page);
    // Places the shown legend labels side by side, each as wide as its text.
    void placeTrendLegend();
    // The trend file SaveTrend writes now: the curves shown, of those the recording has; the
    // breaker named where the recording is another's than the one the data layer holds.
    trendchart::RecordingLayout savedLayout() const;
    // The curves the chart shows (bit c: curve c).
    uint8_t shownCurves() const;
    // Hands the curves shown to the recorder; after every change of them.
    void handShownCurves();
    // The unit the chart shows: the recording's while it holds points, else the present breaker's.
    trendchart::RecordedUnit shownUnit() const;
    // The curves shown: those of the unit shown, or `held` of them (a file read holds only the
    // curves shown when it was written).
    void showCurves(uint8_t held);
    // The limit lines of the unit shown.
    void showLimitLines();
    // The recorder wrote a point, or stopped at the largest trend file a recording may make.
    void pointWritten();
    void recordingFull();
    // The link ended the recording: another unit answered after it came back, or it went offline.
    void otherUnitAnswered();
    void showRecordingEnded(int text);
    // LoadTrend's steps: the file opened (false: nothing to read, or refused and said); the
    // recording read from it (false: refused and said); the window and value range fitted to it.
    bool openTrendFile(QFile& file, const QString& name, QString& path);
    bool readTrendFile(QFile& file, const QString& path);
    void fitLoadedRecording();
    bool shownRelative() const { return shownUnit().setup.relative; }
    // Writes the type label for the recording and the breaker shown, when either changed since
    // it was written last (or the language did).
    void refreshHeading();
    void ClearTrends();
    void SaveTrendSettings(bool bSamplingRate);
    void btnActivate_Click();
    void btnSet_Click();
    void optScaleValue_Click(int index);
    void cmbSamplingRate_Change();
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
    QLabel* m_lblRecordingEnded = nullptr;
    int m_endedText = 0;  // the text it shows; 0 none
    bool m_bRelativeChoice = false;
    bool m_bTrendUpdating = false;
    bool m_bRelativeTrendValues = false;
    int16_t m_iSamplingRate = 1;
    // The recording, made by the recorder and drawn by the chart.
    std::shared_ptr<trendchart::TrendRecording> m_recording;
    TrendRecorder m_recorder;
    // The breaker the identification shows.
    QString m_shownType;
    bool m_breakerShown = false;
    // What the type label names as written last: the other breaker whose recording is shown, or
    // the breaker the identification shows. Fitting a text to the label measures it, so the
    // label is written again only when this changes; none: not written yet, or the language
    // changed.
    struct HeadingNames {
        std::optional<trendchart::RecordingSource> other;
        QString type;
        bool breakerShown = false;
        bool operator==(const HeadingNames&) const = default;
    };
    std::optional<HeadingNames> m_headingNames;
    std::unique_ptr<TrendPrintout> m_printout;
};

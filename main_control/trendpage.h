#pragma once

// The trend page: five currents sampled every 500 ms into their collectors, one averaged point
// per curve every sampling interval, relative (percent) or absolute (A) scales, the settings of
// scale mode and interval, the trend file beside a project file; the chart's printout is a class of
// its own (trendprintout.h).
// The scale mode and the interval are kept as the control's properties.

#include "main_control/clscollectvals.h"
#include "main_control/marvent.h"

#include <QObject>
#include <array>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class Trend;
class TrendPrintout;

class TrendPage : public QObject {
public:
    explicit TrendPage(Marvent& owner);
    ~TrendPage() override;

    void buildTrendPage();
    void InitPageTrends(bool bFirst);
    // The scale mode and interval properties' effects on the page.
    void setbRelativeTrendValues(bool v);
    void setiSamplingRate(const QVariant& v);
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

private:
    friend class Marvent;
    friend class BreakerParamPage;
    friend class DataLayerBinding;
    friend class TrendPrintout;
    friend struct MarventTestPeer;
    // Places the shown legend labels side by side, each as wide as its text.
    void placeTrendLegend();
    int GetSamplingRate();
    void AddCurrentSamples();
    void UpdateStromtrends();
    void ClearTrends();
    void SaveTrendSettings(bool bSamplingRate);
    void btnActivate_Click();
    void btnSet_Click();
    void optScaleValue_Click(int index);
    void cmbSamplingRate_Change();
    void TimerAddCurrent_Timer();
    void TimerSamplingRate_Timer();
    void PrintTrends();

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
    QTimer* m_TimerAddCurrent = nullptr;
    QTimer* m_TimerSamplingRate = nullptr;
    // Collectors of curves 0..4: I1, I2, I3, IN, Ig.
    std::array<clsCollectVals, 5> m_colTrend;
    bool m_bRelativeChoice = false;
    bool m_bTrendUpdating = false;
    bool m_bWritingPoint = false;
    bool m_bSnapshotValid = false;
    // A recording runs; a snapshot of the currents is due with the next data.
    bool m_bTrendRunning = false;
    bool m_bSnapshotDue = false;
    int m_iSampleTick = 0;
    int m_iSampleTicks = 0;
    std::unique_ptr<TrendPrintout> m_printout;

    Marvent& m;
};

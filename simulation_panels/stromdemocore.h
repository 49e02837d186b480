#pragma once

// The current and trip simulator without its widgets. In demo mode it stands in for the trip
// unit: it takes the load current from the slider, evaluates it against the simulated protection
// settings (load warning, overload 1 and 2, the overload delay from tr), trips on the short-circuit
// buttons and on the data layer's trip command, writes the live status into the demo records and
// keeps the ten simulated diagnosis records, newest first.
//
// The panel's controls are kept here as plain values (View); the widget StromDemoControl shows
// them and hands the user's input to the slot-like methods below. Its four timers run from
// Clock::instance(), so tests step a ManualClock and call processDueTimers().

#include "breaker_data/breakerrecords.h"
#include "breaker_data/cdatalayer.h"

#include <QObject>
#include <QDate>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QTime>
#include <array>
#include <functional>
#include <limits>
#include <optional>

class IDeviceLookup;
class ITextLookup;
class SteppedTimers;

class StromDemoCore : public QObject {
    Q_OBJECT
public:
    static constexpr int SliderMax = 200;
    static constexpr int PollInterval = 250;
    static constexpr int ReturnAfterTrip = 1000;
    static constexpr int MaxTripInterval = 65535;
    static constexpr int IsdFallback = 20;
    static constexpr double BarMinimum = 0.0001;
    static constexpr double BarMaximum = 150;

    // What the panel's controls show.
    struct View {
        int sliderPosition = SliderMax;
        bool sliderEnabled = true;
        QString sliderText;
        bool unsymmChecked = false;
        bool unsymmEnabled = true;
        bool idnChecked = false;
        bool idnEnabled = true;
        bool kurzschlEnabled = true;
        bool verzKurzschlEnabled = true;
        bool resetVisible = false;
        bool tripFrameShown = false;  // frKyrTrip in place of frKyrON
        QString currentRelative = QStringLiteral("0 % Ir");
        QString currentAmperes = QStringLiteral("0.0 A");
        double bar = BarMinimum;
        bool overRange = false;
        bool operator==(const View&) const = default;
    };

    explicit StromDemoCore(QObject* parent = nullptr);
    ~StromDemoCore() override;

    // --- What the simulation window uses ---
    CDataLayer* pDataLayer() const { return m_obDataLayer; }
    void setPDataLayer(CDataLayer* layer);
    ITextLookup* obKyrResText() const { return m_obKyrResText; }
    void setObKyrResText(ITextLookup* texts) { m_obKyrResText = texts; }
    void InitData();
    // Text n of "DemoControl", "?" without a text object.
    QString GetDemoText(int n) const;

    // --- The user's input on the panel ---
    void moveSlider(int position);        // slider scroll or click
    void setUnsymmChecked(bool checked);  // chkUnsymm; its click handling runs when the value changes
    void setIdnChecked(bool checked);     // chkIdn; likewise
    void clickKurzschl();                 // instantaneous short circuit
    void clickVerzKurzschl();             // short-time delayed short circuit
    void clickReset();                    // switch on again after a trip

    // Fires the timers whose time has come (the program does this from its event loop).
    void processDueTimers();

    // --- State, for the widget and for tests ---
    const View& view() const { return m_view; }
    int GetState() const { return m_iState; }
    int savedState() const { return m_iSavedState; }
    bool tripped() const { return m_bTripped; }
    bool initialized() const { return m_bInitialized; }
    std::array<int16_t, 5> currents() const { return {m_iIEff1, m_iIEff2, m_iIEff3, m_iIEff4, m_iIdnEff}; }
    bool tripTimerRunning() const;
    int tripTimerInterval() const { return static_cast<int>(m_lTripInterval); }
    qint64 tripTimerRemaining() const;
    bool isdTimerRunning() const;
    int isdTimerInterval() const;
    bool tripWaitTimerRunning() const;
    bool pollRunning() const;
    const DiagnoseType& diagnose() const { return m_Diagnose; }
    const DiagnoseValType& diagnoseVal() const { return m_DiagnoseVal; }

    static QString GetPhaseStatus(int value);

signals:
    // Any value of the view changed (since it was last told).
    void viewChanged();

private:
    void currentEvaluation();
    void ChangeCurrent(int16_t phase, int16_t value);
    void Check_Overload(int16_t phase, int16_t v, int16_t vmax);
    int16_t GetMaxPhaseCurrent() const;
    void SetState(int s);
    void ActivateTripTimer(int32_t interval, bool enable);
    void Strom_Kurzschluss();
    void Strom_Ein();
    void ShowSwitchState(int n);
    void Update_Stromanzeige(int16_t value);
    void RestoreCurrents();
    int32_t GetTrTime();
    int16_t GetTsdTime();
    float GetIrSet();
    int16_t GetIu();
    void SaveNewDiagnosis();
    void ResetDiagnoseStatus(int index);
    void SetPhaseStatus(int phase, int value);
    void stampLiveData();
    void writeLiveRecords();
    bool asymmetryDevice();
    // Sets a check box of the view and, when its value changes, runs its click handling.
    void setChecked(bool& box, bool checked, const char* name, void (StromDemoCore::*click)());
    void unsymmClick();
    void idnClick();
    void poll();
    void tripTimerExpired();
    void isdTimerExpired();
    void tripWaitExpired();
    void onTripCommandDemo();
    void setSimulationChanged();
    CDataLayer& layer() const;
    QString deviceType() const;
    // Tells the view when it differs from the view told last: the poll goes through the
    // evaluation every 250 ms, and nearly always nothing shown changes.
    void changed();
    // Runs fn; an error shows the standard box titled with the procedure's name.
    void guarded(const char* procedure, const std::function<void()>& fn, int line = -1);
    friend struct GuardedTestPeer;  // the error-number test runs the guard directly

    QPointer<CDataLayer> m_obDataLayer;
    ITextLookup* m_obKyrResText = nullptr;
    View m_view;
    std::optional<View> m_toldView;

    int m_iState = Status_Ok;
    int m_iSavedState = Status_Ok;
    int16_t m_iIEff1 = 0, m_iIEff2 = 0, m_iIEff3 = 0, m_iIEff4 = 0, m_iIdnEff = 0;
    bool m_bUnsymm = false;
    bool m_bTripped = false;
    bool m_bInitialized = false;
    bool m_bSwitchingOn = false;
    bool m_bSaving = false;
    int32_t m_lTripInterval = 0;
    std::array<QString, 5> m_strPhaseStatus;
    LS_DataType m_AktDaten;
    // The second the live data were last stamped with, and its texts.
    struct Stamp {
        QDate day;
        QTime second;
        QString date, time;
        qint64 epochSecond = std::numeric_limits<qint64>::min();  // seconds since 1970
    } m_stamp;
    // What the current display was last worked out from.
    struct Display {
        int16_t value = 0;
        uint8_t irCode = 0;
        QString type;
        const IDeviceLookup* database = nullptr;
        quint64 answers = 0;  // the database's answers revision
        int16_t iu = 0;
        QLocale numbers;
        bool operator==(const Display&) const = default;
    };
    std::optional<Display> m_display;
    LS_DataValType m_AktDatenVal;
    ParameterValType m_AktParamVal;
    DiagnoseType m_Diagnose;
    DiagnoseValType m_DiagnoseVal;

    SteppedTimers* m_timers = nullptr;
    int m_waitTimer = -1;      // the trip timer
    int m_isdTimer = -1;
    int m_tripWaitTimer = -1;  // return after a trip
    int m_pollTimer = -1;
};

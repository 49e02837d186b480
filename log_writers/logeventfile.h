#pragma once

// The event log writer: one delimited line each time a logged part of the breaker's monitoring
// state changes. The logging bridge sets it up, activates it and, every 250 ms, hands over the
// present state with the Set calls followed by Commit; the writer decides whether a line is due,
// which file it goes to, and when files begin and end (header, headline, line limit, day split,
// start/stop window).
//
// Flags are taken as 32-bit integers (any non-zero value is true) and reported as 1 or 0;
// IsRecording answers -1 or 0. Time comes from Clock::instance().
//
// A line the file refuses (full disk, I/O error) stops the log: the writer deactivates, shows a
// message (title "LogEventFile") and every line written before stays in the file.

#include "interfaces/breakersetting.h"
#include "log_writers/logwriter.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>

class ITextLookup;

class LogEventFile : public logwriters::LogWriter {
public:
    LogEventFile();
    ~LogEventFile() override;

    // -1 when the first file was opened; 0 when already active or the file did not open (the
    // writer is active then all the same).
    int32_t Activate();
    void SetTripReason(int32_t TripIi, int32_t TripIsd, int32_t TripIr, int32_t TripIdn, int32_t TripSelect,
                       int32_t TripComm, int32_t TripTemp, int32_t TripError, int32_t TripMotor);
    void Commit();
    void SetWarning(int32_t LoadWarning, int32_t Overload1, int32_t Overload2, int32_t Asym, int32_t PhaseAlarm,
                    int32_t PowerOk);
    void SetPhase1(int32_t POK, int32_t PLoadWarning, int32_t POverload1, int32_t POverload2);
    void SetPhase2(int32_t POK, int32_t PLoadWarning, int32_t POverload1, int32_t POverload2);
    void SetPhase3(int32_t POK, int32_t PLoadWarning, int32_t POverload1, int32_t POverload2);
    void SetPhase4(int32_t POK, int32_t PLoadWarning, int32_t POverload1, int32_t POverload2);
    void SetPhaseTrip(int32_t P1, int32_t P2, int32_t P3, int32_t PN);
    // 0 off, 1 on, 2 tripped, anything else none of them.
    void SetSwitchPos(int32_t pos);
    void SetParam(const QString& sIR, const QString& sII, const QString& sTR, const QString& sISD, const QString& sTSD,
                  const QString& sIDN, const QString& sTVDN, const QString& sI2T);
    void SetComState(int32_t b1, int32_t b2, int32_t b3);

    // File and recording settings.
    QString Path() const { return m_path; }
    void setPath(const QString& v) { m_path = v; }
    QString Filename() const { return m_nameTemplate; }
    void setFilename(const QString& v) { m_nameTemplate = v; }
    QString Separator() const { return m_separator.name(); }
    void setSeparator(const QString& v) { m_separator.set(v); }
    int32_t bDateSplit() const { return m_dateSplit; }
    void setbDateSplit(int32_t v) { m_dateSplit = v != 0; }
    int32_t bHeader() const { return m_header; }
    void setbHeader(int32_t v) { m_header = v != 0; }
    int32_t bHeadline() const { return m_headline; }
    void setbHeadline(int32_t v) { m_headline = v != 0; }
    QString sHeaderText() const { return m_headerText; }
    void setsHeaderText(const QString& v) { m_headerText = v; }
    QString sComment() const { return m_comment; }
    void setsComment(const QString& v) { m_comment = v; }
    int32_t lMaxLines() const { return m_maxLines; }
    void setlMaxLines(int32_t v) { m_maxLines = v; }
    int32_t bTimerMode() const { return m_direct ? 0 : 1; }
    void setbTimerMode(int32_t v) { m_direct = v == 0; }
    int32_t bEnableIxoDPComm() const { return m_bEnableIxoDPComm; }
    void setbEnableIxoDPComm(int32_t v) { m_bEnableIxoDPComm = v != 0; }
    void setsDateFmt(const QString& v) { m_dateFormat = v; }
    void setsTimeFmt(const QString& v) { m_timeFormat = v; }

    // Start/stop window.
    int32_t lStartYear() const { return m_start.year; }
    void setlStartYear(int32_t v) { m_start.year = v; }
    int32_t lStartMonth() const { return m_start.month; }
    void setlStartMonth(int32_t v) { m_start.month = v; }
    int32_t lStartDay() const { return m_start.day; }
    void setlStartDay(int32_t v) { m_start.day = v; }
    int32_t lStartHour() const { return m_start.hour; }
    void setlStartHour(int32_t v) { m_start.hour = v; }
    int32_t lStartMinute() const { return m_start.minute; }
    void setlStartMinute(int32_t v) { m_start.minute = v; }
    int32_t lStartSecond() const { return m_start.second; }
    void setlStartSecond(int32_t v) { m_start.second = v; }
    int32_t lStopYear() const { return m_stop.year; }
    void setlStopYear(int32_t v) { m_stop.year = v; }
    int32_t lStopMonth() const { return m_stop.month; }
    void setlStopMonth(int32_t v) { m_stop.month = v; }
    int32_t lStopDay() const { return m_stop.day; }
    void setlStopDay(int32_t v) { m_stop.day = v; }
    int32_t lStopHour() const { return m_stop.hour; }
    void setlStopHour(int32_t v) { m_stop.hour = v; }
    int32_t lStopMinute() const { return m_stop.minute; }
    void setlStopMinute(int32_t v) { m_stop.minute = v; }
    int32_t lStopSecond() const { return m_stop.second; }
    void setlStopSecond(int32_t v) { m_stop.second = v; }

    // What counts as a change.
    int32_t bLogAsym() const { return m_bLogAsym; }
    void setbLogAsym(int32_t v) { m_bLogAsym = v != 0; }
    int32_t bLogCommState() const { return m_bLogCommState; }
    void setbLogCommState(int32_t v) { m_bLogCommState = v != 0; }
    int32_t bLogLoadwarning() const { return m_bLogLoadwarning; }
    void setbLogLoadwarning(int32_t v) { m_bLogLoadwarning = v != 0; }
    int32_t bLogOverload1() const { return m_bLogOverload1; }
    void setbLogOverload1(int32_t v) { m_bLogOverload1 = v != 0; }
    int32_t bLogOverload2() const { return m_bLogOverload2; }
    void setbLogOverload2(int32_t v) { m_bLogOverload2 = v != 0; }
    int32_t bLogParamChange() const { return m_bLogParamChange; }
    void setbLogParamChange(int32_t v) { m_bLogParamChange = v != 0; }
    int32_t bLogPhaseState() const { return m_bLogPhaseState; }
    void setbLogPhaseState(int32_t v) { m_bLogPhaseState = v != 0; }
    int32_t bLogSWPos() const { return m_bLogSWPos; }
    void setbLogSWPos(int32_t v) { m_bLogSWPos = v != 0; }
    int32_t bLogTrip() const { return m_bLogTrip; }
    void setbLogTrip(int32_t v) { m_bLogTrip = v != 0; }

    // Column headings (let only).
    void setsNR(const QString& v) { m_sNR = v; }
    void setsDate(const QString& v) { m_sDate = v; }
    void setsTime(const QString& v) { m_sTime = v; }
    void setsHTrip(const QString& v) { m_sHTrip = v; }
    void setsHOverload2(const QString& v) { m_sHOverload2 = v; }
    void setsHOverload1(const QString& v) { m_sHOverload1 = v; }
    void setsHLoadwarning(const QString& v) { m_sHLoadwarning = v; }
    void setsAsym(const QString& v) { m_sAsym = v; }
    void setsTripIr(const QString& v) { m_sTripIr = v; }
    void setsTripIi(const QString& v) { m_sTripIi = v; }
    void setsTripIsd(const QString& v) { m_sTripIsd = v; }
    void setsTripIdn(const QString& v) { m_sTripIdn = v; }
    void setsTripTemp(const QString& v) { m_sTripTemp = v; }
    void setsTripComm(const QString& v) { m_sTripComm = v; }
    void setsTripMotor(const QString& v) { m_sTripMotor = v; }
    void setsP1(const QString& v) { m_sP[0] = v; }
    void setsP2(const QString& v) { m_sP[1] = v; }
    void setsP3(const QString& v) { m_sP[2] = v; }
    void setsP4(const QString& v) { m_sP[3] = v; }
    void setsIR(const QString& v) { m_sParam[0] = v; }
    void setsII(const QString& v) { m_sParam[1] = v; }
    void setsTR(const QString& v) { m_sParam[2] = v; }
    void setsISD(const QString& v) { m_sParam[3] = v; }
    void setsTSD(const QString& v) { m_sParam[4] = v; }
    void setsIDN(const QString& v) { m_sParam[5] = v; }
    void setsTVDN(const QString& v) { m_sParam[6] = v; }
    void setsI2T(const QString& v) { m_sParam[7] = v; }
    // The switch column exists only while this heading is not empty.
    void setsSWPos(const QString& v) { m_sSWPos = v; }
    void setsCommTP(const QString& v) { m_sComm[0] = v; }
    void setsCommIxo(const QString& v) { m_sComm[1] = v; }
    void setsCommDP(const QString& v) { m_sComm[2] = v; }

    // Cell words (let only).
    void setsTrue(const QString& v) { m_sTrue = v; }
    void setsFalse(const QString& v) { m_sFalse = v; }
    void setsOK(const QString& v) { m_sOK = v; }
    void setsLoadwarning(const QString& v) { m_sLoadwarning = v; }
    void setsOverload1(const QString& v) { m_sOverload1 = v; }
    void setsOverload2(const QString& v) { m_sOverload2 = v; }
    void setsTrip(const QString& v) { m_sTrip = v; }
    void setsON(const QString& v) { m_sON = v; }
    void setsOff(const QString& v) { m_sOff = v; }
    void setsCommConnect(const QString& v) { m_sCommConnect = v; }
    void setsCommDisconnect(const QString& v) { m_sCommDisconnect = v; }
    void setsUnknown(const QString& v) { m_sUnknown = v; }

private:
    // The monitoring state as handed over; flags are 0 or 1.
    struct State {
        enum Trip { TripIi, TripIsd, TripIr, TripIdn, TripSelect, TripComm, TripTemp, TripError, TripMotor };
        enum Warning { LoadWarning, Overload1, Overload2, Asym, PhaseAlarm, PowerOk };
        enum PhaseFlag { POK, PLoadWarning, POverload1, POverload2 };
        std::array<bool, 9> trip{};
        std::array<bool, 6> warning{};
        std::array<std::array<bool, 4>, 4> phase{};  // L1, L2, L3, N
        std::array<bool, 4> phaseTrip{};             // P1, P2, P3, PN
        bool switchOn = false, switchOff = false, switchTripped = false;
        std::array<QString, 8> param;  // IR, II, TR, ISD, TSD, IDN, TVDN, I2T
        std::array<bool, 3> comm{};    // b1, b2, b3
    };

    // The local time of the present Commit, read from the clock once per Commit.
    const logwriters::LocalTime& tickTime();
    void setPhase(int phase, int32_t POK, int32_t PLoadWarning, int32_t POverload1, int32_t POverload2);
    void StoreLastState() { m_last = m_present; }
    bool HasChanged() const;
    void CommitIfChanged();
    void WriteLine();
    void appendHeadline(std::string& out) const override;
    std::string_view line(const logwriters::LocalTime& now) override;
    void appendLine(std::string& out, const logwriters::LocalTime& now);
    void appendPhaseWord(std::string& out, int phase) const;

    // Settings (the others are the shared ones of LogWriter).
    bool m_bEnableIxoDPComm = false;
    bool m_bLogAsym = true, m_bLogCommState = true, m_bLogLoadwarning = true, m_bLogOverload1 = true,
         m_bLogOverload2 = true, m_bLogParamChange = true, m_bLogPhaseState = true, m_bLogSWPos = true,
         m_bLogTrip = true;
    QString m_sNR = QStringLiteral("Nr"), m_sDate = QStringLiteral("Date"), m_sTime = QStringLiteral("Time");
    QString m_sHTrip = QStringLiteral("TRIP"), m_sHOverload2 = QStringLiteral("Overload2"),
            m_sHOverload1 = QStringLiteral("Overload1"), m_sHLoadwarning = QStringLiteral("Loadwarning"),
            m_sAsym = QStringLiteral("Asym");
    QString m_sTripIr, m_sTripIi, m_sTripIsd, m_sTripIdn, m_sTripTemp, m_sTripComm, m_sTripMotor;
    std::array<QString, 4> m_sP{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("PN")};
    std::array<QString, 8> m_sParam{settingName(Setting::Ir),  settingName(Setting::Ii),  settingName(Setting::Tr),
                                    settingName(Setting::Isd), settingName(Setting::Tsd), settingName(Setting::Idn),
                                    settingName(Setting::Tvdn), QStringLiteral("I2T")};
    QString m_sSWPos;
    std::array<QString, 3> m_sComm{QStringLiteral("CommLS"), QStringLiteral("CommIxo"), QStringLiteral("CommDPV1")};
    QString m_sTrue = QStringLiteral("1"), m_sFalse = QStringLiteral("0"), m_sOK = QStringLiteral("OK"),
            m_sLoadwarning = QStringLiteral("Loadwarning"), m_sOverload1 = QStringLiteral("Overload1"),
            m_sOverload2 = QStringLiteral("Overload2"), m_sTrip = QStringLiteral("TRIP"), m_sON = QStringLiteral("ON"),
            m_sOff = QStringLiteral("OFF"), m_sCommConnect = QStringLiteral("Connected"),
            m_sCommDisconnect = QStringLiteral("Disconnected"), m_sUnknown = QStringLiteral("Unknown");

    // Present and previous state.
    State m_present;
    State m_last;

    // Run state (the file side is LogWriter's).
    logwriters::LocalTime m_tickTime;
    std::string m_line;  // the line being written, reused
    bool m_haveTickTime = false;
};

#pragma once

// The lamp panel of the live-data page and of the diagnosis record page: the time line, the
// status group with its three lamp bars (bar 1 the trips Ii, Isd, Ir, Ig; bar 2 I2t, command,
// temperature, motor protection; bar 3 the warnings load, overload 1 and 2, asymmetry) and their
// labels, and the phase group with the rows L1, L2, L3, N. Each of the two pages makes its own.

#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

struct StatusValType;
class IDeviceLookup;
class LEDBar4Control;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

// The texts the lamps and phase boxes take for the breaker's current reference: its currents in
// percent of Ir, or of In for a breaker without an Ir setting. The live-data page works it out for
// the breaker and announces it; the diagnosis page keeps what it announced.
struct CurrentReference {
    int16_t phaseTextBase = 250;  // phase code n reads text phaseTextBase + n
    int16_t loadWarnText = 30;    // load warning, overload 1 and 2 from here on
    int16_t lampTips = 388;       // their tooltips from here on
    static CurrentReference ofIr() { return {}; }
    static CurrentReference ofIn() { return {579, 580, 584}; }
    bool operator==(const CurrentReference&) const = default;
};

// Phase texts L1..N of status values by the "--" rule: all "OK" with an Ii trip reads "--".
QStringList phaseTexts(const StatusValType& sv, int16_t poles, const CurrentReference& reference);

class LampPanel {
public:
    enum class Kind { LiveData, Record };

    // The time line and the status group on page.
    LampPanel(QWidget* page, Kind kind);
    // The phase group on page (made after the settings frame beside it).
    void buildPhaseRows(QWidget* page);
    // Captions and tooltip numbers of the panel's controls.
    void bindTexts();

    LEDBar4Control* bar(int b) const { return m_bars[b]; }
    QLabel* timeLine() const { return m_time; }
    QLineEdit* phaseBox(int i) const { return m_phaseBoxes[i]; }

    // Lamp count and tooltip numbers of the bars.
    void initBars();
    // Lamp iLED of bar iBar (1..3) on (red, yellow on bar 3) or off; another bar does nothing.
    void setLamp(bool bState, int16_t iLED, int16_t iBar);
    void allOff();
    // The time and date of the values shown; both empty or not a date: the line is hidden.
    void showTime(const QString& date, const QString& time);
    // Phase texts L1..L3 and, on a four-pole breaker, N.
    void setPhaseTexts(const QStringList& texts, int16_t poles);
    // Every phase box "--".
    void clearPhases();
    // The phase states look current (true) or greyed as the last known (false).
    void setPhasesCurrent(bool current);
    void setNeutralShown(bool shown);
    // The optional lamps: motor protection (bar 2, lamp 4), asymmetry (bar 3, lamp 4).
    void setMotorProtectionShown(bool shown);
    void setAsymmetryShown(bool shown);
    // The optional lamps of the breaker type `type` as the device database offers them
    // ("Lastabwurf", "Asymmetrie"); a failing look-up throws and changes neither.
    void showOptionalLampsOf(IDeviceLookup& db, const QString& type);
    // The warning lamps of bar 3 in the current reference: captions from loadWarnText on, tooltips
    // from lampTips on.
    void setWarningTexts(int16_t loadWarnText, int16_t lampTips);

private:
    // The stamp of the values shown, as handed over, and the forms the line shows it in.
    struct Stamp {
        QString date, time;
        bool read = false;
        QLocale numbers, names;
    };

    Kind m_kind;
    QLabel* m_time = nullptr;
    Stamp m_stamp;
    QGroupBox* m_status = nullptr;
    std::array<QLabel*, 2> m_headers{};
    std::array<LEDBar4Control*, 3> m_bars{};
    std::array<std::array<QLabel*, 4>, 3> m_lampLabels{};
    QFrame* m_shape = nullptr;  // around the motor-protection label
    QGroupBox* m_phase = nullptr;
    std::array<QFrame*, 4> m_phaseRows{};
    std::array<QLineEdit*, 4> m_phaseBoxes{};
};

#pragma once

// The front panel of the simulated trip unit: a rotary switch per protection setting with "-" and
// "+" buttons, the I2t slide switch and the status lamp, in a standard layout and one for frame
// size 2. A step writes the new setting index into the data layer's demo settings; the lamp
// follows the load-warning and overload alarms of the live status.
//
// The trip-unit window sets pDataLayer once and calls SetKyrType, then InitData, for each device
// type chosen.

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

#include "breaker_data/cdatalayer.h"

class QLabel;
class QPushButton;
class RotarySwitch;

class Kyr34DemoControl : public QWidget {
    Q_OBJECT
public:
    // The settings by their one name (Kyr34DemoControl::Ir is Setting::Ir).
    using enum ::Setting;
    static constexpr int I2tOnTop = 1800;   // twips
    static constexpr int I2tOffTop = 2160;  // twips

    explicit Kyr34DemoControl(QWidget* parent = nullptr);
    ~Kyr34DemoControl() override;

    CDataLayer* pDataLayer() const { return m_obDataLayer; }
    void setPDataLayer(CDataLayer* layer);
    void SetKyrType(QString& strKyrType);
    void InitData();

    // --- State, for tests ---
    QString kyrType() const { return m_strKyrType; }
    uint8_t settingByte(Setting s) const { return m_bytes[size_t(settingIndex(s))]; }
    uint8_t paramByte() const { return m_byteParam; }
    bool ledOn() const { return m_bLEDOn; }
    const QTimer& blinkTimer() const { return m_blinkTimer; }
    bool frameSize2Shown() const;

private:
    struct Controls {
        RotarySwitch* knob = nullptr;
        QPushButton* minus = nullptr;
        QPushButton* plus = nullptr;
        QLabel* name = nullptr;
        QLabel* value = nullptr;
    };
    struct Row {
        std::array<Controls, 2> layout;
    };
    // The setting's name in the device database.
    QString dbName(Setting s) const { return settingName(s); }
    // The name part of the panel's controls: the setting's name, a time's in lower case.
    QString ctlName(Setting s) const { return isCurrentSetting(s) ? dbName(s) : dbName(s).toLower(); }
    // The row and the setting byte of `s`.
    Row& rowOf(Setting s) { return m_rows[size_t(settingIndex(s))]; }
    uint8_t& byte(Setting s) { return m_bytes[size_t(settingIndex(s))]; }

    void buildStandardLayout();
    // Fits the type suffix into its label: wrapped, in a smaller font where needed.
    void fitTypeLabel(QLabel* label);
    void buildFrameSize2Layout();
    Controls makeControls(QWidget* parent, Setting s, int index, int x, int y, int side, const QString& caption);
    QString valueText(Setting s, uint8_t index);
    void step(Setting s, int direction);
    void setI2t(bool on);
    void setSettingVisible(Setting s, bool visible);
    void UpdateStatusLED();
    void blink(int intervalMs);
    void showLamp(bool lit);
    CDataLayer& layer() const;
    IDeviceLookup& database() const;

    QPointer<CDataLayer> m_obDataLayer;
    QString m_strKyrType;
    std::array<uint8_t, kSettingCount> m_bytes{};
    uint8_t m_byteParam = 0;
    bool m_bLEDOn = false;
    QTimer m_blinkTimer;

    // By setting (settingIndex).
    std::array<Row, kSettingCount> m_rows;
    QWidget* m_hr2 = nullptr;
    std::array<QLabel*, 2> m_lblNennstrom{};
    std::array<QLabel*, 2> m_lblBaugroesse{};
    std::array<QLabel*, 2> m_lblKyrType{};
    std::array<QLabel*, 2> m_picStatus{};
    QWidget* m_frI2t = nullptr;
    QPushButton* m_btnI2tOn = nullptr;
    QPushButton* m_btnI2tOff = nullptr;
    QLabel* m_lblI2t = nullptr;
    QWidget* m_shape6 = nullptr;
    QWidget* m_switchI2t = nullptr;
    QPixmap m_lampOff;
    QPixmap m_lampOn;
};

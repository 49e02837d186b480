#pragma once

// A vertical bar of four status lamps (0 at the top), each off, yellow or red, with one tooltip per
// lamp. The pages decide which flag drives which lamp; the bar only shows what it is told.

#include <QPixmap>
#include <QWidget>
#include <array>
#include <memory>

class QFrame;
class QLabel;

namespace pelmora {
class ToolTipClass;
}

class LEDBar4Control : public QWidget {
    Q_OBJECT
public:
    static constexpr int LampCount = 4;
    // Lamp states as the pages set them; 0 means never set.
    enum Status : int16_t { Unset = 0, Off = 1, Yellow = 2, Red = 3 };

    explicit LEDBar4Control(QWidget* parent = nullptr);
    ~LEDBar4Control() override;

    // Index 0..3 and status 1..3, else a message box naming the bad argument (the index first)
    // and nothing changes.
    void SetLEDStatus(int16_t iLEDIndex, int16_t iNewStatus);
    // The kept status; 0 for an index outside 0..3.
    int16_t GetLEDStatus(int16_t iLEDIndex) const;
    void SetAllLEDsOFF();
    // Hides or shows one lamp with its rectangle; an index outside 0..3 throws error 9.
    void HideLED(int16_t iLEDIndex, bool bHide);
    // Hides the lamps from index Anzahl on; the lamps below stay as they are.
    void Init_LEDBar(int16_t Anzahl = 4);
    // Stores a lamp's tooltip text number; an index outside 0..3 is ignored.
    void Set_ToolTipID(int16_t iLEDIndex, int16_t iTTID);
    // Builds the lamps' tooltips afresh from the stored numbers on the given window.
    void Initialize_Tooltip(QWidget* mhWnd);

    // Observable state.
    bool isLampHidden(int index) const;
    int16_t toolTipID(int index) const { return m_tipIds[index]; }
    pelmora::ToolTipClass* toolTipObject() const { return m_toolTip.get(); }
    QLabel* lamp(int index) const { return m_lamps[index]; }

private:
    std::array<QLabel*, LampCount> m_lamps{};
    std::array<QFrame*, LampCount> m_shapes{};
    std::array<int16_t, LampCount> m_status{};
    std::array<int16_t, LampCount> m_tipIds{};
    std::array<QPixmap, 4> m_pictures;  // 0 never set, 1 off, 2 yellow, 3 red
    std::unique_ptr<pelmora::ToolTipClass> m_toolTip;
};

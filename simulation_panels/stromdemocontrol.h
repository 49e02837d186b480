#pragma once

// The current and trip simulator panel: shows a StromDemoCore and hands the user's input to it.
// The simulation window sets pDataLayer and obKyrResText, calls InitData whenever the simulated
// device changes and ChangeLanguage once shown and on every language change.

#include <QWidget>
#include <memory>

namespace pelmora {
class ToolTipClass;
}

class CDataLayer;
class ITextLookup;
class StromDemoCore;
class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

class StromDemoControl : public QWidget {
    Q_OBJECT
public:
    explicit StromDemoControl(QWidget* parent = nullptr);
    ~StromDemoControl() override;

    CDataLayer* pDataLayer() const;
    void setPDataLayer(CDataLayer* layer);
    ITextLookup* obKyrResText() const;
    void setObKyrResText(ITextLookup* texts);
    void InitData();
    void ChangeLanguage();

    StromDemoCore& core() { return *m_core; }
    // The panel's tooltips; none until the first ChangeLanguage.
    const pelmora::ToolTipClass* toolTips() const { return m_obToolTip.get(); }

private:
    void showView();
    void setCaptions();
    // Widens the columns and the panel for the captions of the language at hand.
    void fitColumns();
    void Initialize_Tooltip();

    StromDemoCore* m_core;
    std::unique_ptr<pelmora::ToolTipClass> m_obToolTip;
    QGroupBox* m_frKyrON;
    QGroupBox* m_frKyrTrip;
    QLabel* m_lblZustandON;
    QLabel* m_lblZustandTrip;
    QPushButton* m_btnReset;
    QGroupBox* m_frKurzschluss;
    QLabel* m_lblKurzschl;
    QPushButton* m_btnKurzschl;
    QLabel* m_lblVerzKurzschl;
    QPushButton* m_btnVerzKurzschl;
    QGroupBox* m_frSelectionI;
    QCheckBox* m_chkUnsymm;
    QCheckBox* m_chkIdn;
    QGroupBox* m_frStromsimul;
    QLabel* m_lblIeffrel;
    QProgressBar* m_pbStromanzeige;
    QSlider* m_slChangeCurrent;
    QLabel* m_lblStromwert;
    QLabel* m_imgI1Over;
};

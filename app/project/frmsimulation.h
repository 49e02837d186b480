#pragma once

// The two windows of demo mode on the breaker side. The simulation window holds the current and
// trip simulator: the user picks the simulated breaker type among the demo types of the device
// database and whether it has the earth-fault module. It reads the demo data file into the data
// layer's demo records when it opens and writes it when it is unloaded. The trip-unit window holds
// the simulated trip unit's front panel.
//
// The device window shows the simulation window when it connects in demo mode and unloads it when
// it disconnects; the user cannot close it. Everything runs on the user-interface thread.

#include "app/project/demodatafile.h"
#include "breaker_data/breakerrecords.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class CDataLayer;
class ITextLookup;
class Kyr34DemoControl;
class Marvent;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class StromDemoControl;
class frmSimulTripUnit;
namespace pelmora {
class ToolTipClass;
}

// What the simulation window uses of the program that shows it.
struct SimulationHost {
    CDataLayer* dataLayer = nullptr;    // the device window's breaker data layer
    Marvent* control = nullptr;         // the main control (trend settings of the demo data file)
    ITextLookup* texts = nullptr;       // the frame's language texts, for the simulator panel
    QWidget* frame = nullptr;           // the frame window the simulation window stands beside
    QString programFolder;              // where the shipped demo data file lies
    std::function<QString()> helpFile;  // the help file of the selected language
};

class frmSimulation : public QDialog {
    Q_OBJECT
public:
    static constexpr int32_t SerialNumberBase = 4128760;
    static constexpr int HelpContextId = 1036;

    // Builds the window and runs its opening steps: the device list, the demo data file, the
    // selected type and the earth-fault option.
    frmSimulation(const SimulationHost& host, QWidget* parent = nullptr);
    ~frmSimulation() override;

    void ChangeLanguage();
    // The closing steps: writes the demo data file, then closes the trip-unit window. Runs once.
    void Unload();

    bool IsSimulTripUnitActive() const { return m_isSimulTripUnitActive; }
    void setIsSimulTripUnitActive(bool active);

    // 4128760 plus the 1-based position of the first list entry that contains type (case
    // sensitive), or plus the number of entries when none does.
    int32_t GetSN(const QString& type) const;

    // The simulated device type and the earth-fault option as chosen.
    QString demoType() const { return m_strDemoType; }
    bool idnModule() const { return m_bIdnModul; }
    const CommentType& demoComments() const { return m_DemoComments; }
    // The path the demo data file is written to.
    QString demoFileWritePath() const;

    // The controls, for the trip-unit window and tests.
    QComboBox* lstTypen() const { return m_lstTypen; }
    QCheckBox* chkErdschluss() const { return m_chkErdschluss; }
    QLabel* lblNoTypes() const { return m_lblNoTypes; }
    QPushButton* btnHelp() const { return m_btnHelp; }
    QPushButton* btnSimulTripUnit() const { return m_btnSimulTripUnit; }
    StromDemoControl* ctlSimulation() const { return m_ctlSimulation; }
    frmSimulTripUnit* tripUnitWindow() const { return m_tripUnit; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void Fill_lstTypen();
    void SetDefaultType();
    void SetDemoDeviceData();
    void Initialize_Tooltip();
    void ShowHelp(int contextId);
    void lstTypen_Click();
    void chkErdschluss_Click();
    void btnSimulTripUnit_Click();
    // Sets the check box from code; its click handling does not run.
    void setEarthFaultBox(bool ticked);
    // Sizes the window and its controls to the simulator panel's width and height.
    void fitToPanel();
    void placeBesideFrame();
    project::DemoDataObjects demoObjects();
    // Runs fn; an error shows the standard box titled with the procedure's name.
    void guarded(const char* procedure, const std::function<void()>& fn);
    friend struct GuardedTestPeer;  // the error-number test runs the guard directly

    SimulationHost m_host;
    QPointer<CDataLayer> m_dataLayer;
    QString m_strDemoType;
    bool m_bIdnModul = false;
    bool m_bIgnoreClicks = false;
    bool m_isSimulTripUnitActive = false;
    bool m_unloaded = false;
    std::array<QString, 4> m_strFunktionIdx;
    CommentType m_DemoComments;
    std::unique_ptr<pelmora::ToolTipClass> m_obToolTip;

    QLabel* m_lblKyrTyp = nullptr;
    QComboBox* m_lstTypen = nullptr;
    QLabel* m_lblNoTypes = nullptr;
    QCheckBox* m_chkErdschluss = nullptr;
    StromDemoControl* m_ctlSimulation = nullptr;
    QPushButton* m_btnHelp = nullptr;
    QPushButton* m_btnSimulTripUnit = nullptr;
    QPointer<frmSimulTripUnit> m_tripUnit;
};

// The trip-unit window: the simulated trip unit's front panel. It tells the simulation window
// that it is open while it lives.
class frmSimulTripUnit : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContextId = 1040;

    frmSimulTripUnit(frmSimulation& owner, CDataLayer* dataLayer);
    ~frmSimulTripUnit() override;

    void SetKyrType(QString& type);
    void ChangeLanguage();

    Kyr34DemoControl* ctlSimulTripUnit() const { return m_ctlSimulTripUnit; }

private:
    QPointer<frmSimulation> m_owner;
    Kyr34DemoControl* m_ctlSimulTripUnit = nullptr;
};

#pragma once

// The Ixo page of control functions: motor-starter function, switching element, changeover time,
// remote actuation and acknowledgement, and the inputs and outputs control that shows what they
// reserve.

#include "interfaces/ixorecords.h"
#include "main_control/controlpage.h"
#include "main_control/pagecontext.h"

#include <QObject>
#include <cstdint>

class IxoIOSettings;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QScrollBar;

class IxoMotorPage : public QObject, public ControlPage {
    Q_OBJECT
public:
    explicit IxoMotorPage(PageContext& ctx);

    // --- As a page of the control ---
    QList<PageRow> frameRows() const override { return {PageRow::IxoMotor}; }
    void makeModeWidgets(int16_t device, bool) override
    {
        if (device == pages::DeviceIxo)
            build();
    }
    void reset() override { resetState(); }
    QString shown(PageRow) override
    {
        UpdatePageMotorstarter();
        return QStringLiteral("UpdatePageMotorstarter");
    }

    // The breaker type chosen for the Ixo device, as the type selection announces it.

    void build();
    // The state UserControl_Initialize starts the page with: no motor function or switch element
    // applied yet.
    void resetState();

    // --- The page's part of the record ---
    // Switch element, changeover time, the acknowledge input and remote actuation of their
    // firmware band, and the motor function and the six output conditions through the device
    // database's "Out" table (99 and 15 where they have no global index).
    void collect(Ixo_ParameterType& p) const;
    // Shows r: the groups of its firmware band, the output conditions, acknowledge and remote
    // actuation, the motor function, switch element and changeover time.
    void show(const Ixo_ParameterType& r);
    // The texts of the inputs and outputs to the data layer, and the free ones back from it.
    void Save_InputsOutputs();
    void Update_InputsOutputs();
    // Whether the text of input or output `row` is one the control functions fix (a text of the
    // program's language, given by the record), not one the user typed.
    bool labelFixed(bool output, int row) const;

    // --- The page's routines ---
    // The two halves of the page's set-up, around the settings page's firmware list: the motor
    // functions (a chosen one is kept), then the inputs and outputs, the switch element,
    // changeover time and acknowledge input. Both leave failures to the caller.
    void Fill_cmbMotorstFunction();
    void initControlFunctions();
    void UpdatePageMotorstarter();
    void Set_MotorstarterState();
    void Change_Motorfunktion();
    bool IsSchaltelementTyp0() const;
    void Enable_cmbSwitchelement(int p);
    void Enable_HScroll_tUmsch(int p);
    void Enable_FernantriebQuittierung(uint8_t fw);
    void HScroll_tUmsch_Change();
    void chkQuittierung_Click();
    void chkFernantrieb_Click();

private:
    friend struct MarventTestPeer;

    PageContext& m_ctx;
    int16_t m_iLastMotorFunction = -1;
    int16_t m_iLastSwitchElement = -1;
    QComboBox* m_cmbMotorstFunction = nullptr;
    QComboBox* m_cmbSwitchelement = nullptr;
    QLineEdit* m_txttUmsch = nullptr;
    QScrollBar* m_HScroll_tUmsch = nullptr;
    QGroupBox* m_frmFernantrieb = nullptr;
    QCheckBox* m_chkFernantrieb = nullptr;
    QGroupBox* m_frmQuittung = nullptr;
    QCheckBox* m_chkQuittierung = nullptr;
    int16_t m_iUmschaltzeit = 1;
    bool m_bReceipt = false;
    bool m_bInitMotorstarter = false;
    // What the control functions reserve of the device's inputs and outputs.
    IxoIOSettings* m_ctlIxo_IOSettings = nullptr;
};

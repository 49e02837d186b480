#pragma once

// The Ixo page of control functions: motor-starter function, switching element, changeover time,
// remote actuation and acknowledgement.

#include "main_control/marvent.h"

#include <QObject>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QScrollBar;

class IxoMotorPage : public QObject {
public:
    explicit IxoMotorPage(Marvent& owner);

    void buildIxoMotorPage();
    void ixoInitPageMotorstarter();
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
    friend class Marvent;
    friend class IxoDownloadPage;
    friend class IxoPagesBasic;
    friend class IxoSettingsPage;
    friend class IxoTypeSelPage;
    friend struct MarventTestPeer;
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
    class IxoIOSettings* m_ctlIxo_IOSettings = nullptr;

    Marvent& m;
};

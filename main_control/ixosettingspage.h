#pragma once

// The Ixo settings page (firmware version, password, serial number, language, display, profile and
// the value lists) and the firmware page with its download monitor.

#include "main_control/marvent.h"

#include <QObject>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class IxoSettingsPage : public QObject {
public:
    explicit IxoSettingsPage(Marvent& owner);

    void buildIxoSettingsPage();
    void buildIxoFirmwarePage();
    // The firmware buttons are locked while the link is being made.
    void setFirmwareButtonsEnabled(bool on);
    // Appends a line to the firmware page's download monitor; "" empties it.
    void ixoMonitorText(const QString& strText);
    void ixoInitGeneralParam();
    void Create_cmbListe(int fw);
    void Fill_cmbSprache(uint8_t fw);
    void Enable_Einstellungen(uint8_t fw);
    static bool IsSpracheSupported(int n, uint8_t fw);
    static bool Check_IxoPasswort(const QString& text);
    bool Passwort_Validate();
    void cmbFirmwareVer_Click();
    void txtPasswortVal_Change(int index);
    // Both return Cancel: true when the box's text is refused and the focus stays.
    bool txtPasswortVal_Validate(int index);
    bool txtSNVal_Validate();
    void txtSNVal_Change();
    QString passwordTitle(bool keepColon) const;

private:
    friend class Marvent;
    friend class DataLayerBinding;
    friend class IxoDownloadPage;
    friend class IxoPagesBasic;
    friend class IxoMotorPage;
    friend class IxoTypeSelPage;
    friend struct MarventTestPeer;
    class QListWidget* m_DebugWnd = nullptr;
    QLineEdit* m_txtFirmwareVal = nullptr;
    QComboBox* m_cmbFirmwareVer = nullptr;
    std::array<QLineEdit*, 2> m_txtPasswortVal{};
    QCheckBox* m_chkPasswortactive = nullptr;
    QCheckBox* m_chkAnlaufverhalten = nullptr;
    QLineEdit* m_txtSNVal = nullptr;
    QComboBox* m_cmbSprache = nullptr;
    QCheckBox* m_chkDarstellung = nullptr;
    QGroupBox* m_frmEinstellungen = nullptr;
    QLabel* m_lblProfil = nullptr;
    QComboBox* m_cmbProfil = nullptr;
    QCheckBox* m_chkSommerzeit = nullptr;
    std::array<QComboBox*, 6> m_cmbListe{};
    QPushButton* m_CmdFWDelete = nullptr;
    QPushButton* m_CmdFWLaden = nullptr;
    bool m_bFirmwareButtons = true;  // kept while the page is not made
    int32_t m_lPasswort = 0;
    bool m_bPasswordByCode = false;
    QString m_strLastPasswordText;
    bool m_bInPasswordCheck = false;

    Marvent& m;
};

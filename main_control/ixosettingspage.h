#pragma once

// The Ixo settings page (firmware version, password, serial number, language, display, profile,
// the value lists and the device's clock) and the firmware page with its download monitor.

#include "interfaces/ixorecords.h"
#include "main_control/pageviews.h"
#include "main_control/pagecontext.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class IxoSettingsPage : public QObject, public ControlPage, public IxoFirmwareView {
    Q_OBJECT
public:
    explicit IxoSettingsPage(PageContext& ctx);

    // --- As a page of the control: the settings and the firmware page, nothing to refresh ---
    QList<PageRow> frameRows() const override { return {PageRow::IxoSettings, PageRow::IxoFirmware}; }
    void makeModeWidgets(int16_t device, bool) override
    {
        if (device != pages::DeviceIxo)
            return;
        build();
        buildFirmwarePage();
    }
    // --- The data layers' events ---
    void ixoLinkChanged(LinkState state) override { onIxoLinkState(state); }
    void ixoTextToMonitor(const QString& text) override { TextToMonitor(text); }

    void build();
    void buildFirmwarePage();

    // The Ixo link state: Offline unlocks the firmware buttons, TryConnect locks them; kept while
    // the page is not made.
    void onIxoLinkState(LinkState state);
    // Appends a line to the firmware page's download monitor; "" empties it.
    void TextToMonitor(const QString& strText);

    // --- The page's part of the record ---
    // Password, display language, start-up stop, absolute display, the profile and summer time of
    // their firmware band, and the six display lines through the device database's "Display"
    // table (0 where a line has no global index). The serial number is read by the caller.
    void collect(Ixo_ParameterType& p) const;
    // Shows r: its clock, the lists and groups of its firmware version, the version, serial
    // number, password, language, profile, display lines, summer time and the two switches.
    void show(const Ixo_ParameterType& r);
    // The serial number box's text as typed.
    QString serialNumberText() const;
    // A list of the page that offers entries and shows none chosen (the display language, a
    // display line): its caption's text number and the list. None when every list shows a choice.
    struct Unchosen {
        int caption;
        QWidget* list;
    };
    std::optional<Unchosen> unchosenList() const;

    // --- The page's routines ---
    void InitPageIxoGeneralParam();
    // The firmware versions the device database supports, the data layer's present one chosen.
    void Fill_cmbFirmwareVer();
    void Update_txtZeit(const QString& date, const QString& time);
    void Create_cmbListe(int fw);
    void Fill_cmbSprache(uint8_t fw);
    void Enable_Einstellungen(uint8_t fw);
    static bool IsSpracheSupported(int n, uint8_t fw);
    static bool Check_IxoPasswort(const QString& text);
    bool Passwort_Validate();
    void txtPasswortVal_Change(int index);
    // Both return Cancel: true when the box's text is refused and the focus stays.
    bool txtPasswortVal_Validate(int index);
    bool txtSNVal_Validate();
    void txtSNVal_Change();
    QString passwordTitle(bool keepColon) const;

signals:
    // The user chose another firmware version (its version byte) for the record.
    void firmwareVersionChosen(uint8_t version);

private:
    friend struct MarventTestPeer;
    void setFirmwareButtonsEnabled(bool on);

    PageContext& m_ctx;
    QListWidget* m_DebugWnd = nullptr;
    QLabel* m_txtZeit = nullptr;  // the device's clock as the record holds it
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
    bool m_bVersionByCode = false;  // the version list's choice is the page's, not the user's
};

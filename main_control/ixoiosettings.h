#pragma once

// The inputs and outputs of the Ixo device as a wiring picture: six inputs I0..I5 on the left,
// six outputs Q0..Q5 on the right, the fieldbus between them. Each input and output has a text
// box; each output chooses its switching condition from a list of the device database's "Out"
// table or is driven over the fieldbus. The motor function, the acknowledge input, the auxiliary
// contacts and remote actuation reserve inputs and outputs: a reserved one shows a fixed text,
// locked and grey, and a reserved output has no condition list.
//
// The host drives the control through its public members only; the control raises no events.
// Geometry is kept in twips (15 twips per pixel), as the line starts and the box sizes follow
// rules given in twips.

#include <QPointer>
#include <QFont>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

class IIxoDataLayer;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
namespace pelmora {
class ToolTipClass;
}

class IxoIOSettings : public QWidget {
    Q_OBJECT
public:
    static constexpr int Rows = 6;
    // Start X of an output's line: condition list shown, driven over the fieldbus, reserved.
    static constexpr int LineFromList = 4800;
    static constexpr int LineFromBus = 2400;
    static constexpr int LineReserved = 5025;
    // Text widths above this (twips) need a box of two lines.
    static constexpr int OneLineWidth = 1665;

    explicit IxoIOSettings(QWidget* parent = nullptr);
    ~IxoIOSettings() override;

    // Applies motor function iMotorFunction (100..103 reserve inputs and outputs, any other value
    // none); bSwitch chooses the input variant of the first switch element.
    void Update_Data(int iMotorFunction, bool bSwitch);
    QString Caption() const;
    // The frame's caption; also re-reads the texts of the four column labels.
    void setCaption(const QString& caption);
    // Fills the six condition lists from the "Out" table of firmware version byte FWVersion;
    // nothing without a data layer. strSelectedType is not used.
    void Create_cmbAusgang(const QString& strSelectedType, int FWVersion);
    bool RemoteActuation() const { return m_bRemoteActuation; }
    // Only the flag; Set_RemoteActuation applies it to Q4 and Q5.
    void setRemoteActuation(bool on) { m_bRemoteActuation = on; }
    void Set_RemoteActuation();
    void Set_Receipt(bool bReceipt);
    void Set_ToolTipText(const QString& strTTT);
    // Builds the tooltips of the frame, the boxes, the lists and the fieldbus boxes for window mhWnd.
    void Initialize_Tooltip(QWidget* mhWnd);
    void Set_AuxiliaryContacts(bool bSet);
    IIxoDataLayer* pDataLayerIxo() const { return m_dataLayer; }
    void setpDataLayerIxo(IIxoDataLayer* layer) { m_dataLayer = layer; }
    // Writes the twelve texts to the data layer, reserved texts included.
    void Save_InputsOutputs();
    // Reads the texts of the free inputs and outputs from the data layer.
    void Update_InputsOutputs();
    // Position of the chosen condition of output i (-1 when none).
    int Ausgangsbedingung(int i) const;
    // Chooses position v of output i's list; a position outside the list is ignored.
    void setAusgangsbedingung(int i, int v);

    // --- State the host's tests and pictures read ---
    QPlainTextEdit* inputBox(int i) const { return m_txtInputs[i]; }
    QPlainTextEdit* outputBox(int i) const { return m_txtOutputs[i]; }
    QComboBox* conditionList(int i) const { return m_cmbAusgang[i]; }
    QCheckBox* busBox(int i) const { return m_chkBus[i]; }
    bool inputFixed(int i) const { return m_inputFixed[i]; }
    bool outputFixed(int i) const { return m_outputFixed[i]; }
    int lineStartX(int i) const { return m_lineStart[i]; }
    // Top and height of a box in twips.
    int boxTop(bool output, int i) const { return (output ? m_outBox : m_inBox)[i].top; }
    int boxHeight(bool output, int i) const { return (output ? m_outBox : m_inBox)[i].height; }
    pelmora::ToolTipClass* toolTipObject() const { return m_toolTip.get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct BoxGeometry {
        int top = 0;
        int height = 0;
        bool enlarged = false;  // the box shows two lines
    };

    void build();
    void placeBox(QPlainTextEdit* box, const BoxGeometry& g, int x);
    // The design font of the condition lists, made smaller where a list's longest entry needs.
    void fitListFont(QComboBox* list);
    // Writes a fixed text (grey, locked) or, for "", frees the box (white, unlocked, empty).
    void Set_TextAttribute(bool output, int i, const QString& text);
    void setInput(int i, const QString& text, bool fixed);
    void setOutput(int i, const QString& text, bool fixed);
    // List, fieldbus box and line of outputs a..b after a change.
    void SetVisibleStatecmbAusgang(int a, int b);
    void updateOutput(int i);
    bool listAllowed(int i) const;
    void setBusValue(int i, bool on);
    void cmbAusgang_Click(int i);
    void chkBus_Click(int i);
    void selectQuietly(int i, int position);
    int textWidthTwips(const QString& text) const;

    QGroupBox* m_frInputOutput = nullptr;
    std::array<QPlainTextEdit*, Rows> m_txtInputs{};
    std::array<QPlainTextEdit*, Rows> m_txtOutputs{};
    std::array<QComboBox*, Rows> m_cmbAusgang{};
    std::array<QCheckBox*, Rows> m_chkBus{};
    std::array<QLabel*, 4> m_columnLabels{};  // fieldbus, module, inputs, outputs
    std::array<BoxGeometry, Rows> m_inBox{};
    std::array<BoxGeometry, Rows> m_outBox{};
    std::array<int, Rows> m_lineStart{};
    std::array<bool, Rows> m_inputFixed{};
    std::array<bool, Rows> m_outputFixed{};
    QPointer<IIxoDataLayer> m_dataLayer;
    int m_iMotorFunction = 0;
    bool m_bRemoteActuation = false;
    bool m_bReceipt = false;
    bool m_bAuxiliaryContacts = false;
    bool m_bNoClick = false;  // the control itself changes a list's selection
    QPointer<QWidget> m_toolTipWindow;
    std::unique_ptr<pelmora::ToolTipClass> m_toolTip;
    QString m_strFrameToolTip;
    QFont m_listFont;  // the condition lists' design font
};

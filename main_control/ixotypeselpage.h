#pragma once

// The Ixo page of breaker type selection (filters, type list, chosen type, the earth-fault module
// box). The page chooses the breaker type for the Ixo device; the choice is kept once, in the
// control's Ixo record beside the settings it rules (ixorecord.h), where every page reads it.

#include "main_control/pageviews.h"
#include "main_control/pagecontext.h"
#include "main_control/ixorecord.h"

#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

class IDeviceLookup;
class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;

class IxoTypeSelPage : public QObject, public ControlPage, public IxoView {
    Q_OBJECT
public:
    explicit IxoTypeSelPage(PageContext& ctx);

    // --- As a page of the control ---
    QList<PageRow> frameRows() const override { return {PageRow::IxoTypeSelection}; }
    void makeModeWidgets(int16_t device, bool) override
    {
        if (device == pages::DeviceIxo)
            build();
    }
    QString shown(PageRow) override
    {
        UpdatePageTypSelect();
        return QStringLiteral("UpdatePageTypSelect");
    }
    // A loaded project's type is the chosen type (step 1002).
    void ixoProjectLoaded(int& line) override
    {
        line = 1002;
        Set_KyrType();
    }

    // The four filters as texts; an empty text is no filter.
    struct TypeFilterType {
        QString Baugroesse;
        QString Norm;
        QString Pole;
        QString Einsatzbereich;
    };

    void build();
    // The language changed: the no-type entry's text, and "unknown" while no type is chosen.
    void languageChanged() override;

    // --- The page's routines ---
    // Refills the type list; with bSelectLast also selects the last entry.
    void Fill_lstTypen(bool bSelectLast);
    void UpdatePageTypSelect();
    // Applies a non-empty chosen type to the page and the data layer.
    void Set_NewKyrType();
    // The type of the Ixo data layer's identification record as the chosen type; false when the
    // record names none.
    bool Set_KyrType();
    // Shows or hides the type labels of the Ixo pages; while shown they carry the long type text
    // of the chosen type, else "".
    void Set_lblKyrTyp(bool bVisible);
    // Whether the earth-fault module box is checked (the chosen breaker has the module).
    bool MitIdnModul() const;
    // The breaker type chosen for the Ixo device.
    const IxoTypeChoice& choice() const;
    // No type: the device record's type cleared, the page as after a fresh start. False (nothing
    // done) without an Ixo data layer.
    bool clearKyrType();
    // The device database of the breaker data layer, else the Ixo data layer's (both hold the
    // same one); nullptr without either.
    IDeviceLookup* typeKyrInfo() const;
    void InitPageTypSelect();
    void optBG_Click(int index);
    void optNorm_Click(int index);
    void optPol_Click(int index);
    void optEinsatzbereich_Click(int index);
    TypeFilterType Get_FilterStrings() const;
    bool Check_Filter(const QString& device, const TypeFilterType& filter);
    void cmdSetNewType_Click();
    void cmdDelete_Click();
    // The chosen type's summary: display name, frame size, standard, poles, function, In and
    // neutral conductor; the no-type entry alone without a chosen type.
    void fillSelectedTypeSummary();
    QString Get_Auswahl(const QString& strWhat, const QString& strValue);
    // iValue 255 keeps the box's value.
    void SetStatus_chkMitIdnModul(const QString& strType, bool bSetValue, int iValue);
    void chkMitIdnModul_Click();
    void SetIxoDeviceData();
    int16_t Get_Nennstrom();
    // Un-checks a group of option buttons without running their handlers.
    static void clearOptions(const QList<QRadioButton*>& options);

signals:
    // "Set" took the selected type over (the chosen type may be none).
    void newTypeSet();
    // The user checked or cleared the earth-fault module box.
    void earthFaultModuleChanged();

private:
    friend struct MarventTestPeer;
    void fillTypeList(bool bSelectLast);
    void setNewKyrType();
    bool setKyrType();
    // The earth-fault module box checked or cleared by the page, the chosen type's flag with it.
    void setModuleBox(bool on);
    // Changes the chosen type in the control's Ixo record, which announces it when it differs.
    template <typename F>
    void changeType(F&& change)
    {
        IxoTypeChoice t = choice();
        change(t);
        setChoice(t);
    }
    void setChoice(const IxoTypeChoice& t);

    PageContext& m_ctx;
    QString m_strKyrTypeFW;  // firmware version of the chosen list entry
    QString m_strNoTypeText;  // the list entry that stands for no chosen type
    int16_t m_iFilterBaugroesse = 0;
    int16_t m_iFilterNorm = 0;
    int16_t m_iFilterPole = 0;
    int16_t m_iFilterEinsatzbereich = 0;
    std::array<QRadioButton*, 6> m_optEinsatzbereich{};
    std::array<QRadioButton*, 3> m_optBG{};  // frame sizes 2, 3, 4
    std::array<QRadioButton*, 2> m_optNorm{};
    std::array<QRadioButton*, 2> m_optPol{};
    QCheckBox* m_chkMitIdnModul = nullptr;
    QListWidget* m_lstTypen = nullptr;
    QListWidget* m_lstSelectedType = nullptr;
    QPushButton* m_cmdDelete = nullptr;
    QPushButton* m_cmdSetNewType = nullptr;
};

#pragma once

// The Ixo page of breaker type selection (filters, type list, chosen type) and the inputs and
// outputs control on it.

#include "main_control/marvent.h"

#include <QObject>

class QCheckBox;
class QPushButton;
class QRadioButton;

class IxoTypeSelPage : public QObject {
public:
    explicit IxoTypeSelPage(Marvent& owner);

    // The four filters as texts; an empty text is no filter.
    struct TypeFilterType {
        QString Baugroesse;
        QString Norm;
        QString Pole;
        QString Einsatzbereich;
    };

    void buildIxoTypeSelPage();
    // The device database of the breaker data layer, else the Ixo data layer's (both hold the
    // same one); nullptr without either.
    IDeviceLookup* typeKyrInfo() const;
    void InitPageTypSelect();
    void optBG_Click(int index);
    void optNorm_Click(int index);
    void optPol_Click(int index);
    void optEinsatzbereich_Click(int index);
    TypeFilterType Get_FilterStrings() const;
    void ixoFill_lstTypen(bool bSelectLast);
    bool Check_Filter(const QString& device, const TypeFilterType& filter);
    void ixoUpdatePageTypSelect();
    void cmdSetNewType_Click();
    void cmdDelete_Click();
    void ixoSet_NewKyrType();
    // The chosen type's summary: display name, frame size, standard, poles, function, In and
    // neutral conductor; the no-type entry alone without a chosen type.
    void fillSelectedTypeSummary();
    QString Get_Auswahl(const QString& strWhat, const QString& strValue);
    // iValue 255 keeps the box's value.
    void SetStatus_chkMitIdnModul(const QString& strType, bool bSetValue, int iValue);
    void chkMitIdnModul_Click();
    void SetIxoDeviceData();
    int16_t Get_Nennstrom();
    void ixoSet_lblKyrTyp(bool bVisible);
    // The type of the Ixo data layer's identification record as the chosen type; false when the
    // record names none.
    bool ixoSet_KyrType();
    // No type: the device record's type cleared, the page as after a fresh start, the sliders
    // of the breaker-parameter page released.
    void clearKyrType();
    // Un-checks a group of option buttons without running their handlers.
    static void clearOptions(const QList<QRadioButton*>& options);

private:
    friend class Marvent;
    friend class IxoPagesBasic;
    friend class IxoMotorPage;
    friend class IxoSettingsPage;
    friend struct MarventTestPeer;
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
    class QListWidget* m_lstTypen = nullptr;
    class QListWidget* m_lstSelectedType = nullptr;
    QPushButton* m_cmdDelete = nullptr;
    QPushButton* m_cmdSetNewType = nullptr;

    Marvent& m;
};

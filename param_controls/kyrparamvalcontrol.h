#pragma once

// One line for one setting: its symbol, its value in a read-only box and either the reference it
// is a multiple of with the absolute value in a second box (current mode) or its unit (plain
// mode).

#include "param_controls/controlparts.h"

class QFrame;
class QLabel;
class QLineEdit;

enum TooltipIDs : qint16 {
    TooltipParamVal = 1,
    TooltipParamAbsVal = 2,
};

class KyrParamValControl : public pelmora::ParamControlBase {
    Q_OBJECT
public:
    explicit KyrParamValControl(QWidget* parent = nullptr);

    // The value box always; the absolute-value box only in current mode and for a non-empty text.
    void Set_Value(const QString& strValue, const QString& strAbsValue);
    void Show_Unit(bool bShowUnit);
    void Set_ToolTipText(const QString& strTTT1, const QString& strTTT2);
    // The text number kept for the value box (1) or the absolute-value box (any other number);
    // 0 when none is kept.
    qint16 Get_ToolTipID(qint16 Number) const;
    void Set_Labels(const QString& strParam, const QString& strDepends);
    void Init_Control(qint16 ttID1 = 0, qint16 ttID2 = 0, bool bCurrent = false);
    void Initialize_Tooltip(QWidget* mhWnd);

    // Observable state.
    bool isCurrentMode() const { return m_bCurrent; }
    QString toolTipText1() const { return m_strTTT1; }
    QString toolTipText2() const { return m_strTTT2; }

private:
    QFrame* m_frParamVal = nullptr;
    QLabel* m_lblParam0 = nullptr;
    QLabel* m_lblParam1 = nullptr;
    QLabel* m_lblParamIndex = nullptr;
    QLineEdit* m_txtParamVal = nullptr;
    QLabel* m_lblDepends = nullptr;
    QLabel* m_lblDependsIndex = nullptr;
    QLabel* m_lblUnit = nullptr;
    QLineEdit* m_txtParamValAbs = nullptr;
    // The text numbers kept on the two boxes.
    QString m_tagVal;
    QString m_tagAbs;
    bool m_bCurrent = false;
    QString m_strTTT1;
    QString m_strTTT2;
};

#pragma once

// One line for one current: its symbol and two read-only boxes with the relative value and the
// absolute value, each with its unit.

#include "param_controls/controlparts.h"

class QFrame;
class QLabel;
class QLineEdit;

class KyrStromValControl : public pelmora::ParamControlBase {
    Q_OBJECT
public:
    explicit KyrStromValControl(QWidget* parent = nullptr);

    // Texts of both boxes; a relative value below 0 means there is no value.
    void Set_Value(float Ieffrel, float Ieffabs);
    // The current in amperes without a relative value (its reference is not available).
    void Set_Absolute(float Ieffabs);
    void Set_ToolTipText(const QString& strTTT1, const QString& strTTT2);
    // The text number kept for the relative box (1) or the absolute box (any other number).
    qint16 Get_ToolTipID(qint16 Number) const;
    void Init_Control(qint16 ttID1 = 0, qint16 ttID2 = 0, const QString& strIeffInd = QStringLiteral("x eff"),
                      const QString& strUnitRel = QStringLiteral("% Ir"), const QString& strUnitAbs = QStringLiteral("A"));
    void Initialize_Tooltip(QWidget* mhWnd);

    // Observable state.
    QString relativeText() const;
    QString absoluteText() const;
    QString toolTipText1() const { return m_strTTT1; }
    QString toolTipText2() const { return m_strTTT2; }

private:
    // Widens the boxes, the frame and the control for the widest values in the present units.
    void fitBoxes();

    QFrame* m_frI1eff = nullptr;
    QLabel* m_lblIeffInd = nullptr;
    QLineEdit* m_txtStromwertRel = nullptr;
    QLineEdit* m_txtStromWertAbs = nullptr;
    QString m_tagRel;
    QString m_tagAbs;
    QString m_strUnitRel;
    QString m_strUnitAbs;
    pelmora::ShownPair m_shown;
    QString m_strTTT1;
    QString m_strTTT2;
};

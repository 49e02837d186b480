#pragma once

// One current in percent of its reference: a bar and a pointer from 0 to 150 on a scale marked
// every 25, the relative and the absolute value as text and a red arrow above 150.

#include "param_controls/controlparts.h"

class QLabel;
class QSlider;

class KyrStromControl : public pelmora::FramedControl {
    Q_OBJECT
public:
    explicit KyrStromControl(QWidget* parent = nullptr);

    // A relative value below 0 means there is no value; above 150 is an overload.
    void Set_Value(float Ieffrel, float Ieffabs);
    // The current in amperes without a relative value (its reference is not available).
    void Set_Absolute(float Ieffabs);
    void Set_ToolTipText(const QString& strTTT);
    // Kept for hosts of the first form; it changes nothing.
    void Init_Control(const QString& strStromIndex);
    void Init_ControlNew(const QString& strStromIndex = QStringLiteral("x eff"), const QString& strUnitRel = QStringLiteral("% Ir"),
                         const QString& strUnitAbs = QStringLiteral("A"));
    void Initialize_Tooltip(QWidget* mhWnd);

    // Observable state.
    int barValue() const;
    int pointerPosition() const;
    bool overloadShown() const;
    QString relativeText() const;
    QString absoluteText() const;
    QString indexText() const;
    QString toolTipText() const { return m_strToolTipText; }
    pelmora::StepBar* bar() const { return m_pbStromWert; }

private:
    // The content frame carries the name frIeff here.
    pelmora::TwipsCanvas* const m_frIeff = m_frParam;
    QLabel* m_lbIndex = nullptr;
    QLabel* m_lblStromWertRel = nullptr;
    QSlider* m_sliderIeff = nullptr;
    pelmora::StepBar* m_pbStromWert = nullptr;
    pelmora::OverloadArrow* m_imgIOver = nullptr;
    QLabel* m_lblStromWertAbs = nullptr;
    QString m_strUnitRel;
    QString m_strUnitAbs;
    pelmora::ShownPair m_shown;
    QString m_strToolTipText;
};

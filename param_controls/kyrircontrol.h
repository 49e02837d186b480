#pragma once

// Indicator of the long-time pick-up Ir read from the breaker: a bar of 13 steps (0 to 12), seven
// value labels, the badge Ir/In and the absolute value.

#include "param_controls/kyrstepcontrol.h"

class KyrIrControl : public KyrStepControl {
    Q_OBJECT
public:
    explicit KyrIrControl(QWidget* parent = nullptr);
    // Empty bar and "---".
    void Init_Param();
    void Set_Labels(const QString& strParam, const QString& strDepends) override;

protected:
    QList<QWidget*> badgeTools() const override { return {m_frIr}; }

private:
    pelmora::TwipsCanvas* m_frIr = nullptr;
    QLabel* m_lblParam = nullptr;
    QLabel* m_lblParamIndex = nullptr;
    QLabel* m_lblDepends = nullptr;
    QLabel* m_lblDependsIndex = nullptr;
};

#pragma once

// Indicator of one of Ii, Isd, Idn, Tr, Tsd and Tvdn read from the breaker: a bar of 9 steps
// (0 to 8), nine value labels, the badge of the chosen setting and the absolute value.

#include "param_controls/kyrstepcontrol.h"

#include <array>

class KyrParamControl : public KyrStepControl {
    Q_OBJECT
public:
    explicit KyrParamControl(QWidget* parent = nullptr);
    // Chooses the setting by its exact name (settingName of Ii, Isd, Idn, Tr, Tsd or Tvdn) and shows
    // its badge; any other name shows no badge. Empties the bar and shows "---".
    void Init_Param(const QString& strParam = QString());
    void Set_Labels(const QString& strParam, const QString& strDepends) override;
    // 0 Ii, 1 Isd, 2 Idn, 3 Tr, 4 Tsd, 5 Tvdn; -1 none.
    qint16 param() const { return m_iParam; }

protected:
    QList<QWidget*> badgeTools() const override;

private:
    struct Badge {
        pelmora::TwipsCanvas* frame = nullptr;
        QLabel* param = nullptr;
        QLabel* paramIndex = nullptr;
        QLabel* separator = nullptr;
        QLabel* depends = nullptr;
        QLabel* dependsIndex = nullptr;
    };
    void layoutBadge(const Badge& b);

    std::array<Badge, 6> m_badges;
    qint16 m_iParam = -1;
};

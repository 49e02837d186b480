#pragma once

// The breaker parameter page: an indicator per setting (the Ir control of its own, the I2t box)
// with its scale for the breaker type; its refresh puts the effective settings on the indicators,
// in the value rows of the live-data and trip-curve pages, on the I2t boxes, for the workbook
// export and as the trend chart's limit lines.

#include "main_control/marvent.h"

class KyrI2tControl;
class KyrIrControl;
class KyrParamControl;

class BreakerParamPage {
public:
    explicit BreakerParamPage(Marvent& owner);

    void buildParamPage();
    // The page's controls are made when it is first shown.
    bool isBuilt() const { return m_ctlKyrI2t != nullptr; }
    void ensureBuilt();
    // Stacks the page's legends, each as high as the language's text needs.
    void layoutLegends();
    // The page keeps no values between refreshes: its reset only traces.
    void InitPageParam();
    void UpdatePageParam();
    void SetParamScaleLabels();
    void CheckLabelsParam();
    // The standard's key in the device database's "Norm" answer: its name before the first blank.
    static QString normKey(const QString& norm);

private:
    friend class Marvent;
    friend class ParamControls;
    friend class TripCurvePage;
    friend struct MarventTestPeer;
    // Indicators by row (3 stays empty: Ir has a control of its own) and the I2t box.
    std::array<KyrParamControl*, Marvent::ParamRows> m_ctlKyrParam{};
    KyrIrControl* m_ctlKyrIr = nullptr;
    KyrI2tControl* m_ctlKyrI2t = nullptr;
    ParamExportMembers m_export;
    // Device identity the page was last adapted to.
    QString m_strLastParamBaugruppe;
    QString m_strLastParamVersionLS;
    bool m_bLastParamMitIdnModul = false;

    Marvent& m;
};

#pragma once

// The Ixo page of breaker parameters: seven sliders and the I2t box that edit the breaker settings
// the Ixo device keeps, the absolute value under each slider, and the page's legends.

#include "main_control/marvent.h"

#include <QObject>

class IxoIrControl;
class IxoParamControl;
class KyrI2tControl;
class QLabel;

class IxoBreakerParamPage : public QObject {
public:
    explicit IxoBreakerParamPage(Marvent& owner);

    void buildIxoLsParamPage();
    bool isBuilt() const { return m_ctlIxoLSI2T != nullptr; }
    // Stacks the page's legends, each as high as the language's text needs.
    void layoutLegends();
    void ctlIxoLSParam_OnParamChanged(int16_t Index, int16_t SlideIndex);
    void ctlIxoLSI2T_OnParamChanged(int16_t iValue);
    void Change_IxoParamsAbs(int16_t i);
    void UpdatePageIxoLsParam();
    void CheckIxoLabelsParam();
    void Set_ParamStateIxo(int16_t i, const QString& Symbol, const QString& ParamName);
    void SetParamVisStateIxo(int16_t i, int32_t State);
    void Update_IxoParamLabels(int16_t i, const QString& Symbol, const QString& ParamName);
    void SetParamLabelsIxo();
    // Sets the sliders and the record's settings to their first position; the sliders only where
    // the page is made.
    void InitPageIxoLSParam();
    void initSliderPositions();

private:
    friend class Marvent;
    friend class ParamControls;
    friend class IxoDownloadPage;
    friend class IxoTypeSelPage;
    friend struct MarventTestPeer;
    // Sliders by row (3 stays empty: Ir has a control of its own) and the I2t box.
    std::array<IxoParamControl*, Marvent::ParamRows> m_ctlIxoLSParam{};
    IxoIrControl* m_ctlIxoLSIr = nullptr;
    KyrI2tControl* m_ctlIxoLSI2T = nullptr;
    bool m_bInChangeAbs = false;

    Marvent& m;
};

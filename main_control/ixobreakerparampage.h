#pragma once

// The Ixo page of breaker parameters: seven sliders and the I2t box that edit the breaker settings
// the Ixo device keeps, the absolute value under each slider, and the page's legends. The settings
// live in the control's Ixo record (ixorecord.h): the page shows the record's positions as the
// chosen type's rules give them and follows every change of the record; what the user moves on a
// slider or the box is written there. A position the page puts on a slider itself is never
// written back.

#include "interfaces/ixorecords.h"
#include "main_control/pageviews.h"
#include "main_control/pagecontext.h"
#include "main_control/pageservices.h"
#include "main_control/paramtypes.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

class ParamDescriptors;
class IxoRecord;
class IxoIrControl;
class IxoParamControl;
class KyrI2tControl;

class IxoBreakerParamPage : public QObject, public ControlPage, public BreakerView {
    Q_OBJECT
public:
    // The sliders are labelled from the descriptor table and edit the settings of `record`.
    IxoBreakerParamPage(PageContext& ctx, const ParamDescriptors& descriptors, IxoRecord& record);

    // --- As a page of the control ---
    QList<PageRow> frameRows() const override { return {PageRow::IxoBreakerParams}; }
    // The sliders with the set-up the control gave them when it was made and, once it was shown,
    // their start positions.
    void makeModeWidgets(int16_t device, bool controlShown) override
    {
        if (device != pages::DeviceIxo)
            return;
        build();
        initSliders();
        if (controlShown)
            initSliderPositions();
    }
    void firstShown() override { InitPageIxoLSParam(); }
    // The sliders' labels and set-up from the descriptor table's start rows, once they are made.
    void reset() override;
    // The shown rows' slider labels as the descriptor table was adapted to the breaker the
    // breaker data layer reports.
    void breakerIdentified(const DeviceDataType& device, const ParamDescriptors& table) override;
    void afterTextPass() override { layoutLegends(); }
    QString shown(PageRow) override
    {
        UpdatePageIxoLsParam();
        return QStringLiteral("UpdatePageIxoLsParam");
    }

    // Makes the sliders in the places of the breaker parameter page's indicators, the I2t box and
    // the legends, and binds their handlers.
    void build();
    bool isBuilt() const { return m_ctlIxoLSI2T != nullptr; }
    // The sliders' set-up from the descriptor table, once after they are made.
    void initSliders();
    // The labels of descriptor row `row`'s slider: its symbol and, with a chosen type, its
    // reference or unit, else text 113. Nothing while the page is not made.
    void setSliderLabels(ParamRow row);
    // Stacks the page's legends, each as high as the language's text needs.
    void layoutLegends();

    // --- The settings ---
    // Puts the sliders at the record's ruled positions (IxoRecord::ruledPosition) and the I2t box
    // at its I2t switch, then writes the absolute values; nothing while the page is not made,
    // outside Ixo mode or without an Ixo data layer. A slider the user holds keeps its place.
    void showRecord();
    // The position the page shows for setting row `row` (IxoRecord::ruledPosition).
    int shownPosition(ParamRow row) const;
    // The device database the type's rules are read from; error 91 without one.
    IDeviceLookup& typeDb() const;

    // --- The page's routines ---
    void ctlIxoLSParam_OnParamChanged(int16_t Index, int16_t SlideIndex);
    void ctlIxoLSI2T_OnParamChanged(int16_t iValue);
    void Change_IxoParamsAbs(int16_t i);
    void UpdatePageIxoLsParam();
    void CheckIxoLabelsParam();
    void SetIxoSliderScaleLabels();
    void Set_ParamStateIxo(int16_t i, const QString& Symbol, const QString& ParamName);
    void SetParamVisStateIxo(int16_t i, int32_t State);
    void Update_IxoParamLabels(int16_t i, const QString& Symbol, const QString& ParamName);
    void SetParamLabelsIxo();
    // Sets the sliders and the record's settings to their first position; the sliders only where
    // the page is made.
    void InitPageIxoLSParam();
    void initSliderPositions();

private:
    friend struct MarventTestPeer;

    PageContext& m_ctx;
    const ParamDescriptors& m_descriptors;
    IxoRecord& m_record;
    // Sliders by row (3 stays empty: Ir has a control of its own) and the I2t box.
    BySettingRow<IxoParamControl*> m_ctlIxoLSParam{};
    IxoIrControl* m_ctlIxoLSIr = nullptr;
    KyrI2tControl* m_ctlIxoLSI2T = nullptr;
    bool m_bInChangeAbs = false;
    // Set while the page moves its sliders itself: their reports are no user's.
    bool m_bShowing = false;
};

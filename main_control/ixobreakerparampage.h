#pragma once

// The Ixo page of breaker parameters: seven sliders and the I2t box that edit the breaker settings
// the Ixo device keeps, the absolute value under each slider, and the page's legends. The page
// owns those settings (the seven setting bytes by descriptor row and the I2t bit of ParamByte) and
// keeps them in step with its sliders; the download record takes them from here.

#include "interfaces/ixorecords.h"
#include "main_control/pageviews.h"
#include "main_control/pagecontext.h"
#include "main_control/pageservices.h"
#include "main_control/paramtypes.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class ParamDescriptors;
class IxoIrControl;
class IxoParamControl;
class KyrI2tControl;

class IxoBreakerParamPage : public QObject, public ControlPage, public BreakerView {
    Q_OBJECT
public:
    // The sliders are labelled from the descriptor table.
    IxoBreakerParamPage(PageContext& ctx, const ParamDescriptors& descriptors);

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

    // The breaker type chosen for the Ixo device, as the type selection announces it.
    void setIxoType(const IxoTypeChoice& choice) { m_ixoType = choice; }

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
    // The setting byte of a setting row; 0 for I2t.
    uint8_t Get_IxoLsParam(ParamRow row) const;
    // Writes that byte; nothing for I2t.
    void Set_IxoLsParam(ParamRow row, uint8_t value);
    // The record's Ir as a factor of In, from type `type`'s Ir list in `db`: none where the record's
    // Ir is not known (a position past the list's 13, or one the list gives as "undef").
    std::optional<double> knownIr(IDeviceLookup& db, const QString& type) const;
    // A current setting of the record, `multiple` of the reference `reference` names, for a breaker
    // of rated current `ratedCurrent`: its amperes (currentAmperes, with knownIr's Ir of type
    // `type`) and its text, the amperes with `unit` or else the multiple of its reference
    // ("0.8 × Ir"). None for a reference other than In and Ir: it gives no absolute value.
    struct Current {
        std::optional<double> amperes;
        QString text;
    };
    std::optional<Current> current(IDeviceLookup& db, const QString& type, double multiple, const QString& reference,
                                   double ratedCurrent, const QString& unit) const;
    // The record's ParamByte as the page keeps it (bit 0: I2t on).
    uint8_t paramByte() const { return m_paramByte; }
    // The page's part of a record: the seven setting bytes and ParamByte.
    void collect(Ixo_ParameterType& p) const;
    // Takes the setting bytes and ParamByte of r over; the sliders stay where they are.
    void takeSettings(const Ixo_ParameterType& r);
    // Puts the sliders and the I2t box at r's settings: 15 for Ir and 9 for another setting the
    // chosen type lacks, 9 for Idn and Tvdn without the earth-fault module. Each position change
    // comes back through the sliders' handlers into the settings.
    void show(const Ixo_ParameterType& r);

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
    // Sets the sliders and the settings to their first position; the sliders only where the page
    // is made.
    void InitPageIxoLSParam();
    void initSliderPositions();

signals:
    // The trip-curve page's value row of descriptor row `row` (7: its I2t box) is shown with this
    // page's slider, or hidden with it.
    void curveRowShown(ParamRow row, bool visible);
    // The reference of Ii for the chosen type, for the trip-curve page's Ii row.
    void curveIiReference(const QString& depends);

private:
    friend struct MarventTestPeer;

    PageContext& m_ctx;
    const ParamDescriptors& m_descriptors;
    IxoTypeChoice m_ixoType;  // as the type selection announced it
    // Sliders by row (3 stays empty: Ir has a control of its own) and the I2t box.
    BySettingRow<IxoParamControl*> m_ctlIxoLSParam{};
    IxoIrControl* m_ctlIxoLSIr = nullptr;
    KyrI2tControl* m_ctlIxoLSI2T = nullptr;
    BySettingRow<uint8_t> m_setting{};
    uint8_t m_paramByte = 0;
    bool m_bInChangeAbs = false;
};

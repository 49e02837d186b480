#pragma once

// The breaker parameter page: an indicator per setting (the Ir control of its own, the I2t box)
// with its scale for the breaker type; its refresh puts the breaker's settings, as the data
// layer's settings home holds them, on the indicators and, as a signal, hands In and Ir to the
// trend page as the chart's limit lines.

#include "main_control/pageviews.h"
#include "main_control/pagecontext.h"
#include "main_control/pageservices.h"
#include "main_control/paramdescriptors.h"

#include <QObject>
#include <QString>
#include <array>

class KyrI2tControl;
class KyrIrControl;
class KyrParamControl;
class KyrStepControl;

class BreakerParamPage : public QObject, public ControlPage, public BreakerView {
    Q_OBJECT
public:
    // The page labels its indicators from the descriptor table and gives the controls it makes
    // when first shown their texts.
    BreakerParamPage(PageContext& ctx, const ParamDescriptors& descriptors, TextPass& texts);

    // --- As a page of the control ---
    QList<PageRow> frameRows() const override { return {PageRow::Settings}; }
    void firstShown() override { InitPageParam(); }
    void afterTextPass() override { layoutLegends(); }
    void ensureBuilt() override;
    QString shown(PageRow row) override;
    // The indicators from the descriptor table's start rows, once the page is made.
    void reset() override { initIndicators(); }
    // In breaker mode the scales' texts in the new language.
    void languageChanged() override;
    // --- The data layers' events ---
    // The settings shown are of the link now or the last known.
    void breakerLinkChanged(LinkState) override { showValueState(); }
    void breakerCleared(BreakerClearing clearing) override
    {
        if (clearing == BreakerClearing::Everything)
            InitPageParam();
    }
    // The indicators show the settings again, greyed or not as they are the last known or of the
    // link now.
    void breakerSettingsChanged() override { UpdatePageParam(); }
    // The shown rows' indicators labelled as the descriptor table was adapted to the breaker.
    void breakerIdentified(const DeviceDataType& device, const ParamDescriptors& table) override;
    void breakerProjectShown() override { UpdatePageParam(); }

    void buildParamPage();
    // The page's controls are made when it is first shown.
    bool isBuilt() const { return m_ctlKyrI2t != nullptr; }
    // Stacks the page's legends, each as high as the language's text needs.
    void layoutLegends();
    // The no-value look of the page (a new link, a rejected device).
    void InitPageParam();
    // The indicators from the data layer's settings: settings not available show as no value.
    void UpdatePageParam();
    void SetParamScaleLabels();
    void CheckLabelsParam();
    // The indicators' set-up from the descriptor table, once the page is made.
    void initIndicators();
    // The symbol and reference (currents) or unit (times) of descriptor row `row` on its
    // indicator, once the page is made.
    void setIndicatorLabels(ParamRow row);
    // The scales' texts of the reported breaker in the present language (decimal sign, the Tr
    // scale's "off"), once the page is made.
    void updateLanguageScales();
    // The settings of a link that ended are the last known: the indicators are greyed; those of
    // the link now are not.
    void showValueState();

private:
    friend struct MarventTestPeer;

    // The indicator of descriptor row `row`, once the page is made.
    KyrStepControl* indicator(ParamRow row) const;
    // No value on the indicator of descriptor row `row`.
    void showNoSetting(ParamRow row);
    // No setting on any indicator nor the I2t box.
    void showNoSettings();

    PageContext& m_ctx;
    const ParamDescriptors& m_descriptors;
    TextPass& m_texts;
    // Indicators by row (3 stays empty: Ir has a control of its own) and the I2t box.
    BySettingRow<KyrParamControl*> m_ctlKyrParam{};
    KyrIrControl* m_ctlKyrIr = nullptr;
    KyrI2tControl* m_ctlKyrI2t = nullptr;
    // Device identity the page was last adapted to.
    BreakerIdentity m_lastParamIdentity;
};

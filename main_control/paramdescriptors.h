#pragma once

// The parameter descriptor table and what hangs on it: the labels and tooltips of the value rows
// the live-data, diagnosis-record and trip-curve pages own (see ValueRows), the labels of the
// breaker parameter page's indicators (the Ixo page of breaker parameters labels its sliders from
// the same rows); and the device-dependent labels: which value rows, current displays and optional
// lamps the pages show for the breaker the data layer reports. The pages reach the table through
// the page context (paramDesc, paramName).

#include "main_control/controlpage.h"
#include "main_control/pagecontext.h"
#include "main_control/pageservices.h"
#include "main_control/paramtypes.h"

#include <QString>
#include <array>
#include <optional>

class KyrParamValControl;
class BreakerParamPage;
class DiagnosisPage;
class IxoBreakerParamPage;
class LiveDataPage;
class TrendPage;
class QFrame;
class QLabel;
class ValueRows;

class ParamDescriptors final : public ParamDescriptorTable, public ControlPage {
public:
    // The pages whose labels, lamps and scales follow the descriptor table and the breaker.
    struct Pages {
        LiveDataPage& liveData;
        DiagnosisPage& diagnosis;
        BreakerParamPage& breakerParams;
        IxoBreakerParamPage& ixoBreakerParams;
        TrendPage& trend;
    };
    // The table is made before the pages that read it; the pages follow once they are made.
    explicit ParamDescriptors(PageContext& ctx);
    void attachPages(const Pages& pages) { m_pages.emplace(pages); }

    // The value rows of the live-data, diagnosis record and trip-curve pages that the table labels.
    void setValueRows(ValueRows& live, ValueRows& record, ValueRows& curve);
    // The control starts over: the database names of the settings, no device adapted to yet, the
    // table's start rows (Init_ctlDefaultSettings). It runs before the pages' own reset.
    void reset() override;
    const ParamDescType& paramDesc(int row) const override { return m_ParamDesc[row]; }
    // Database name k of the settings: the descriptor rows' names, "I2T" (7).
    QString paramName(int k) const override { return m_strParamName[k]; }
    bool isParamVisible(const QString& name) override { return Is_ParamVisible(name); }

    void Init_ctlDefaultSettings();
    void InitPelmora();
    void Set_CtlToolTipTexts(int16_t i);
    void Set_ParamLabels(int16_t row);
    void CheckLabels();
    void Set_ParamState2(int16_t row, const QString& name);
    bool Is_ParamVisible(const QString& name);
    // The "depends on" text of the descriptor row a value row shows.
    QString dependsOfRow(const KyrParamValControl* row) const;
    // The breaker pages' texts that follow the language and the device: phase states, the Tr scale.
    void UpdateLanguageTexts();
    // In the control's language pass (no frame of its own): in breaker mode UpdateLanguageTexts.
    void languageChanged() override;

private:
    friend struct MarventTestPeer;

    // Database names of the settings: the descriptor rows' names and "I2T" (7).
    std::array<QString, kRowI2t + 1> m_strParamName;
    std::array<ParamDescType, pages::ParamRows> m_ParamDesc{};
    // The pages' value rows: live data, diagnosis record, trip curve.
    std::array<ValueRows*, 3> m_rowSets{};
    // Device identity the pages were last adapted to.
    QString m_strLastBaugruppe;
    QString m_strLastVersionLS;
    bool m_bLastMitIdnModul = false;

    PageContext& m_ctx;
    std::optional<Pages> m_pages;
};

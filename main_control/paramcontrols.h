#pragma once

// The parameter descriptor table and the parameter controls that hang on it: the value rows of
// the live-data, diagnosis-record and trip-curve pages with their I2t boxes, the labels of the
// breaker parameter page's indicators (the Ixo page of breaker parameters labels its sliders from
// the same rows); and the device-dependent labels: which parameter rows, current displays and optional lamps the
// pages show for the breaker the data layer reports, and the labels and scales they carry.

#include "main_control/controltexts.h"
#include "main_control/marvent.h"

class KyrParamValControl;
class QFrame;
class QLabel;

class ParamControls {
public:
    explicit ParamControls(Marvent& owner);

    void buildParamControls();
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

private:
    friend class Marvent;
    friend class DiagnosisPage;
    friend class LiveDataPage;
    friend class TripCurvePage;
    friend struct MarventTestPeer;

    // Database names of the settings: the descriptor rows' names and "I2T" (7).
    std::array<QString, 8> m_strParamName;
    std::array<ParamDescType, Marvent::ParamRows> m_ParamDesc{};
    // Value rows by index (0..6 live data, 8..14 diagnosis record, 16..22 trip curve; 7, 15 and
    // 23 stay empty).
    std::array<KyrParamValControl*, 24> m_ctlParam{};
    std::array<QFrame*, 3> m_frParamI2t{};  // frParam 7 (live data), 15 (diagnosis record), 23 (trip curve)
    std::array<QLabel*, 2> m_lblParameterI2t{};
    // Device identity the pages were last adapted to.
    QString m_strLastBaugruppe;
    QString m_strLastVersionLS;
    bool m_bLastMitIdnModul = false;

    Marvent& m;
};

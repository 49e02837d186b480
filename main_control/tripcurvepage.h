#pragma once

// The trip-curve page: one set of protection settings drawn in the trip-curve control with its
// legend, the settings listed in the panel below the chart, the values for the workbook export
// and the print command. In breaker mode the settings are those the trip unit reports; in Ixo mode
// those of the Ixo device's record for the chosen breaker type. The panel's value rows (a row per
// descriptor row and the I2t box) are the page's own ValueRows, placed on the page when it is built.
//
// The page owns the values the workbook export writes: the breaker's description (one routine for
// both modes) and its settings, which it hands to its export panel whenever they change. In
// breaker mode the value rows, the curve with its legend and the export's settings read the
// breaker data layer's settings home; a setting not available draws no curve, shows "n/a" in the
// legend and leaves its workbook cell empty.

#include "export/exportvalues.h"
#include "main_control/pageviews.h"
#include "main_control/pagecontext.h"
#include "main_control/pageservices.h"
#include "main_control/valuerows.h"

#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class ParamDescriptors;
class ExportPanel;
class IxoRecord;
class QGroupBox;
class QPrinter;
class QPushButton;
class VKennlinien;

class TripCurvePage : public QObject, public ControlPage, public BreakerView, public IxoView {
    Q_OBJECT
public:
    // In Ixo mode the page draws the breaker settings of the control's Ixo record.
    TripCurvePage(PageContext& ctx, const ParamDescriptors& descriptors, TextPass& texts, const IxoRecord& ixoRecord);
    ~TripCurvePage() override;

    // --- As a page of the control ---
    QList<PageRow> frameRows() const override { return {PageRow::TripCurve}; }
    // Only the value rows: the rest of the page is made when it is first shown.
    void makeWidgets() override { buildValueRows(); }
    // The value rows from the descriptor table's start rows.
    void reset() override;
    // The export's set-up and the curve in the new language (in breaker mode the Tr row first).
    void languageChanged() override;
    void ensureBuilt() override;
    // In breaker mode the breaker's settings are shown first, then the curve.
    QString shown(PageRow row) override;
    // Breaker mode: the value rows and the export's settings from the breaker data layer's
    // settings, and the curve again (grey for the last known settings of a link that ended).
    void showSettings();
    // --- The data layers' events: the curve follows the settings of either device ---
    void breakerSettingsChanged() override { showSettings(); }
    // The heading names the loaded project's plant.
    void breakerProjectShown() override { UpdatePageKennlinie(); }
    void breakerIdentified(const DeviceDataType& device, const ParamDescriptors& table) override;
    void ixoRecordReceived(bool) override { UpdatePageKennlinie(); }
    void ixoProjectLoaded(int&) override { UpdatePageKennlinie(); }

    // The breaker type chosen for the Ixo device, as the type selection announces it.
    // The value row of descriptor row `row` (ParamRow::I2t: the I2t frame) shown with its Ixo slider, or
    // hidden with it.
    void showIxoSliderRow(ParamRow row, bool visible);
    // The reference of Ii for the type chosen for the Ixo device, on the Ii row.
    void setIxoIiReference(const QString& depends);

    // The page's value rows, made with the control (see ValueRows); the page places them.
    void buildValueRows();
    ValueRows& valueRows() { return *m_values; }
    void buildCurvePage();
    // The page's controls are made when the page is first shown: the chart, the panel, the print
    // button and the export panel, with their texts and the page's first refresh. Until then the
    // refreshes keep only the values the export reads.
    bool isBuilt() const { return m_Kennlinien1 != nullptr; }
    void UpdatePageKennlinie();
    void InitPageKennlinie();
    // Hands one parameter set with its legend to the trip-curve control and redraws.
    void UpdateKennlinie(bool enable, int16_t typ, const QString& typeKey, double inenn, double ir, int32_t tr,
                         double isd, int32_t tsd, double ii, bool i2t, double icu, int32_t hz, const QString& heading,
                         bool i2tAvailable);
    void updateKennlinieEmpty(const QString& heading);
    void updatePageKennlinieBreaker();
    void updatePageKennlinieIxo(int& line);
    void Set_KennlinieParamState();
    double IxoParamVal(const QString& typeKey, ParamRow index);
    QString kennlinieHeading(const QString& plantId) const;
    void btnPrintKennl_Click();

    // --- The export ---
    // The export control's set-up (configuration, workbook folder and name, texts); runs whether
    // the page was made or not.
    void InitExcelExport();
    // The values the export writes, as the page holds them.
    const BreakerExportValues& exportValues() const { return m_export; }
    // Describes the breaker of a device mode (pages::DeviceBreaker: the breaker data layer's
    // device; pages::DeviceIxo: the Ixo data layer's) for the export: frame size, poles, rated
    // current, designation, field of application and standard. Error 91 without the data layer
    // or its device database.
    void describeForExport(int16_t device);
    // The standard's key in the device database's "Norm" answer: its name before the first blank.
    static QString normKey(const QString& norm);

private:
    friend struct MarventTestPeer;

    void setExportValues(const BreakerExportValues& values);
    // The export's settings from the breaker data layer's settings (none for one not available).
    void exportBreakerSettings();

    PageContext& m_ctx;
    const ParamDescriptors& m_descriptors;
    TextPass& m_texts;
    const IxoRecord& m_ixoRecord;
    BreakerExportValues m_export;
    std::unique_ptr<ValueRows> m_values;
    VKennlinien* m_Kennlinien1 = nullptr;
    QGroupBox* m_frParameter = nullptr;
    QPushButton* m_btnPrintKennl = nullptr;
    std::unique_ptr<ExportPanel> m_exportPanel;
    int m_iExportInits = 0;  // how often the export values were handed over complete (init)
    QString m_strKennlTyp;
    double m_dKennlMaxIi = 0;
    // Legend flags of the type in m_strKennlTyp: Ir, Isd, Tr, Tsd have a fixed value.
    std::array<bool, 4> m_bKennlLegend{};
    // Everything the trip curve is drawn from; the curve is worked out and drawn again only when
    // one of them differs from the last drawing that succeeded.
    struct KennlinieInputs {
        bool enable = false;
        int16_t typ = 0;
        QString typeKey;
        double inenn = 0;
        double ir = 0;
        int32_t tr = 0;
        double isd = 0;
        int32_t tsd = 0;
        double ii = 0;
        bool i2t = false;
        double icu = 0;
        int32_t hz = 0;
        QString heading;
        bool i2tAvailable = false;
        QString name;
        bool lastKnown = false;
        unsigned notAvailable = 0;
        double maxIi = 0;
        int16_t language = 0;
        bool operator==(const KennlinieInputs&) const = default;
    };
    std::optional<KennlinieInputs> m_kennlDrawn;
    // Breaker mode: the settings are the last known of a link that ended; the settings the type
    // offers that are not available (bits 1 << settingIndex, and kI2tNotAvailable for I2t).
    static constexpr unsigned kI2tNotAvailable = 1u << kSettingCount;
    bool m_bSettingsLastKnown = false;
    unsigned m_naSettings = 0;
};

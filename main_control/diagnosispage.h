#pragma once

// The diagnosis pages of the breaker: reading the trip unit's store of ten records page by page,
// the overview of the records, the check marks of the record items in the tree and the page of
// one record.

#include "main_control/pageviews.h"
#include "main_control/lamppanel.h"
#include "main_control/pagecontext.h"
#include "main_control/pageservices.h"
#include "main_control/valuerows.h"

#include <QIcon>
#include <QObject>
#include <array>
#include <memory>

class ParamDescriptors;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class DiagnosisPage : public QObject, public ControlPage, public BreakerView, public BreakerRecordsView {
    Q_OBJECT
public:
    // The page marks the tree's record items and labels its value rows from the descriptor table.
    DiagnosisPage(PageContext& ctx, TreeMarks& marks, const ParamDescriptors& descriptors);

    // --- As a page of the control ---
    QList<PageRow> frameRows() const override { return {PageRow::DiagnosisOverview, PageRow::FirstRecord}; }
    // The value rows first, then the pages around them.
    void makeWidgets() override
    {
        buildValueRows();
        buildDiagnosisPages();
    }
    // The overview counts as cleared; the lamp bars of the record page as at start; the value rows
    // from the descriptor table's start rows.
    void reset() override;
    void firstShown() override { HeadLineText(); }
    // In breaker mode the overview's column headers.
    void languageChanged() override;
    QString shown(PageRow row) override;
    // --- The data layers' events ---
    void breakerLinkChanged(LinkState state) override { onLinkState(state); }
    // The record page, the overview and the record items' marks without values.
    void breakerCleared(BreakerClearing clearing) override
    {
        if (clearing != BreakerClearing::Everything)
            return;
        InitPageDiag();
        InitMainDiag();
        InitDiagHook();
    }
    bool breakerCycleTaken() override { return onDataChanged(); }
    // The loaded project's records.
    void breakerProjectLoaded() override { onLoadData(); }
    // The value rows, the N phase row and the optional lamps of the record page.
    void breakerIdentified(const DeviceDataType& device, const ParamDescriptors& table) override;
    // The overview of another breaker's records is cleared.
    void otherBreakerShown() override { InitMainDiag(); }
    // The loaded records' items are marked.
    void breakerRecordsShown() override { SetDiagHook(); }
    // A running read ends with the records read so far; a read whose records are all read but
    // whose return to data mode the unit does not make ends on screen.
    void breakerChangeNotMade() override;
    void breakerValues(PageRow row, Betriebsart mode) override { showValues(row, mode); }

    // The record page's value rows; made before the pages around them.
    void buildValueRows();
    // The overview and the record page.
    void buildDiagnosisPages();
    void buildDiagnosisOverview();
    void HeadLineText();
    // Overview.
    bool HasDiagnoseData();
    void InitMainDiag();
    void UpdateMainDiag();
    void AddColumn(int record, int16_t picture, const QString& status, const QString& time, const QString& date,
                   const QString& l1, const QString& l2, const QString& l3, const QString& n);
    void SftTree1_ItemDblClick(int row, int column);
    void SftTree1_KeyDown(int key);
    void SftTree1_MouseMove(int x, int y);
    void openRecordOfRow(int row);
    // Check marks of the record items.
    void SetDiagHook();
    void InitDiagHook();
    // Reading the store.
    void setWaitCursor(bool on);
    void cmdFetchDiag_Click();
    void InitDiagnose();
    void FetchDiag();
    // Ends a running read (the link was lost, or the unit does not change to the mode or page
    // asked for) and tells the user with the warning `text`.
    static constexpr int kFetchStoppedLinkLost = 244;
    static constexpr int kFetchStoppedModeNotChanged = 245;
    void fetchAbort(int text);
    // --- The breaker data layer's events ---
    // The link changed to state: the read button follows it; a link loss ends a running read, and
    // the end of a finished read is shown.
    void onLinkState(LinkState state);
    // New data: a running read takes its next step and the event ends there (true); otherwise a
    // finished read is wound up and the event goes on to the other pages (false).
    bool onDataChanged();
    // The values of the data layer are shown for the page of `row` in the layer's mode `mode`: the
    // check marks while no record is there, the overview and record page after a read. No handler
    // of its own: a failure reaches the caller's box.
    void showValues(PageRow row, Betriebsart mode);
    // A project was loaded: the record page empties, the overview lists the loaded records.
    void onLoadData();
    // Record page.
    void Set_PicDiag(bool bState, int16_t iLED, int16_t iBar);
    // Lamp count and tooltip numbers of the record page's lamp bars (no handler of its own).
    void Init_LEDBarDiag();
    // The texts of the breaker's current reference, as the live-data page announces them.
    void setCurrentReference(const CurrentReference& reference);
    // The record page's value rows.
    ValueRows& valueRows() { return *m_values; }
    // The read-only I2t box of the record page puts back the record's setting.
    void lblI2TVal_Click();
    void Update_txtZeit(const QString& date, const QString& time);
    void InitPageDiag();
    void UpdatePageDiag();

private:
    void buildRecordPage();

    friend struct MarventTestPeer;
    std::unique_ptr<ValueRows> m_values;
    std::unique_ptr<LampPanel> m_lamps;
    QTreeWidget* m_SftTree1 = nullptr;
    QProgressBar* m_ProgressBar1 = nullptr;
    QPushButton* m_cmdFetchDiag = nullptr;
    std::array<QIcon, 5> m_diagStatusBmp;
    QIcon m_imgCheck;
    bool m_bFetchRunning = false;
    bool m_bFetchDone = false;
    Betriebsart m_iFetchMode = Datamode;
    bool m_bMainDiagCleared = true;
    int16_t mSelectedPage = 0;
    int16_t mOffset = 0;
    PageRow m_rowBeforeFetch = PageRow::BreakerTitle;
    CurrentReference m_reference;
    int16_t m_iAskedPageChanges = 0;  // data changes in a row that reported the page asked for
    bool m_bWaitCursor = false;

    PageContext& m_ctx;
    TreeMarks& m_marks;
    const ParamDescriptors& m_descriptors;
};

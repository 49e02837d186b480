#pragma once

// The diagnosis pages of the breaker: reading the trip unit's store of ten records page by page,
// the overview of the records, the check marks of the record items in the tree and the page of
// one record.

#include "main_control/lamppanel.h"
#include "main_control/pagecontext.h"
#include "main_control/valuerows.h"

#include <QIcon>
#include <QObject>
#include <array>
#include <memory>

class LiveDataPage;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class DiagnosisPage : public QObject {
public:
    // The phase texts and load-warning texts of a record follow the live-data page's current reference.
    DiagnosisPage(PageContext& ctx, LiveDataPage& live);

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
    // Ends a running read after a link loss and tells the user.
    void fetchAbort();
    // --- The breaker data layer's events, as the binding delivers them ---
    // The link changed to state: the read button follows it; a link loss ends a running read, and
    // the end of a finished read is shown.
    void onLinkState(LinkState state);
    // New data: a running read takes its next step and the event ends there (true); otherwise a
    // finished read is wound up and the event goes on to the other pages (false).
    bool onDataChanged();
    // The values of the data layer are shown for tree item `item` in the layer's mode `mode`: the
    // check marks while no record is there, the overview and record page after a read. No handler
    // of its own: a failure reaches the caller's box.
    void showValues(int16_t item, Betriebsart mode);
    // A project was loaded: the record page empties, the overview lists the loaded records.
    void onLoadData();
    // The control starts over: the overview counts as cleared.
    void reset();
    // Record page.
    void Set_PicDiag(bool bState, int16_t iLED, int16_t iBar);
    // Lamp count and tooltip numbers of the record page's lamp bars (no handler of its own).
    void Init_LEDBarDiag();
    // The warning lamps in the present current reference (see LiveDataPage::Change_DependsIr).
    void setWarningTexts(int16_t loadWarnText, int16_t lampTips);
    // Adapts the record page to the breaker: the N phase row, the optional lamps (motor
    // protection, asymmetry).
    void setNeutralShown(bool shown);
    void showOptionalLamps(bool motorProtection, bool asymmetry);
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
    int16_t m_iItemBeforeFetch = 0;
    int16_t m_iAskedPageChanges = 0;  // data changes in a row that reported the page asked for
    bool m_bWaitCursor = false;

    PageContext& m_ctx;
    LiveDataPage& m_live;
};

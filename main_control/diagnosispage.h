#pragma once

// The diagnosis pages of the breaker: reading the trip unit's store of ten records page by page,
// the overview of the records, the check marks of the record items in the tree and the page of
// one record.

#include "main_control/marvent.h"

#include <QObject>

class QProgressBar;
class QPushButton;
class QTreeWidget;

class DiagnosisPage : public QObject {
public:
    explicit DiagnosisPage(Marvent& owner);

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
    // Record page.
    void Set_PicDiag(bool bState, int16_t iLED, int16_t iBar);
    void InitPageDiag();
    void UpdatePageDiag();

private:
    friend class Marvent;
    friend class DataLayerBinding;
    friend struct MarventTestPeer;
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

    Marvent& m;
};

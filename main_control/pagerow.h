#pragma once

// The rows of the page table and the items of the navigation tree. They meet in the tree (each
// item shows one row, and which row depends on the device mode), so each has a type of its own:
// the pages and the binding speak of rows, only the tree and the control count items.
//
// The page table itself (kPageRows) gives each row its caption text, the page frame its page shows
// in and the help context id that frame starts with. A page names its frames by their rows
// (ControlPage::frameRows, PageContext::frame): a frame's index is written only in its row.

#include <cstdint>

// A row of the page table: one page under one title.
enum class PageRow : int16_t {
    BreakerTitle = 0,
    Identification = 1,
    Comment = 2,
    LiveData = 3,
    Settings = 4,
    TripCurve = 5,
    Currents = 6,
    Trends = 7,
    DiagnosisOverview = 8,
    FirstRecord = 9,  // the ten diagnosis records, one row each
    LastRecord = 18,
    IxoMotor = 19,
    IxoTitle = 20,
    IxoSettings = 21,
    IxoFirmware = 22,
    IxoTypeSelection = 23,
    IxoBreakerParams = 24,
};

// An item of the navigation tree, counted from the tree's root (Root) in the order it shows them.
enum class TreeItem : int16_t { Root = 0 };

namespace pages {

// A row of the page table: its caption text number, the index of its frame and the help context
// id the frame starts with. The title and firmware frames change their help ids with demo mode,
// the comment and curve frames theirs with the device mode.
struct PageRowDef {
    PageRow row;
    int text;
    int16_t frame;
    int helpId;
};
// In the order of the rows. The diagnosis records share one row here (caption, followed by their
// number, and frame).
constexpr PageRowDef kPageRows[] = {
    {PageRow::BreakerTitle, 120, 0, 1001},
    {PageRow::Identification, 121, 1, 1002},
    {PageRow::Comment, 123, 3, 1004},
    {PageRow::LiveData, 125, 5, 1006},
    {PageRow::Settings, 124, 4, 1005},
    {PageRow::TripCurve, 597, 15, 0},
    {PageRow::Currents, 126, 6, 1007},
    {PageRow::Trends, 598, 16, 1032},
    {PageRow::DiagnosisOverview, 127, 7, 1008},
    {PageRow::FirstRecord, 127, 8, 1008},  // up to PageRow::LastRecord
    {PageRow::IxoMotor, 128, 9, 1026},
    {PageRow::IxoTitle, 130, 10, 1021},
    {PageRow::IxoSettings, 131, 11, 1022},
    {PageRow::IxoFirmware, 132, 12, 1025},
    {PageRow::IxoTypeSelection, 129, 13, 1027},
    {PageRow::IxoBreakerParams, 133, 14, 1024},
};
// The rows of the page table: every row the table fills (a diagnosis record's entry fills the
// records' rows), and one more after them that stays empty.
constexpr int EmptyRows = 1;
constexpr int PageRows = [] {
    int filled = 0;
    for (const PageRowDef& def : kPageRows) {
        const PageRow last = def.row == PageRow::FirstRecord ? PageRow::LastRecord : def.row;
        filled = int(last) + 1 > filled ? int(last) + 1 : filled;
    }
    return filled + EmptyRows;
}();
// The frame made with the others that no row shows, and its help context id.
constexpr int16_t SpareFrame = 2;
constexpr int SpareFrameHelpId = 1003;
constexpr int RecordCount = int(PageRow::LastRecord) - int(PageRow::FirstRecord) + 1;
// The sub-index a row gives its page: the diagnosis record 0..9, NoRecord for any other row.
constexpr int16_t NoRecord = 255;

constexpr bool isRecordRow(PageRow row)
{
    return row >= PageRow::FirstRecord && row <= PageRow::LastRecord;
}
constexpr int16_t recordOfRow(PageRow row)
{
    return isRecordRow(row) ? int16_t(int(row) - int(PageRow::FirstRecord)) : NoRecord;
}
constexpr PageRow rowOfRecord(int record)
{
    return PageRow(int(PageRow::FirstRecord) + record);
}
// The table's row of `row` (a diagnosis record's is the first record's); nullptr for none.
constexpr const PageRowDef* rowDef(PageRow row)
{
    if (isRecordRow(row))
        row = PageRow::FirstRecord;
    for (const PageRowDef& def : kPageRows)
        if (def.row == row)
            return &def;
    return nullptr;
}
// The index of the frame `row`'s page shows in (0 for a row the table does not fill).
constexpr int16_t frameOf(PageRow row)
{
    const PageRowDef* def = rowDef(row);
    return def ? def->frame : int16_t(0);
}
// The table leaves no row before its last one unfilled.
static_assert([] {
    for (int row = 0; row < PageRows - EmptyRows; ++row)
        if (!rowDef(PageRow(row)))
            return false;
    return true;
}());
// The page frames: every frame a row names, and the spare one.
constexpr int FrameCount = [] {
    int count = SpareFrame + 1;
    for (const PageRowDef& def : kPageRows)
        count = def.frame + 1 > count ? def.frame + 1 : count;
    return count;
}();
// The pages that show the breaker's live values (their lamps and currents follow every data cycle).
constexpr bool isLiveValueRow(PageRow row)
{
    return row == PageRow::Identification || row == PageRow::Comment || row == PageRow::LiveData ||
           row == PageRow::Settings || row == PageRow::Currents;
}
// The pages of the Ixo record: an Ixo record received or loaded is shown on one of them.
constexpr bool isIxoRecordRow(PageRow row)
{
    return row == PageRow::IxoSettings || row == PageRow::IxoBreakerParams || row == PageRow::TripCurve ||
           row == PageRow::IxoMotor;
}

} // namespace pages

#pragma once

// The rows of the page table and the items of the navigation tree. They meet in the tree (each
// item shows one row, and which row depends on the device mode), so each has a type of its own:
// the pages and the binding speak of rows, only the tree and the control count items.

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

// Rows of the page table (0..24 filled, 25 stays empty).
constexpr int PageRows = 26;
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

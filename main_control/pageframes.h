#pragma once

// The control's page frames by index, and the place of the frames and of the control itself, in
// twips. A page draws on the frames it names (ControlPage::frames); a page-table row names the
// frame its page shows in and the help context id the frame starts with (pagetree.cpp).


enum PageFrame : int {
    kFrameBreakerTitle = 0,
    kFrameIdentification = 1,
    kFrameSpare = 2,  // made with the others, no page draws on it
    kFrameComment = 3,
    kFrameParamPage = 4,
    kFrameActData = 5,
    kFrameCurrents = 6,
    kFrameOverview = 7,
    kFrameDiagRecord = 8,
    kFrameIxoMotor = 9,
    kFrameIxoTitle = 10,
    kFrameIxoSettings = 11,
    kFrameIxoFirmware = 12,
    kFrameIxoTypeSel = 13,
    kFrameIxoLsParam = 14,
    kFrameCurve = 15,
    kFrameTrends = 16,
    kFrameCount
};

// The help context id of the frame no row shows.
constexpr int kFrameSpareHelpId = 1003;

constexpr int kControlWidth = 10320;
constexpr int kControlHeight = 8130;
constexpr int kFrameLeft = 2520;
constexpr int kFrameTop = 90;
constexpr int kFrameWidth = 7335;
constexpr int kFrameHeight = 7860;

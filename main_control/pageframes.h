#pragma once

// The control's page frames by index, the help context id each starts with, and the place of
// the frames and of the control itself, in twips. A page draws on the frames it names
// (ControlPage::frames); a page-table row names the frame its page shows in.

#include <array>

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

// Help context ids the frames start with, by frame. The title and firmware pages change theirs
// with demo mode, the comment and curve frames theirs with the device mode.
constexpr std::array<int, kFrameCount> kFrameHelpIds{1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1008,
                                                     1026, 1021, 1022, 1025, 1027, 1024, 0,    1032};

constexpr int kControlWidth = 10320;
constexpr int kControlHeight = 8130;
constexpr int kFrameLeft = 2520;
constexpr int kFrameTop = 90;
constexpr int kFrameWidth = 7335;
constexpr int kFrameHeight = 7860;

#pragma once

// The control's page frames by index (Marvent::FrameCount of them) and the place of the frames
// and of the control itself, in twips.

constexpr int kFrameBreakerTitle = 0;
constexpr int kFrameIdentification = 1;
constexpr int kFrameComment = 3;
constexpr int kFrameParamPage = 4;
constexpr int kFrameActData = 5;
constexpr int kFrameCurrents = 6;
constexpr int kFrameOverview = 7;
constexpr int kFrameDiagRecord = 8;
constexpr int kFrameIxoMotor = 9;
constexpr int kFrameIxoTitle = 10;
constexpr int kFrameIxoSettings = 11;
constexpr int kFrameIxoFirmware = 12;
constexpr int kFrameIxoTypeSel = 13;
constexpr int kFrameIxoLsParam = 14;
constexpr int kFrameCurve = 15;
constexpr int kFrameTrends = 16;

constexpr int kControlWidth = 10320;
constexpr int kControlHeight = 8130;
constexpr int kFrameLeft = 2520;
constexpr int kFrameTop = 90;
constexpr int kFrameWidth = 7335;
constexpr int kFrameHeight = 7860;

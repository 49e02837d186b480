#pragma once

// The place of the page frames and of the control itself, in twips. Which frame shows which page
// the page table says (pagerow.h).

constexpr int kControlWidth = 10320;
constexpr int kControlHeight = 8130;
constexpr int kFrameLeft = 2520;
constexpr int kFrameTop = 90;
constexpr int kFrameWidth = 7335;
constexpr int kFrameHeight = 7860;

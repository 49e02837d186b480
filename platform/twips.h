#pragma once

// Window and control geometry is given in twips: 15 twips make one pixel at 96 dpi.

namespace twips {
constexpr int kPerPixel = 15;
// Nearest pixel (halves away from zero).
constexpr int toPixels(int tw) { return tw >= 0 ? (tw + kPerPixel / 2) / kPerPixel : -((-tw + kPerPixel / 2) / kPerPixel); }
constexpr int fromPixels(int px) { return px * kPerPixel; }
constexpr double toPixelsF(double tw) { return tw / kPerPixel; }
} // namespace twips

#pragma once

// A rectangle given in twips (left, top, width, height), each measure converted to pixels on its
// own, as the simulation panels place their controls.

#include "platform/twips.h"

#include <QRect>

namespace twips {

inline QRect rect(int x, int y, int w, int h)
{
    return QRect(toPixels(x), toPixels(y), toPixels(w), toPixels(h));
}

} // namespace twips

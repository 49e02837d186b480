#pragma once

// A rectangle given in twips (left, top, width, height), each measure converted to pixels on its
// own: the pages place their controls with it.

#include "platform/twips.h"

#include <QRect>

inline QRect twipsRect(int x, int y, int w, int h)
{
    return QRect(twips::toPixels(x), twips::toPixels(y), twips::toPixels(w), twips::toPixels(h));
}

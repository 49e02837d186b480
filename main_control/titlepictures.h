#pragma once

// The pictures of the two title pages, drawn at run time: a moulded-case breaker with its trip unit,
// and the interface device on its rail. Both scale to the size asked for.

#include <QPixmap>
#include <QSize>

namespace titlepictures {

QPixmap breakerPicture(const QSize& size);
QPixmap ixoPicture(const QSize& size);

} // namespace titlepictures

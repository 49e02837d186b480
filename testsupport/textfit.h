#pragma once

// Whether the texts of widgets fit the room their widgets give them, measured with each widget's
// own font: the width its text needs against the width inside the widget's frame and margins
// (its contents rectangle, or the style's text area of a box or button). A text that fits but
// touches the left or right edge of its window (within 2 px) counts as cut as well.

#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

// The texts under root (root included) that do not fit, one line each: the widget's name, its
// text, the pixels the text needs and the pixels it has. Only widgets shown with root count;
// lists, trees and text editors scroll their contents and are not looked into.
QStringList cutTexts(const QWidget* root);

// The one widget's text that does not fit, or an empty text.
QString cutText(const QWidget* widget);

} // namespace testsupport

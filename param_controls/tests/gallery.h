#pragma once

// A window with the eight controls in typical states, for looking at them.

#include <memory>

class QWidget;

namespace pelmora_test {
std::unique_ptr<QWidget> buildGallery();
} // namespace pelmora_test

#pragma once

// Qt's raster engine may return with the upper halves of the x86 AVX registers still in use.
// Until they are cleared, plain scalar floating-point code (which this program is built to) runs
// at half speed or worse on many processors, as each instruction waits on those halves. The
// trip curves clear them before their long runs of arithmetic after painter calls.

namespace kennlinien {

// Clears the upper halves of the AVX registers where the processor has them; otherwise nothing.
void clearUpperVectorState();

} // namespace kennlinien

#pragma once
// The vector sets of row loops, one file each; null where the build has no such instructions.
#include "engine/platform/CanvasKernels.h"

namespace pm::canvas {

const RowKernels* Sse2RowKernels();
// Compiled for AVX2 whatever the build's target: the caller checks that the processor runs it.
const RowKernels* Avx2RowKernels();

}  // namespace pm::canvas

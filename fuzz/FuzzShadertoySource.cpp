// Shadertoy detection over any text: linear time, no recursion.
#include "FuzzTarget.h"
#include "graphics/ShadertoySource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    isShadertoySource(reinterpret_cast<const char*>(data), size);
    return 0;
}

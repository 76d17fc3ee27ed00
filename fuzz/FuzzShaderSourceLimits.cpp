// The shader limits' measure over any text: its own preprocessor, constant sizes and nesting,
// with the default limits and with small ones (so that every refusal is reached), in time and
// memory bounded by the limits.
#include "FuzzTarget.h"
#include "Settings.h"
#include "graphics/ShaderSourceLimits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    LimitsSettings limits;
    measureShaderSource(text, size, limits);
    limits.maxShaderTokens = 200;
    limits.maxShaderExpressionDepth = 12;
    limits.maxShaderArrayElements = 64;
    limits.maxShaderArrayValues = 8;
    measureShaderSource(text, size, limits);
    return 0;
}

#pragma once
// A long Shadertoy-style shader as authors write them, made by code: a raymarched scene of
// many generated distance functions with loops, a palette of 64 colours and a table of 256
// weights in constant arrays, and macros used the usual ways (constants, a rotation, a smooth
// minimum, #ifdef quality switches). Over 1,000 lines; it compiles and draws a lit scene on a
// dark-blue sky.

#include <string>

namespace test {

std::string longShadertoyScene();

}  // namespace test

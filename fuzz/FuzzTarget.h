#pragma once
// One fuzz target: a function that takes any bytes and must neither crash, hang nor trip a
// sanitizer. Built two ways (fuzz/CMakeLists.txt): with clang's libFuzzer for long runs by hand
// (scripts/fuzz.sh), and with ReplayMain.cpp for the test suite, which replays the seed corpus
// and a fixed number of mutations of it.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

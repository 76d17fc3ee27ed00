#pragma once
// Track file contents packed by hand, independently of the engine's own writer: i32 key count,
// then per key i32 row, f32 value, u8 interpolation, little-endian.

#include "sync/rocket/SyncTrack.h"

#include <initializer_list>
#include <string>

namespace test {

std::string trackBytes(std::initializer_list<SyncKey> keys);

}  // namespace test

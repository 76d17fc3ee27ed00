#pragma once
// Numbers in an imported model that would poison drawing: not-a-number and infinite values,
// and values so large (1e38) that the first product with them overflows a float. Vertex
// positions, normals, texture coordinates and colours, node transforms, animation keys and
// material values are made finite and kept within +-LARGEST: a bad number becomes 0 (1 for a
// scale; a bad turn no turn; a node transform with one becomes the identity), a large one is
// clamped, a turn too large to interpolate is normalised. Cameras and lights are only logged
// and stay as they are. What it changed is counted, so the model is named in one warning
// rather than one per number.

#include <cstdint>

struct aiScene;

namespace SceneSanitizer {

constexpr float LARGEST = 1e9f;

struct Changes {
    // Not a number or infinite.
    uint64_t replaced = 0;
    // Beyond +-LARGEST.
    uint64_t clamped = 0;
};

Changes sanitize(aiScene& scene);

}  // namespace SceneSanitizer

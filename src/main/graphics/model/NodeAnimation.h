#pragma once
// Key-frame sampling of one animated node (an Assimp animation channel) at a time in ticks,
// kept apart from drawing so it can be checked without a scene or a GPU.
//
// Before the channel's first key its pre-state decides, after the last key its post-state:
// default leaves the node's own transform (the channel is skipped), constant and linear hold
// the first or last key, repeat loops over 0 ... last key. Between keys positions and
// scalings are interpolated linearly and rotations spherically. Degenerate files never give
// NaN: keys sharing one time take the earlier key, a zero-length channel holds its key, and an
// animation without ticks per second runs at DEFAULT_TICKS_PER_SECOND.

#include <assimp/anim.h>

struct NodePose {
    aiVector3D position;
    aiQuaternion rotation;
    aiVector3D scaling{1.0f, 1.0f, 1.0f};
};

namespace NodeAnimation {

// What files that leave ticks per second unset (0) mean by a tick, by Assimp's convention.
constexpr double DEFAULT_TICKS_PER_SECOND = 25.0;

// The animation time in ticks for a demo time in seconds; finite for any finite input.
double ticks(double seconds, double ticksPerSecond);

// Overwrites the parts of `pose` the channel has keys for; false when the channel does not
// apply at this time (its state keeps the node's own transform, or it has no keys).
bool sample(const aiNodeAnim& channel, double ticks, NodePose& pose);

}  // namespace NodeAnimation

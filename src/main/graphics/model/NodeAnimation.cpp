/*
 * Converts seconds into an animation's ticks and samples one node channel at such a time. sample()
 * finds the channel's time range, lets the pre or post state move a time outside it, then
 * interpolates positions, rotations and scalings separately, as each has its own keys. Parts of
 * the pose without keys are left untouched, so the caller must fill in `pose` beforehand.
 */
#include "graphics/model/NodeAnimation.h"

#include <cmath>

namespace {

// The key pair around `time` and the share of the way from the first to the second; times
// outside the keys take the nearest key.
template <typename Key>
void findKeys(const Key* keys, unsigned count, double time, unsigned& from, unsigned& to, double& factor) {
    // These values already answer for a time at or before the first key. `count` must be at least
    // 1, since keys[0] is read without a check.
    from = 0;
    to = 0;
    factor = 0.0;
    if (time <= keys[0].mTime) {
        return;
    }
    for (unsigned k = 0; k < count; k++) {
        // The last key is paired with itself, which keeps the index inside the array.
        unsigned next = k + 1 < count ? k + 1 : k;
        if (keys[k].mTime <= time && keys[next].mTime >= time) {
            from = k;
            to = next;
            double span = keys[next].mTime - keys[k].mTime;
            // Two keys at one time would divide zero by zero.
            factor = span > 0.0 ? (time - keys[k].mTime) / span : 0.0;
            return;
        }
    }
    // Reached when `time` lies past the last key, as it can when this kind of key ends before the
    // range taken from another kind.
    from = count - 1;
    to = count - 1;
}

aiVector3D interpolate(const aiVectorKey* keys, unsigned count, double time) {
    unsigned from = 0;
    unsigned to = 0;
    double factor = 0.0;
    findKeys(keys, count, time, from, to, factor);
    if (from == to) {
        return keys[from].mValue;
    }
    const aiVector3D& a = keys[from].mValue;
    const aiVector3D& b = keys[to].mValue;
    return a + (b - a) * static_cast<float>(factor);
}

aiQuaternion interpolate(const aiQuatKey* keys, unsigned count, double time) {
    unsigned from = 0;
    unsigned to = 0;
    double factor = 0.0;
    findKeys(keys, count, time, from, to, factor);
    if (from == to) {
        return keys[from].mValue;
    }
    aiQuaternion result;
    aiQuaternion::Interpolate(result, keys[from].mValue, keys[to].mValue, static_cast<float>(factor));
    // Brought back to unit length, which a quaternion needs to be a pure rotation.
    return result.Normalize();
}

// The channel's time range: its position keys, or the first kind of key it has.
bool keyRange(const aiNodeAnim& channel, double& first, double& last) {
    // The first and last entries are taken as the range without a search, so the keys have to be
    // in time order.
    if (channel.mNumPositionKeys > 0 && channel.mPositionKeys != nullptr) {
        first = channel.mPositionKeys[0].mTime;
        last = channel.mPositionKeys[channel.mNumPositionKeys - 1].mTime;
    } else if (channel.mNumRotationKeys > 0 && channel.mRotationKeys != nullptr) {
        first = channel.mRotationKeys[0].mTime;
        last = channel.mRotationKeys[channel.mNumRotationKeys - 1].mTime;
    } else if (channel.mNumScalingKeys > 0 && channel.mScalingKeys != nullptr) {
        first = channel.mScalingKeys[0].mTime;
        last = channel.mScalingKeys[channel.mNumScalingKeys - 1].mTime;
    } else {
        return false;
    }
    // An infinite or NaN bound would make the comparisons in sample() meaningless, so such a
    // channel is skipped.
    return std::isfinite(first) && std::isfinite(last);
}

// The time the state makes of one outside the keys; false when the channel is skipped.
bool applyState(aiAnimBehaviour state, double first, double last, double& time) {
    switch (state) {
    case aiAnimBehaviour_CONSTANT:
    case aiAnimBehaviour_LINEAR:
        // Called only for a time outside the range, so one that is not before `first` is after
        // `last`. LINEAR holds the end key as CONSTANT does; nothing is extrapolated.
        time = time < first ? first : last;
        return true;
    case aiAnimBehaviour_REPEAT:
        if (last > 0.0) {
            // The loop's period is `last`, counted from 0 and not from `first`: with `last` at 20,
            // time 50 becomes 10. fmod keeps the sign, so -5 stays -5 and is lifted to 15.
            time = std::fmod(time, last);
            if (time < 0.0) {
                time += last;
            }
        } else {
            // A zero-length loop is its one pose.
            time = first;
        }
        return true;
    // aiAnimBehaviour_DEFAULT ends up here as well.
    default:
        return false;
    }
}

}  // namespace

double NodeAnimation::ticks(double seconds, double ticksPerSecond) {
    // Assimp gives 0 when the file names no rate. With a rate of 24, 2 seconds are 48 ticks.
    if (!std::isfinite(ticksPerSecond) || ticksPerSecond <= 0.0) {
        ticksPerSecond = DEFAULT_TICKS_PER_SECOND;
    }
    if (!std::isfinite(seconds)) {
        return 0.0;
    }
    return seconds * ticksPerSecond;
}

bool NodeAnimation::sample(const aiNodeAnim& channel, double time, NodePose& pose) {
    double first = 0.0;
    double last = 0.0;
    // A NaN time has to be stopped here: it compares false with both bounds and would pass as
    // inside the range.
    if (!std::isfinite(time) || !keyRange(channel, first, last)) {
        return false;
    }
    // applyState changes `time` itself, so the check against `last` and the interpolation below
    // work with the adjusted value.
    if (time < first && !applyState(channel.mPreState, first, last, time)) {
        return false;
    }
    if (time > last && !applyState(channel.mPostState, first, last, time)) {
        return false;
    }
    // Each kind is tested again, because keyRange is satisfied by a single kind with keys.
    if (channel.mNumPositionKeys > 0 && channel.mPositionKeys != nullptr) {
        pose.position = interpolate(channel.mPositionKeys, channel.mNumPositionKeys, time);
    }
    if (channel.mNumRotationKeys > 0 && channel.mRotationKeys != nullptr) {
        pose.rotation = interpolate(channel.mRotationKeys, channel.mNumRotationKeys, time);
    }
    if (channel.mNumScalingKeys > 0 && channel.mScalingKeys != nullptr) {
        pose.scaling = interpolate(channel.mScalingKeys, channel.mNumScalingKeys, time);
    }
    return true;
}

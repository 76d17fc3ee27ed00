#pragma once
// One GNU Rocket track: a name and its keys, kept in ascending row order with at most one key
// per row, and the value at a fractional row interpolated between the two keys around it.
// Owned by the SyncDevice that created it; main thread only.

#include "io/ManagedMemoryObject.h"

#include <cstdint>
#include <string>
#include <vector>

enum class SyncInterpolation : uint8_t { STEP = 0, LINEAR = 1, SMOOTH = 2, RAMP = 3 };

struct SyncKey {
    int32_t row = 0;
    float value = 0.0f;
    SyncInterpolation interpolation = SyncInterpolation::STEP;
};

// A ManagedMemoryObject so that script handles to a track are invalidated when the device that
// owns it goes away.
class SyncTrack : public ManagedMemoryObject {
public:
    static constexpr uint8_t MAX_INTERPOLATION = 3;

    explicit SyncTrack(std::string name);

    std::string getName() override { return name; }
    const std::string& getTrackName() const { return name; }

    const std::vector<SyncKey>& getKeys() const { return keys; }
    // Adds the key, or replaces the key already at its row.
    void setKey(const SyncKey& key);
    // False when the track has no key at that row.
    bool deleteKey(int32_t row);
    void clearKeys() { keys.clear(); }
    // Takes keys in any order; sorts them by row, and of several keys on one row keeps the last.
    void setKeys(std::vector<SyncKey> keys);

    // 0 without keys; the first key's value before it, the last key's value after it.
    double getValue(double row) const;

private:
    std::string name;
    std::vector<SyncKey> keys;
};

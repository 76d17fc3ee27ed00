#include "sync/rocket/SyncTrack.h"

#include <algorithm>
#include <cmath>

namespace {

bool rowBefore(const SyncKey& key, int32_t row) {
    return key.row < row;
}

}  // namespace

SyncTrack::SyncTrack(std::string name_) : name(std::move(name_)) {}

void SyncTrack::setKey(const SyncKey& key) {
    auto it = std::lower_bound(keys.begin(), keys.end(), key.row, rowBefore);
    if (it != keys.end() && it->row == key.row) {
        *it = key;
    } else {
        keys.insert(it, key);
    }
}

bool SyncTrack::deleteKey(int32_t row) {
    auto it = std::lower_bound(keys.begin(), keys.end(), row, rowBefore);
    if (it == keys.end() || it->row != row) {
        return false;
    }
    keys.erase(it);
    return true;
}

void SyncTrack::setKeys(std::vector<SyncKey> newKeys) {
    std::stable_sort(newKeys.begin(), newKeys.end(), [](const SyncKey& a, const SyncKey& b) { return a.row < b.row; });
    // Of equal rows the stable sort leaves the last given key last: keep that one, as an editor
    // setting a key twice would.
    std::vector<SyncKey> unique;
    unique.reserve(newKeys.size());
    for (const SyncKey& key : newKeys) {
        if (!unique.empty() && unique.back().row == key.row) {
            unique.back() = key;
        } else {
            unique.push_back(key);
        }
    }
    keys = std::move(unique);
}

double SyncTrack::getValue(double row) const {
    if (keys.empty()) {
        return 0.0;
    }
    if (!(row >= keys.front().row)) {  // also NaN
        return keys.front().value;
    }
    if (row >= keys.back().row) {
        return keys.back().value;
    }
    // The last key at or before the row; there is a key after it because row < last row.
    double floorRow = std::floor(row);
    auto next = std::upper_bound(keys.begin(), keys.end(), floorRow,
                                 [](double r, const SyncKey& key) { return r < key.row; });
    const SyncKey& k0 = *(next - 1);
    const SyncKey& k1 = *next;
    double t = (row - k0.row) / (static_cast<double>(k1.row) - k0.row);
    switch (k0.interpolation) {
    case SyncInterpolation::STEP:
        return k0.value;
    case SyncInterpolation::LINEAR:
        break;
    case SyncInterpolation::SMOOTH:
        t = t * t * (3.0 - 2.0 * t);
        break;
    case SyncInterpolation::RAMP:
        t = t * t;
        break;
    }
    return k0.value + (static_cast<double>(k1.value) - k0.value) * t;
}

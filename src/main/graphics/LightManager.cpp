/*
 * Keeps the scene's lights in one shared instance and decides which of them count as active.
 * Lighting is switched by the transformation matrix's perspective listener, and while it is off
 * the active count reads as 0 although the stored count remains.
 */
#include "graphics/LightManager.h"

#include "Logger.h"
#include "Settings.h"
#include "math/TransformationMatrix.h"

LightManager& LightManager::getInstance() {
    // The initializer of a local static runs once, on the first call, so the listener is
    // registered a single time.
    static LightManager& instance = []() -> LightManager& {
        static LightManager made;
        // The matrix stack's 2D canvas set-up draws unlit, its 3D set-up lit.
        TransformationMatrix::addPerspectiveListener([](bool threeDimensional) { made.setLighting(threeDimensional); });
        return made;
    }();
    return instance;
}

void LightManager::setActiveLightCount(unsigned count) {
    unsigned maximum = Settings::demo.graphics.maxActiveLightCount;
    // A count equal to the maximum is allowed; a larger one is dropped and the previous count
    // stays.
    if (count > maximum) {
        LOG_ERROR("Attempted to set more lights than allowed. maxActiveLightCount:%u, activeLightCount:%u", maximum, count);
        return;
    }
    activeLightCount = count;
}

unsigned LightManager::getActiveLightCount() const {
    return lighting ? activeLightCount : 0;
}

void LightManager::setLight(unsigned index, const Light& light) {
    // With two lights stored, index 1 replaces, index 2 appends and index 3 is refused, so the
    // indexes never have a gap.
    if (index < lights.size()) {
        lights[index] = light;
    } else if (index == lights.size()) {
        lights.push_back(light);
    } else {
        LOG_ERROR("Attempted to set light over currently initialized lights. lightIndex:%u, lights:%u", index,
                  static_cast<unsigned>(lights.size()));
    }
}

Light* LightManager::getLight(unsigned index) {
    if (index == lights.size()) {
        lights.emplace_back();
    } else if (index > lights.size()) {
        LOG_ERROR("Attempted to get light that has not been initialized. lightIndex:%u, lights:%u", index,
                  static_cast<unsigned>(lights.size()));
        // An index too far past the end falls back to light 0, made here if needed, because
        // callers are promised a pointer that is not null.
        if (lights.empty()) {
            lights.emplace_back();
        }
        return &lights[0];
    }
    return &lights[index];
}

const Light* LightManager::getActiveLight(unsigned index) {
    // With lighting off the count is 0, so every index gives null.
    if (index >= getActiveLightCount()) {
        return nullptr;
    }
    // Lights come into being in index order, so the ones below it are made first.
    while (lights.size() <= index) {
        lights.emplace_back();
    }
    return &lights[index];
}

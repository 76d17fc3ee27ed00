#pragma once
// The lights of the 3D scene, created in index order as they are first used, and the global
// lighting switch (off for 2D drawing, on for 3D).

#include "graphics/Light.h"

#include <deque>

class LightManager {
public:
    static LightManager& getInstance();

    void setLighting(bool lighting_) { lighting = lighting_; }
    bool getLighting() const { return lighting; }
    // Refused with an error above the graphics setting maxActiveLightCount.
    void setActiveLightCount(unsigned count);
    // 0 while lighting is off.
    unsigned getActiveLightCount() const;
    // The lights a 3D set-up lights with, whatever the last set-up was: lighting follows
    // every 2D and 3D set-up, so between frames it tells only what was drawn last.
    unsigned getSceneLightCount() const { return activeLightCount; }
    // Replaces light `index`, or appends when `index` is the current count.
    void setLight(unsigned index, const Light& light);
    // Light `index`; the next index past the end creates a default light. Never null.
    Light* getLight(unsigned index);
    // Light `index` when it is active (created with default values if it was never set),
    // null otherwise.
    const Light* getActiveLight(unsigned index);

private:
    bool lighting = true;
    unsigned activeLightCount = 1;
    // A deque, so appending a light never moves the ones already handed out.
    std::deque<Light> lights;
};

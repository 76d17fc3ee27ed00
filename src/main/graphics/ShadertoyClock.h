#pragma once
// The clock of a Shadertoy effect while it draws one of its passes: iTime, iTimeDelta, iFrame
// and iFrameRate follow the effect (its own time from its start, its own frame count, which
// restarts with its feedback buffers) instead of the player's, and iResolution is the pass's
// target in pixels (a buffer's texel is 1 / iResolution, whatever the demo's canvas units). The effect installs it for the
// pass and takes it away after; outside an effect's passes there is none. Main thread only.

struct ShadertoyClock {
    double time = 0.0;
    double timeDelta = 0.0;
    int frame = 0;
    double frameRate = 0.0;
    float width = 0.0f;
    float height = 0.0f;

    static const ShadertoyClock* current() { return active; }
    static void setCurrent(const ShadertoyClock* clock) { active = clock; }

private:
    static inline const ShadertoyClock* active = nullptr;
};

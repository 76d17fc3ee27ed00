#pragma once
// The editor's timeline: the song's waveform over the demo's length with a grid and the play
// position as a vertical line. The waveform is worked out again whenever the song changes
// (another file, or the same file reloaded).

#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

class AudioFile;

class TimelineWidget {
public:
    static constexpr int WAVEFORM_VALUES = 1000;

    // Placed by its owner; without a size it takes half the display.
    TimelineWidget() = default;

    void setWindowPosition(float x, float y) { position = ImVec2(x, y); }
    void setWindowSize(float w, float h) { size = ImVec2(w, h); }
    void Draw(const std::string& title, bool* open);

    // The values plotted now (empty until a song was summarised); for tests.
    const std::vector<float>& getWaveform() const { return waveform; }
    // Summarises the song when it is another one than last time (or was reloaded).
    void updateWaveform(AudioFile* song);

private:
    ImVec2 position;
    ImVec2 size;
    std::vector<float> waveform;
    float minValue = 0.0f;
    float maxValue = 0.0f;
    // What the waveform was made from: the song, its PCM and a fingerprint of the sound.
    AudioFile* summarisedSong = nullptr;
    const unsigned char* summarisedPcm = nullptr;
    int32_t summarisedSize = 0;
    uint64_t summarisedFingerprint = 0;
};

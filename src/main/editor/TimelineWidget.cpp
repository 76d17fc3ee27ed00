#include "editor/TimelineWidget.h"

#include "EnginePlayer.h"
#include "Settings.h"
#include "audio/Audio.h"
#include "audio/AudioFile.h"
#include "editor/EditorLayout.h"
#include "editor/EditorStyle.h"
#include "time/Timer.h"

namespace {

// A fingerprint of the PCM from bytes spread over all of it: a reloaded song whose sound
// changed differs here even when its buffer lands at the same address with the same size.
uint64_t fingerprint(const unsigned char* pcm, int32_t size) {
    uint64_t hash = 1469598103934665603ull;
    const int32_t step = size > 4096 ? size / 4096 : 1;
    for (int32_t i = 0; i < size; i += step) {
        hash = (hash ^ pcm[i]) * 1099511628211ull;
    }
    return hash;
}

}  // namespace

void TimelineWidget::updateWaveform(AudioFile* song) {
    if (song == nullptr || song->getPcmData() == nullptr || song->getPcmDataDecodedSize() <= 0) {
        if (summarisedSong != nullptr || !waveform.empty()) {
            waveform.clear();
            summarisedSong = nullptr;
        }
        return;
    }
    uint64_t print = fingerprint(song->getPcmData(), song->getPcmDataDecodedSize());
    if (song == summarisedSong && song->getPcmData() == summarisedPcm && song->getPcmDataDecodedSize() == summarisedSize &&
        print == summarisedFingerprint) {
        return;
    }
    summarisedSong = song;
    summarisedPcm = song->getPcmData();
    summarisedSize = song->getPcmDataDecodedSize();
    summarisedFingerprint = print;
    waveform.assign(WAVEFORM_VALUES, 0.0f);
    song->calculateHistogram(waveform.data(), WAVEFORM_VALUES, minValue, maxValue);
}

void TimelineWidget::Draw(const std::string& title, bool* open) {
    if (size.x <= 0.0f || size.y <= 0.0f) {
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        size = ImVec2(display.x / 2.0f, display.y / 2.0f);
    }
    ImGui::SetNextWindowPos(position, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(size, ImGuiCond_FirstUseEver);
    if (!ImGui::Begin(title.c_str(), open)) {
        ImGui::End();
        return;
    }
    {
        EditorStyle style;
        size = ImGui::GetWindowSize();
        const float w = static_cast<float>(static_cast<int>(size.x));
        const float h = static_cast<float>(static_cast<int>(size.y));
        updateWaveform(Audio::getInstance().getAudioFile());
        double seconds = EnginePlayer::getInstance().getTimer()->getTimeInSeconds();

        ImGui::BeginChild("scrolling", ImVec2(0.0f, 0.0f), false, ImGuiWindowFlags_HorizontalScrollbar);
        const float plotHeight = h > 60.0f ? h - 60.0f : h;
        ImGui::BeginChild("plot", ImVec2(w, plotHeight), true, ImGuiWindowFlags_HorizontalScrollbar);
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        if (!waveform.empty()) {
            ImGui::PlotLines("##waveform", waveform.data(), static_cast<int>(waveform.size()), 0, nullptr, minValue, maxValue,
                             ImVec2(w, plotHeight - 16.0f));
        }
        ImDrawList* drawList = ImGui::GetWindowDrawList();
        const ImU32 gridColour = ImGui::GetColorU32(static_cast<ImVec4>(ImColor::HSV(0.9f, 0.7f, 0.7f)));
        for (int i = 0; i < static_cast<int>(w) / 100; i++) {
            float x = origin.x + 100.0f * static_cast<float>(i);
            drawList->AddLine(ImVec2(x, origin.y + plotHeight), ImVec2(x, origin.y), gridColour, 1.0f);
        }
        for (int i = 0; i < static_cast<int>(plotHeight) / 40; i++) {
            float y = origin.y + 40.0f * static_cast<float>(i);
            drawList->AddLine(ImVec2(origin.x + w, y), ImVec2(origin.x, y), gridColour, 1.0f);
        }
        const float marker = origin.x + EditorLayout::markerPosition(seconds, Settings::demo.length, w);
        drawList->AddLine(ImVec2(marker, origin.y + plotHeight), ImVec2(marker, origin.y),
                          ImGui::GetColorU32(static_cast<ImVec4>(ImColor::HSV(0.2f, 0.7f, 0.7f))), 1.0f);
        ImGui::EndChild();

        float scroll = 0.0f;
        ImGui::SmallButton("<<");
        if (ImGui::IsItemActive()) {
            scroll = -1000.0f * ImGui::GetIO().DeltaTime;
        }
        ImGui::SameLine();
        ImGui::Text(" Scroll from code ");
        ImGui::SameLine();
        ImGui::SmallButton(">>");
        if (ImGui::IsItemActive()) {
            scroll = 1000.0f * ImGui::GetIO().DeltaTime;
        }
        if (scroll != 0.0f) {
            ImGui::SetScrollX(ImGui::GetScrollX() + scroll);
        }
        ImGui::EndChild();
    }
    ImGui::End();
}

#pragma once
// The look every editor window shares (frame rounding 3, frame padding 2 x 1, no item
// spacing, the play marker's colour), pushed for one window's contents and popped when it ends.

#include <imgui.h>

class EditorStyle {
public:
    // The play position, on the timeline and on every track.
    static constexpr ImU32 PLAY_MARKER = IM_COL32(255, 80, 60, 255);

    EditorStyle() {
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 3.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2.0f, 1.0f));
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    }
    ~EditorStyle() { ImGui::PopStyleVar(3); }
    EditorStyle(const EditorStyle&) = delete;
    EditorStyle& operator=(const EditorStyle&) = delete;
};

#pragma once
// The look every editor window shares (frame rounding 3, frame padding 2 x 1, no item
// spacing), pushed for one window's contents and popped when it ends.

#include <imgui.h>

class EditorStyle {
public:
    EditorStyle() {
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 3.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2.0f, 1.0f));
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    }
    ~EditorStyle() { ImGui::PopStyleVar(3); }
    EditorStyle(const EditorStyle&) = delete;
    EditorStyle& operator=(const EditorStyle&) = delete;
};

#include "editor/TextEditWidget.h"

#include "Logger.h"
#include "editor/EditorStyle.h"
#include "io/File.h"
#include "io/FileRefreshManager.h"

#include <imgui.h>

void TextEditWidget::Draw(const std::string& title, bool* open) {
    if (file == nullptr || file->getData() == nullptr) {
        LOG_ERROR("file NULL, can't open editor, title:%s, file:0x%p", title.c_str(), static_cast<void*>(file));
        return;
    }
    // Built-in files have no file on disk; they are shown as they are compiled in.
    if (file->getFileScope() == FileScope::PROJECT && !file->isFile()) {
        LOG_ERROR("file does not exist, can't open editor, title:%s, filePath:%s", title.c_str(), file->getFilePath().c_str());
        return;
    }
    ImGui::SetNextWindowSize(ImVec2(500.0f, 300.0f), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin(title.c_str(), open)) {
        ImGui::End();
        return;
    }
    {
        EditorStyle style;
        if (ImGui::Button("Reload")) {
            FileRefreshManager::getInstance().markFileForRefresh(*file);
        }
        // A terminated copy: the file's bytes need not end with a zero, and the text area
        // reads up to one.
        std::string text(reinterpret_cast<const char*>(file->getData()), static_cast<size_t>(file->getDataLength()));
        ImGuiInputTextFlags flags = ImGuiInputTextFlags_AllowTabInput | (readOnly ? ImGuiInputTextFlags_ReadOnly : 0);
        ImGui::InputTextMultiline("##source", &text[0], text.size() + 1, ImVec2(-1.0f, -1.0f), flags);
    }
    ImGui::End();
}

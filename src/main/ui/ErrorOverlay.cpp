/*
 * Shows a list of file errors as a Dear ImGui panel over the window. init sets up the context and
 * back ends, setReports replaces the list, and draw builds and renders the panel from it. Without
 * a successful init or with an empty list, draw does nothing. exit undoes init and may be called
 * repeatedly, which the destructor relies on.
 */
#include "ui/ErrorOverlay.h"

#include "Logger.h"
#include "ui/WindowSdl.h"

#include <algorithm>

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

// Gives "demo.js:12: message", or "demo.js: message" when line is 0 or less.
std::string FileErrorReport::describe() const {
    std::string text = file;
    if (line > 0) {
        text += ":" + std::to_string(line);
    }
    return text + ": " + message;
}

ErrorOverlay::~ErrorOverlay() {
    exit();
}

bool ErrorOverlay::init(Window& window) {
    if (initialized) {
        return true;
    }
    // The cast gives null for another kind of window, and the overlay then stays off.
    auto* sdlWindow = dynamic_cast<WindowSdl*>(&window);
    if (sdlWindow == nullptr || sdlWindow->getSdlWindow() == nullptr) {
        LOG_WARNING("Error overlay needs an open SDL window");
        return false;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // No ini file is read or written.
    ImGui::GetIO().IniFilename = nullptr;
    if (!ImGui_ImplSDL2_InitForOpenGL(sdlWindow->getSdlWindow(), sdlWindow->getGlContext()) ||
        !ImGui_ImplOpenGL3_Init("#version 330")) {
        LOG_WARNING("Could not start the Dear ImGui back ends for the error overlay");
        ImGui::DestroyContext();
        return false;
    }
    initialized = true;
    return true;
}

void ErrorOverlay::exit() {
    if (!initialized) {
        return;
    }
    // The back ends shut down while the context they use still exists.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    initialized = false;
    reports.clear();
}

void ErrorOverlay::setReports(std::vector<FileErrorReport> reports_) {
    auto same = [](const FileErrorReport& a, const FileErrorReport& b) {
        return a.file == b.file && a.line == b.line && a.message == b.message;
    };
    // Comparing with both end iterators makes a list of another length count as changed.
    if (!std::equal(reports.begin(), reports.end(), reports_.begin(), reports_.end(), same)) {
        changed = true;
    }
    reports = std::move(reports_);
}

void ErrorOverlay::draw() {
    if (!initialized || reports.empty()) {
        return;
    }
    if (changed) {
        // An auto-resizing window takes its size from the content of the frame before. After a
        // change one frame is built and not drawn, so the visible one already fits.
        changed = false;
        buildFrame();
        ImGui::Render();
    }
    buildFrame();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void ErrorOverlay::buildFrame() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    drawPanel();
}

void ErrorOverlay::drawPanel() const {
    if (!initialized || reports.empty()) {
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(8.0f, 8.0f), ImGuiCond_Always);
    // Leaves the 8 pixel margin on both sides: a 1280 wide display allows 1264.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(io.DisplaySize.x - 16.0f, io.DisplaySize.y - 16.0f));
    ImGui::SetNextWindowBgAlpha(0.8f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##fileErrors", nullptr, flags)) {
        ImGui::PushTextWrapPos(io.DisplaySize.x - 32.0f);
        for (const FileErrorReport& report : reports) {
            std::string where = report.line > 0 ? report.file + ":" + std::to_string(report.line) : report.file;
            ImGui::TextColored(ImVec4(1.0f, 0.45f, 0.4f, 1.0f), "%s", where.c_str());
            // Unformatted, so a percent sign in a message is shown as it is.
            ImGui::TextUnformatted(report.message.c_str());
        }
        ImGui::PopTextWrapPos();
    }
    // Dear ImGui needs End even when Begin returned false.
    ImGui::End();
}

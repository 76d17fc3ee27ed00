/*
 * Runs the start menu as a blocking loop in its own window. init() sets the size and title, and
 * open() creates the window, starts Dear ImGui on its OpenGL context, calls the content's start
 * function and then draws frames until the input reports a user exit. The content must end its own
 * Dear ImGui frame; render() only closes one left open. Every way out passes through
 * shutdownGui(), which may be called repeatedly.
 */
#include "ui/MenuImGui.h"

#include "Logger.h"
#include "Settings.h"
#include "graphics/Graphics.h"
#include "ui/ImGuiRecovery.h"
#include "base/SystemTime.h"
#include "ui/Input.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <imgui_internal.h>

namespace {

constexpr unsigned MENU_WIDTH = 800;
constexpr unsigned MENU_HEIGHT = 400;

}  // namespace

Menu& Menu::getInstance() {
    static MenuImGui menu;
    return menu;
}

MenuImGui::~MenuImGui() {
    shutdownGui();
}

bool MenuImGui::init() {
    if (!WindowSdl::init()) {
        return false;
    }
    setDimensions(MENU_WIDTH, MENU_HEIGHT);
    WindowSdl::setTitle(Settings::demo.title, "");
    return true;
}

bool MenuImGui::exit() {
    shutdownGui();
    Graphics::getInstance().exit();
    return WindowSdl::exit();
}

bool MenuImGui::close() {
    shutdownGui();
    return WindowSdl::close();
}

void MenuImGui::shutdownGui() {
    // Makes a second call harmless: open() already shuts down when its loop ends, and close(),
    // exit() and the destructor call this again.
    if (!guiStarted) {
        return;
    }
    // The back ends go before the context that holds their state, and all of it before the window
    // closes, because the renderer frees OpenGL objects.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    guiStarted = false;
}

bool MenuImGui::open() {
    if (!WindowSdl::open()) {
        return false;
    }
    // The menu's choices are clicked as well, at a party too: the demo's window hides the
    // cursor again.
    SDL_ShowCursor(SDL_ENABLE);
    if (!guiStarted) {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        // With no file name Dear ImGui neither loads nor saves window layout.
        ImGui::GetIO().IniFilename = nullptr;
        ImGui_ImplSDL2_InitForOpenGL(getSdlWindow(), getGlContext());
        ImGui_ImplOpenGL3_Init("#version 330");
        guiStarted = true;
    }

    if (start) {
        start();
    }
    // Leaving counts as quitting unless a frame calls setQuit(false). Set after start(), so it
    // overrides a value chosen there.
    setQuit(true);

    Input& input = Input::getInstance();
    Graphics& graphics = Graphics::getInstance();
    while (!input.isUserExit()) {
        input.pollEvents();
        graphics.setViewport(0, 0, getWidth(), getHeight());
        graphics.setClearColor(Color(0.0, 0.0, 0.0, 0.0));
        graphics.clear();
        render();
        swapBuffers();
        // The pause keeps the loop below 100 frames a second, even where swapping does not wait
        // for the display.
        SystemTime::sleepInMillis(10);
    }
    shutdownGui();
    return true;
}

void MenuImGui::render() {
    if (!guiStarted) {
        return;
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    if (frame) {
        frame();
    }
    // A script that failed before ImGui.Render() left the frame open; the next frame could not
    // start over it.
    if (GImGui != nullptr && GImGui->WithinFrameScope) {
        ImGui::ErrorCheckEndFrameRecover(logImGuiRecovery, imGuiRecoveryPrefix("Menu"));
        ImGui::EndFrame();
    }
}

// The `ImGui` script module: its 1.53 constants reach the linked Dear ImGui 1.86 as the same
// behaviour, misuse from scripts is refused instead of tripping the library's assertions, and
// the start menu built on it runs the built-in Menu.js.

#include "Logger.h"
#include "Settings.h"
#include "io/MemoryManager.h"
#include "script/Script.h"
#include "script/StartMenuScript.h"
#include "support/GlTestSupport.h"
#include "support/MenuKeys.h"
#include "support/ProjectFolder.h"
#include "support/ScriptTestSupport.h"
#include "support/TestSupport.h"
#include "ui/Gui.h"
#include "ui/Input.h"
#include "ui/Menu.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_internal.h>

#include <memory>

namespace {

constexpr int ENTER_INDEX = 40;

// A Dear ImGui context without platform back end: the test plays the platform.
class ImGuiContextScope {
public:
    ImGuiContextScope(float width, float height) {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(width, height);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int atlasWidth = 0;
        int atlasHeight = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &atlasWidth, &atlasHeight);
        io.KeyMap[ImGuiKey_Enter] = ENTER_INDEX;
    }
    ~ImGuiContextScope() {
        if (GImGui != nullptr && GImGui->WithinFrameScope) {
            ImGui::EndFrame();
        }
        ImGui::DestroyContext(context);
    }
    ImGuiContextScope(const ImGuiContextScope&) = delete;
    ImGuiContextScope& operator=(const ImGuiContextScope&) = delete;

private:
    ImGuiContext* context;
};

class NativesImGuiTest : public ::testing::Test {
protected:
    NativesImGuiTest() { Settings::logger.logLevel = 0; }

    test::SettingsGuard settings;
    test::ScriptRunner script;
};

TEST_F(NativesImGuiTest, ScriptsSeeTheConstantsTheMenuWasWrittenFor) {
    EXPECT_EQ(script.value("ImGui.SetCond.Always + ',' + ImGui.StyleVar.WindowRounding"), "1,2");
    EXPECT_EQ(script.value("var f = ImGui.WindowFlags; [f.NoSavedSettings, f.NoTitleBar, f.NoResize, f.NoMove, f.NoCollapse].join()"),
              "256,1,2,4,32");
    EXPECT_EQ(script.value("var k = ImGui.Key; [k.Tab, k.Delete, k.Backspace, k.Enter, k.Escape, k.A, k.Z, k.COUNT].join()"),
              "0,9,10,11,12,13,18,19");
}

TEST_F(NativesImGuiTest, WindowFlagsPositionSizeAndRoundingReachTheLibrary) {
    ImGuiContextScope gui(800.0f, 400.0f);
    ImGui::NewFrame();
    std::string log = script.log(
        "var open = {v: true};"
        "ImGui.SetNextWindowPos({x: 10, y: 20}, ImGui.SetCond.Always);"
        "ImGui.SetNextWindowSize({x: 300, y: 200}, ImGui.SetCond.Always);"
        "ImGui.PushStyleVar(ImGui.StyleVar.WindowRounding, 7.0);"
        "ImGui.Begin('Menu', open, ImGui.WindowFlags.NoTitleBar | ImGui.WindowFlags.NoResize | ImGui.WindowFlags.NoMove |"
        "    ImGui.WindowFlags.NoCollapse | ImGui.WindowFlags.NoSavedSettings);"
        "ImGui.SetWindowFontScale(3.0);"
        "ImGui.End();"
        "ImGui.PopStyleVar();");
    EXPECT_EQ(test::logHeaders(log, "WARNING").size(), 0u) << log;
    ImGuiWindow* window = ImGui::FindWindowByName("Menu");
    ASSERT_NE(window, nullptr);
    const ImGuiWindowFlags expected = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    EXPECT_EQ(window->Flags & expected, expected);
    EXPECT_EQ(window->TitleBarHeight(), 0.0f);
    EXPECT_EQ(window->Pos.x, 10.0f);
    EXPECT_EQ(window->Pos.y, 20.0f);
    EXPECT_EQ(window->Size.x, 300.0f);
    EXPECT_EQ(window->Size.y, 200.0f);
    EXPECT_EQ(window->WindowRounding, 7.0f);
    EXPECT_EQ(window->FontWindowScale, 3.0f);
    EXPECT_EQ(GImGui->StyleVarStack.Size, 0);
    EXPECT_EQ(script.value("open.v"), "true");
    EXPECT_TRUE(script.runs("ImGui.Render()"));
    EXPECT_FALSE(GImGui->WithinFrameScope);
}

TEST_F(NativesImGuiTest, KeysAreTranslatedToTheLibrarysIndices) {
    ImGuiContextScope gui(800.0f, 400.0f);
    ImGui::GetIO().KeysDown[ENTER_INDEX] = true;
    ImGui::NewFrame();
    EXPECT_EQ(script.number("ImGui.GetKeyIndex(ImGui.Key.Enter)"), static_cast<double>(ENTER_INDEX));
    EXPECT_EQ(script.value("ImGui.IsKeyPressed(ImGui.GetKeyIndex(ImGui.Key.Enter), false)"), "true");
    EXPECT_EQ(script.value("ImGui.IsKeyPressed(ImGui.GetKeyIndex(ImGui.Key.Escape))"), "false");
    EXPECT_EQ(script.value("ImGui.IsKeyPressed(100000) + ',' + ImGui.IsKeyPressed(-5)"), "false,false");
    EXPECT_EQ(script.number("ImGui.GetKeyIndex(ImGui.Key.COUNT)"), -1.0);
}

TEST_F(NativesImGuiTest, ValueHoldersCarryValuesInAndOut) {
    ImGuiContextScope gui(800.0f, 400.0f);
    ImGui::NewFrame();
    EXPECT_EQ(script.value("var text = {v: 'abcdef', size: 3}; ImGui.InputText('name', text); text.v"), "abc");
    EXPECT_EQ(script.value("var none = {v: 'abc'}; ImGui.InputText('none', none); none.v.length"), "0");
    EXPECT_EQ(script.value("var box = {v: 1}; ImGui.Checkbox('mute', box); box.v === true"), "true");
    // The list lacks its final NUL here; the binding ends it.
    EXPECT_EQ(script.value("var mode = {v: 1}; ImGui.Combo('mode', mode, 'a\\0b\\0c\\0'); mode.v"), "1");
    EXPECT_EQ(script.value("typeof ImGui.Button('Start')"), "boolean");
    ImGui::EndFrame();
}

TEST_F(NativesImGuiTest, MisuseIsRefusedWithoutReachingTheLibrary) {
    // No context at all.
    std::string log = script.log("ImGui.Begin('x', {v: true}, 0); ImGui.End(); ImGui.Render(); ImGui.GetKeyIndex(1)");
    EXPECT_FALSE(test::logHeaders(log, "WARNING").empty()) << log;

    ImGuiContextScope gui(800.0f, 400.0f);
    // A context but no frame.
    log = script.log("ImGui.Button('b'); ImGui.PopStyleVar(); ImGui.Render()");
    EXPECT_NE(log.find("called outside a Dear ImGui frame"), std::string::npos) << log;

    ImGui::NewFrame();
    const char* refused[] = {
        "ImGui.End()",
        "ImGui.PopStyleVar()",
        "ImGui.PopItemWidth()",
        "ImGui.EndGroup()",
        "ImGui.PushStyleVar(1, 3)",  // WindowPadding: two components, no float form
        "ImGui.PushStyleVar(ImGui.StyleVar.WindowRounding, NaN)",
        // A negative rounding made ImGui read outside its table when a window drew.
        "ImGui.PushStyleVar(ImGui.StyleVar.WindowRounding, -1e9)",
        "ImGui.PushStyleVar(ImGui.StyleVar.WindowRounding, 1e300)",
        "ImGui.PushStyleVar(0, 2)",
        "ImGui.SetNextWindowPos({x: 1e300, y: 2}, 1)",
        "ImGui.PushItemWidth(-1e40)",
        "ImGui.SetWindowFontScale(1e300)",
        "ImGui.SetNextWindowPos({x: 1, y: 2}, 3)",
        "ImGui.SetNextWindowSize(5, 1)",
        "ImGui.SetWindowFontScale(0)",
        "ImGui.Begin('', {v: true}, 0)",
        "ImGui.Begin('f', {v: true}, 1 << 24)",  // an internal flag of the library: dropped
        "ImGui.Combo('c', {v: 0}, 7)",
        "ImGui.Checkbox('c', 5)",
        "ImGui.InputText('t', {v: 'x', size: 1e12})",
    };
    for (const char* call : refused) {
        log = script.log(call);
        EXPECT_FALSE(test::logHeaders(log, "WARNING").empty()) << call << "\n" << log;
    }
    EXPECT_EQ(GImGui->StyleVarStack.Size, 0);
    ImGuiWindow* flagged = ImGui::FindWindowByName("f");
    ASSERT_NE(flagged, nullptr);
    EXPECT_EQ(flagged->Flags & ImGuiWindowFlags_ChildWindow, 0);

    // Left open by the script: closed by Render, which still ends the frame.
    log = script.log("ImGui.Begin('open', {v: true}, 0); ImGui.BeginGroup(); ImGui.PushItemWidth(20);"
                     "ImGui.PushStyleVar(0, 0.5); ImGui.Render()");
    EXPECT_FALSE(GImGui->WithinFrameScope);
    EXPECT_EQ(GImGui->StyleVarStack.Size, 0);
    EXPECT_EQ(GImGui->GroupStack.Size, 0);
}

TEST_F(NativesImGuiTest, RenderDrawsThroughTheOpenGlBackEnd) {
    test::GlWindow glWindow(320, 240);
    ASSERT_TRUE(glWindow.isOpen());
    ImGuiContextScope gui(320.0f, 240.0f);
    ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 330"));
    glViewport(0, 0, 320, 240);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    EXPECT_TRUE(script.runs("ImGui.SetNextWindowPos({x: 0, y: 0}, ImGui.SetCond.Always);"
                            "ImGui.SetNextWindowSize({x: 160, y: 240}, ImGui.SetCond.Always);"
                            "ImGui.Begin('Panel', {v: true}, ImGui.WindowFlags.NoTitleBar);"
                            "ImGui.Button('Go'); ImGui.End(); ImGui.Render();"));
    std::array<int, 4> inside = test::readPixel(80, 60);
    std::array<int, 4> outside = test::readPixel(300, 60);
    ImGui_ImplOpenGL3_Shutdown();
    EXPECT_LT(inside[0], 100) << "the window's dark background covers the red";
    EXPECT_EQ(outside[0], 255);
    EXPECT_EQ(outside[1], 0);
}

class StartMenuTest : public ::testing::Test {
protected:
    StartMenuTest() {
        Settings::logger.logLevel = 2;
        Input::getInstance().setUserExit(false);
        // A player started earlier in this process may have left the display's modes.
        Gui::getInstance().getDisplayModes().clear();
        loadFramework();
    }
    ~StartMenuTest() override {
        Menu::getInstance().exit();
        Input::getInstance().setUserExit(false);
        MemoryManager<Script>::getInstance().clear();
        Gui::getInstance().getDisplayModes().clear();
    }

    void loadFramework() {
        Script* first = MemoryManager<Script>::getInstance().getResource("_embedded/Settings.js", true);
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(first->load());
        script.engine().synchronizeSettings();
        for (const char* name : {"_embedded/Input.js", "_embedded/Menu.js"}) {
            Script* file = MemoryManager<Script>::getInstance().getResource(name, true);
            ASSERT_NE(file, nullptr);
            ASSERT_TRUE(file->load()) << name;
        }
    }

    // Runs the menu; a menu that does not react closes after a while instead of hanging the test.
    static bool runMenu(Menu& menu) {
        test::QuitWatchdog watchdog;
        setStartMenuScript(menu);
        return menu.open();
    }

    test::SettingsGuard settings;
    test::ProjectFolder project;
    test::ScriptRunner script;
};

TEST_F(StartMenuTest, EnterStartsWithThePreselectedModeAndTheTickedBoxes) {
    Settings::demo.graphics.displayModes = {{1920, 1080}, {1280, 720}, {640, 480}};
    Settings::demo.graphics.setCanvasDimensions(1280.0f, 720.0f);
    Settings::window.fullscreen = true;
    Settings::audio.mute = true;
    Settings::gui.glslValidatorCommand = "user <file>";
    script.engine().synchronizeSettings();

    Menu& menu = Menu::getInstance();
    ASSERT_TRUE(menu.init());
    EXPECT_EQ(menu.getWidth(), 800u);
    EXPECT_EQ(menu.getHeight(), 400u);
    // Enter while the first frames are drawn.
    test::pressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    ASSERT_TRUE(runMenu(menu));
    EXPECT_FALSE(menu.isQuit());
    EXPECT_EQ(Settings::window.width, 1280u);
    EXPECT_EQ(Settings::window.height, 720u);
    EXPECT_TRUE(Settings::window.fullscreen);
    EXPECT_TRUE(Settings::audio.mute);
    EXPECT_EQ(Settings::gui.glslValidatorCommand, "user <file>");
}

TEST_F(StartMenuTest, TheBoxesAsLeftOverrideTheSettingsFile) {
    Settings::window.fullscreen = true;
    Settings::audio.mute = false;
    Settings::demo.graphics.displayModes = {{1280, 720}};
    script.engine().synchronizeSettings();
    Menu::getInstance().setQuit(true);
    ASSERT_TRUE(script.runs("var chosen = new Menu(); chosen.fullscreen.v = false; chosen.mute.v = true; chosen.start();"));
    EXPECT_FALSE(Settings::window.fullscreen);
    EXPECT_TRUE(Settings::audio.mute);
    EXPECT_EQ(Settings::window.width, 1280u);
    EXPECT_EQ(Settings::window.height, 720u);
    EXPECT_FALSE(Menu::getInstance().isQuit());
    EXPECT_TRUE(Input::getInstance().isUserExit()) << "the menu's loop ends";
}

TEST_F(StartMenuTest, EscapeLeavesTheMenuQuitting) {
    Menu& menu = Menu::getInstance();
    ASSERT_TRUE(menu.init());
    test::pressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    ASSERT_TRUE(runMenu(menu));
    EXPECT_TRUE(menu.isQuit());
}

}  // namespace

/*
 * Runs the script's Menu in a test heap that records the engine calls it makes, and compares them
 * with the expected ones. The tests create a menu, set the values behind its controls or the
 * pressed button or key by hand, and call render(), which both draws the window and acts on the
 * input. The heap is shared within a test, so calls of an earlier render() must be cleared before
 * the next one is checked.
 */
#include "FrameworkHeap.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;

class MenuTest : public ::testing::Test {
protected:
    test::FrameworkHeap heap;
};

TEST_F(MenuTest, ListsTheModesAndPreselectsTheCanvasSize) {
    heap.eval("var menu = new Menu();");
    EXPECT_EQ(heap.eval("JSON.stringify(menu.displayModeItems)"),
              "\"1920x1080\\u00001280x720\\u0000800x600\\u0000\\u0000\"");
    EXPECT_EQ(heap.number("menu.displayMode.v"), 1);
    EXPECT_TRUE(heap.truth("menu.mute.v === false && menu.fullscreen.v === true"));

    // A width of 1000 matches none of the three entries, so the selection falls back to index 0.
    heap.eval("Settings.demo.graphics.canvasWidth = 1000; var other = new Menu();");
    EXPECT_EQ(heap.number("other.displayMode.v"), 0);
}

TEST_F(MenuTest, RenderDrawsOneWindowAndStartAppliesTheChoice) {
    heap.eval("var menu = new Menu(); menu.render();");
    EXPECT_EQ(heap.calls(), (Calls{"getDisplayModes()", "ImGui.SetNextWindowPos({x:0,y:0},1)", "menuGetWidth()",
                                   "menuGetHeight()", "ImGui.SetNextWindowSize({x:800,y:400},1)", "ImGui.PushStyleVar(2,0)",
                                   "ImGui.Begin(\"Menu\",{v:true},295)", "ImGui.SetWindowFontScale(4)",
                                   "ImGui.Text(\"Demo\")", "ImGui.SetWindowFontScale(2)",
                                   "ImGui.Text(\"Enter starts, Escape quits (also while it plays)\")", "ImGui.Separator()",
                                   "ImGui.SetWindowFontScale(3)",
                                   "ImGui.Combo(\"##displayMode\",{v:1},\"1920x1080\\u00001280x720\\u0000800x600\\u0000\\u0000\")",
                                   "ImGui.Checkbox(\"fullscreen\",{v:true})", "ImGui.SameLine()",
                                   "ImGui.Checkbox(\"mute\",{v:false})", "ImGui.Button(\"Start\")", "ImGui.SameLine()",
                                   "ImGui.Button(\"Exit\")", "ImGui.End()", "ImGui.PopStyleVar()", "ImGui.Render()"}));

    heap.clearCalls();
    heap.eval("menu.mute.v = true; menu.fullscreen.v = false; menu.displayMode.v = 2; testImGuiPressed.Start = true; menu.render();");
    Calls applied = heap.calls({"settingsLoadSettingsFromString", "settingsDemoLoadDemoSettingsFromString",
                                "settingsWindowSetWindowDimensions", "menuSetQuit", "inputSetUserExit"});
    ASSERT_EQ(applied.size(), 5u);
    // The settings travel as JSON text inside a logged string argument, so each quote in the log
    // has a backslash in front of it.
    EXPECT_NE(applied[0].find("\\\"mute\\\":true"), std::string::npos) << applied[0];
    EXPECT_NE(applied[0].find("\\\"fullscreen\\\":false"), std::string::npos) << applied[0];
    // The choice changes the window and not the canvas: entry 2 gives an 800x600 window while the
    // demo still gets its 1280x720 canvas.
    EXPECT_EQ(applied[1], "settingsDemoLoadDemoSettingsFromString(\"{\\\"graphics\\\":{\\\"canvasWidth\\\":1280,\\\"canvasHeight\\\":720}}\")");
    EXPECT_EQ(applied[2], "settingsWindowSetWindowDimensions(800,600)");
    EXPECT_EQ(applied[3], "menuSetQuit(false)");
    EXPECT_EQ(applied[4], "inputSetUserExit(true)");
}

TEST_F(MenuTest, TheDemosTitleLengthAndKeysAreShown) {
    // 125.4 seconds are 2 minutes and 5.4 seconds, shown as 2:05 with the seconds padded to two
    // digits.
    heap.eval("Settings.demo.title = 'Ring Dance'; Settings.demo.length = 125.4; var menu = new Menu(); menu.render();");
    EXPECT_EQ(heap.calls({"ImGui.Text"}),
              (Calls{"ImGui.Text(\"Ring Dance\")", "ImGui.Text(\"2:05 - Enter starts, Escape quits (also while it plays)\")"}));
}

TEST_F(MenuTest, EnterStartsAndExitOnlyEndsTheMenu) {
    heap.eval("var menu = new Menu(); testImGuiPressed.key = ImGui.Key.Enter; menu.render();");
    EXPECT_EQ(heap.calls({"settingsWindowSetWindowDimensions", "menuSetQuit"}),
              (Calls{"settingsWindowSetWindowDimensions(1280,720)", "menuSetQuit(false)"}));

    heap.clearCalls();
    // Assigning a new object also drops the Enter key set above; otherwise this render() would
    // start the demo as well.
    heap.eval("testImGuiPressed = {Exit: true}; menu.render();");
    EXPECT_EQ(heap.calls({"settingsLoadSettingsFromString", "menuSetQuit", "inputSetUserExit"}),
              Calls{"inputSetUserExit(true)"});
}

}  // namespace

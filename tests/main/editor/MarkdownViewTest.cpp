// The manual in the editor: its Markdown read into headings, wrapped paragraphs, list items,
// tables and code kept as written; and a heading clicked in the contents brings the text there.

#include "EnginePlayer.h"
#include "Settings.h"
#include "editor/EditorGui.h"
#include "editor/MarkdownView.h"
#include "io/File.h"
#include "support/MenuKeys.h"
#include "support/PlayerRun.h"
#include "ui/WindowSdl.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using Kind = MarkdownView::Kind;

// One text holds each kind of block in turn, and the parsed list is compared by position, so a
// block added to the input needs its entry at the same place in the expected list.
TEST(MarkdownViewTest, ReadsTheBlocksTheManualUses) {
    // The backslashes are doubled for C++ only: the Markdown itself reads \* and \|. The escaped
    // pipe belongs to its cell, so the table row still has two cells, the first reading --a=<x|y>.
    MarkdownView view(
        "# Engine manual\n"
        "\n"
        "A paragraph of `code` and **bold**\n"
        "over two lines, with [a link](https://example.org).\n"
        "\n"
        "## Keys\n"
        "- first item\n"
        "  continued\n"
        "  - nested \\* item\n"
        "3. numbered\n"
        "\n"
        "| Key | Action |\n"
        "|---|:---|\n"
        "| `--a=<x\\|y>` | Does **a**. |\n"
        "\n"
        "```json\n"
        "{\n"
        "\n"
        "    \"gui\": {}\n"
        "}\n"
        "```\n"
        "#notaheading\n");
    struct Expected {
        Kind kind;
        int level;
        std::string text;
    };
    // The level is the depth of a heading, and for a list item its nesting: 0 at the margin, 1
    // when indented by two spaces. A numbered item is a BULLET too and keeps "3. " in its text.
    // Code keeps its blank line and indentation, but neither the fences nor a last line break.
    const std::vector<Expected> expected = {
        {Kind::HEADING, 1, "Engine manual"},
        {Kind::PARAGRAPH, 0, "A paragraph of code and bold over two lines, with a link."},
        {Kind::HEADING, 2, "Keys"},
        {Kind::BULLET, 0, "first item continued"},
        {Kind::BULLET, 1, "nested * item"},
        {Kind::BULLET, 0, "3. numbered"},
        {Kind::TABLE, 0, ""},
        {Kind::CODE, 0, "{\n\n    \"gui\": {}\n}"},
        {Kind::PARAGRAPH, 0, "#notaheading"},
    };
    const std::vector<MarkdownView::Block>& blocks = view.getBlocks();
    // A wrong count ends the test here, because the loop below reads blocks by the indices of the
    // expected list.
    ASSERT_EQ(blocks.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(blocks[i].kind, expected[i].kind) << i;
        EXPECT_EQ(blocks[i].level, expected[i].level) << i;
        EXPECT_EQ(blocks[i].text, expected[i].text) << i;
    }
    const std::vector<std::vector<std::string>> rows = {{"Key", "Action"}, {"--a=<x|y>", "Does a."}};
    // Block 6 is the table. Its text is empty and its cells are in rows, with the header as the
    // first row and the |---| line left out.
    EXPECT_EQ(blocks[6].rows, rows);
}

// The manual opened from the Help menu in the tool: a click on a heading of its contents
// scrolls the text to that heading.
TEST(MarkdownViewTest, AHeadingClickedInTheContentsScrollsTheManualThere) {
    test::PlayerRun run;
    run.write("Demo.js", "Demo.prototype.init = function() {};\nDemo.prototype.run = function() {};\n");
    Settings::gui.tool = true;
    Settings::gui.editor = true;
    ASSERT_TRUE(run.start(1280, 720));
    EnginePlayer& player = run.player();
    player.setPaused(true);
    player.getEditorGui().openDocumentation = true;
    // Dear ImGui finds a window by name only after a frame has drawn it, so frames must run before
    // the lookup.
    for (int i = 0; i < 3; i++) {
        player.processFrame();
    }
    ImGuiWindow* manual = ImGui::FindWindowByName("Documentation");
    ASSERT_NE(manual, nullptr);
    ImGuiWindow* contents = nullptr;
    ImGuiWindow* text = nullptr;
    // The child with "/contents" in its name is the contents; any other child counts as the text.
    // A further child window in the manual would need its own case here.
    for (ImGuiWindow* child : manual->DC.ChildWindows) {
        std::string name = child->Name;
        (name.find("/contents") != std::string::npos ? contents : text) = child;
    }
    ASSERT_NE(contents, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Scroll.y, 0.0f);

    // The contents list the headings of the first two levels, one line each.
    int line = 0;
    // Stays -1 when no heading matches, which the assertion after the loop reports.
    int settingsLine = -1;
    File file("_embedded/README.md");
    file.load();
    MarkdownView parsed(std::string(reinterpret_cast<const char*>(file.getData()), file.getDataLength()));
    for (const MarkdownView::Block& block : parsed.getBlocks()) {
        // Deeper headings have no line in the contents, so counting them would put the click too
        // low.
        if (block.kind == Kind::HEADING && block.level <= 2) {
            if (block.text == "Settings file") {
                settingsLine = line;
            }
            line++;
        }
    }
    ASSERT_GE(settingsLine, 0) << "the manual has a \"Settings file\" section";
    float lineHeight = ImGui::GetTextLineHeightWithSpacing();
    int x = static_cast<int>(contents->ContentRegionRect.Min.x + 20.0f);
    int y = static_cast<int>(contents->ContentRegionRect.Min.y + (static_cast<float>(settingsLine) + 0.5f) * lineHeight);
    ASSERT_LT(static_cast<float>(y), contents->InnerRect.Max.y) << "the heading is in view in the contents";

    SDL_Window* sdlWindow = dynamic_cast<WindowSdl*>(player.getWindow())->getSdlWindow();
    // The pointer gets a frame of its own, so the heading is hovered before the button goes down.
    test::pushMouseMotion(sdlWindow, x, y);
    player.processFrame();
    test::pushMouseButton(sdlWindow, x, y, true);
    for (int i = 0; i < 4; i++) {
        player.processFrame();
    }
    EXPECT_GT(text->Scroll.y, 100.0f) << "the text moved down to the section";
    // Paragraphs wrap at the window's edge instead of running past it.
    EXPECT_LE(text->ContentSize.x, text->Size.x);
}

}  // namespace

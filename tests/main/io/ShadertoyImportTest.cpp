// The Shadertoy importer: exports written here are turned into demo folders that play what
// their passes imply; what cannot be imported is named; broken or hostile exports are refused
// without a file written.

#include "Settings.h"
#include "io/ShadertoyImport.h"
#include "support/PlayerRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Builds one entry of the export's 'renderpass' list. Both lists default to json::array() because
// a default-made json value is null, which would not be a list.
json pass(const std::string& type, const std::string& name, const std::string& code, json inputs = json::array(),
          json outputs = json::array()) {
    return {{"type", type}, {"name", name}, {"code", code}, {"inputs", inputs}, {"outputs", outputs}, {"description", ""}};
}

// Takes the id as json because the exports here use both text ids such as "4dXGR8" and numbers
// such as 258. The channel is not checked here, which lets a test ask for channel 7.
json input(int channel, const std::string& ctype, json id, json sampler = {{"filter", "linear"}, {"wrap", "clamp"}}) {
    return {{"channel", channel}, {"ctype", ctype}, {"id", id}, {"sampler", sampler}, {"published", 1}};
}

// Wraps a pass list in the outer object the importer looks for. The list goes in as given, so an
// empty or spoilt one can be wrapped too; the name becomes the demo's title.
json shader(json renderpasses, const std::string& name = "Test toy") {
    return {{"Shader", {{"ver", "0.1"}, {"info", {{"id", "abc123"}, {"name", name}, {"username", "us"}, {"description", "A toy."}}},
                        {"renderpass", renderpasses}}}};
}

// Red shows channel 0 and green channel 1, so a single pixel tells what both channels read. Blue
// is a constant 0.25 (0.25 * 255 = 63.75, so 64), which proves that the pass draws even when its
// channels were left out.
const char* const IMAGE = "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                          "    vec2 uv = fragCoord / iResolution.xy;\n"
                          "    fragColor = vec4(texture(iChannel0, uv).r, texture(iChannel1, uv).r, 0.25, 1.0);\n}\n";

// Common, a buffer that adds a sixteenth to its own last frame, and a buffer that halves it.
// Imports into a new folder, then hands the written files to the player's data folder.
ShadertoyImport importInto(test::PlayerRun& run, const json& export_) {
    // This folder belongs to the call alone, so everything the player needs has to be copied out
    // of it before returning.
    test::TempDir exports;
    ShadertoyImport imported = ShadertoyImport::importFile(exports.write("export.json", export_.dump()), exports.file("demo"));
    // The text is read back from the folder rather than taken from the import result, so the
    // player runs what really reached the disk.
    for (const auto& file : imported.files) {
        run.write(file.first, test::readFile(exports.file("demo/" + file.first)));
    }
    return imported;
}

// The image pass stands first although it is drawn last, and passes are tied together by ids
// alone: a pass reads whichever buffer lists the same id among its outputs. Buffer A has 4dXGR8 as
// both input and output, which makes it its own feedback; Buffer B reads that id too and puts out
// 258.
json feedbackChain() {
    return shader(json::array({
        pass("image", "Image", IMAGE, json::array({input(0, "buffer", "4dXGR8"), input(1, "buffer", 258)}), json::array({{{"id", "4dfGRr"}, {"channel", 0}}})),
        pass("common", "Common", "const float STEP = 1.0 / 16.0;\n"),
        pass("buffer", "Buffer A",
             "void mainImage(out vec4 O, vec2 U) {\n    O = texture(iChannel0, U / iResolution.xy) + vec4(STEP);\n}\n",
             json::array({input(0, "buffer", "4dXGR8", {{"filter", "nearest"}, {"wrap", "clamp"}})}),
             json::array({{{"id", "4dXGR8"}, {"channel", 0}}})),
        pass("buffer", "Buffer B",
             "void mainImage(out vec4 O, in vec2 U) {\n    O = texture(iChannel0, U / iResolution.xy) * 0.5;\n}\n",
             json::array({input(0, "buffer", "4dXGR8")}), json::array({{{"id", 258}, {"channel", 0}}})),
    }));
}

// Checks the import twice: first the definition text, where ids must have become buffer names,
// then a rendered pixel, which comes out right only if feedback and drawing order work as well.
TEST(ShadertoyImportTest, ImportedFeedbackChainPlaysWhatItsPassesImply) {
    test::PlayerRun run;
    ShadertoyImport imported = importInto(run, feedbackChain());
    ASSERT_TRUE(imported.error.empty()) << imported.error;
    EXPECT_TRUE(imported.warnings.empty());
    std::string demo = test::readFile(run.root() + "/data/Demo.js");
    EXPECT_NE(demo.find("common: \"common.fs\""), std::string::npos) << demo;
    // The nearest filter has to be spelled out, so this channel is an object; the linear, clamped
    // inputs of the image pass below are plain names.
    EXPECT_NE(demo.find("bufferA: {file: \"bufferA.fs\", channels: [{\"filter\":\"nearest\",\"name\":\"bufferA\"}]}"), std::string::npos)
        << demo;
    EXPECT_NE(demo.find("image: {file: \"image.fs\", channels: [\"bufferA\",\"bufferB\"]}"), std::string::npos) << demo;

    ASSERT_TRUE(run.start(32, 18));
    // A gains 1/16 with each rendered frame whatever the time is, so the number of turns decides
    // the result and the 1/30 second steps do not.
    for (int frame = 0; frame < 6; frame++) {
        run.renderAt(frame / 30.0);
    }
    // In the middle of the 32 x 18 canvas, A is 6/16 * 255 = 95.6 and B is half of it, 47.8. Had B
    // read A's previous frame, it would show 5/32 * 255, about 40, well outside the tolerance of
    // 1.
    std::array<int, 4> pixel = run.canvas().at(16, 9);
    EXPECT_NEAR(pixel[0], 96, 1) << "A after six frames: 6/16";
    EXPECT_NEAR(pixel[1], 48, 1) << "B halves this frame's A";
    EXPECT_NEAR(pixel[2], 64, 1);
}

// The passes are given as image, sound, buffer, while the channel warnings are expected for the
// buffer before the image, so the order of the warnings is part of what is checked.
TEST(ShadertoyImportTest, WhatCannotBeImportedIsNamedOnceEachAndTheRestPlays) {
    json export_ = shader(json::array({
        pass("image", "Image", IMAGE,
             json::array({input(0, "texture", "XdX3Rn"), input(1, "cubemap", "XsX3zn"), input(2, "music", "4sXGzn"),
                          input(3, "volume", "4sfGRr")})),
        pass("sound", "Sound", "vec2 mainSound(int samp, float time) { return vec2(0.0); }\n"),
        pass("buffer", "Buffer C", "void mainImage(out vec4 O, vec2 U) { O = vec4(1.0); }\n",
             json::array({input(0, "webcam", "4dfGRn"), input(1, "buffer", "XdfGR8")}), json::array({{{"id", "4sXGR8"}, {"channel", 0}}})),
    }));
    // This one input gets a src, and its warning has to quote that path. The cubemap and the
    // volume have none and are named by their kind.
    export_["Shader"]["renderpass"][0]["inputs"][0]["src"] = "/media/a/0123456789abcdef.png";
    test::PlayerRun run;
    ShadertoyImport imported = importInto(run, export_);
    ASSERT_TRUE(imported.error.empty()) << imported.error;
    // Passes as found, then the channels of each pass in drawing order (buffers, image).
    const char* expected[] = {"'Sound' (a sound pass) is left out",
                              "iChannel0 of 'Buffer C' (a webcam) is left out",
                              "iChannel1 of 'Buffer C' reads buffer 'XdfGR8', which is not among the passes imported",
                              "iChannel0 of 'Image' (Shadertoy's texture '/media/a/0123456789abcdef.png') is left out",
                              "iChannel1 of 'Image' (a cubemap) is left out",
                              "iChannel2 of 'Image' (Shadertoy's music) is not imported; the channel plays the demo's own song",
                              "iChannel3 of 'Image' (a volume) is left out"};
    // Stops the test on a wrong count, since the loop below indexes the warnings by position. The
    // exact count also shows that nothing is reported twice.
    ASSERT_EQ(imported.warnings.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); i++) {
        EXPECT_NE(imported.warnings[i].find(expected[i]), std::string::npos) << imported.warnings[i];
    }
    // The warnings are in the demo too, for whoever opens it later.
    EXPECT_NE(test::readFile(run.root() + "/data/Demo.js").find("(a sound pass) is left out"), std::string::npos);

    ASSERT_TRUE(run.start(32, 18));
    run.renderAt(0.5);
    EXPECT_NEAR(run.canvas().at(16, 9)[2], 64, 1) << "the image pass draws";
}

// One export to refuse: what labels the failure output, text is the file's content byte for byte,
// and reason must occur somewhere in the error.
struct Refused {
    const char* what;
    std::string text;
    const char* reason;
};

// The entries built with shader() are well formed apart from one flaw each, so the expected reason
// can be tied to that flaw. The others fail earlier: cut-off JSON, a bare number, and 5000 nested
// brackets against a depth limit of 32.
std::vector<Refused> refusedExports() {
    json noCode = shader(json::array({pass("image", "Image", IMAGE)}));
    noCode["Shader"]["renderpass"][0]["code"] = 42;
    json badChannel = shader(json::array({pass("image", "Image", IMAGE, json::array({input(7, "keyboard", "4dXGRr")}))}));
    // Twenty passes under the same name; the expected reason speaks of their number, so the count
    // has to be refused before the repeated name matters.
    json manyPasses = shader(json::array());
    for (int i = 0; i < 20; i++) {
        manyPasses["Shader"]["renderpass"].push_back(pass("buffer", "Buffer A", IMAGE));
    }
    // The length 15 is the 14 visible characters plus the NUL; without it the string would end
    // before the NUL. dump() writes it as an escape, so the JSON stays valid and the NUL turns up
    // only once the text is parsed.
    std::string nul = shader(json::array({pass("image", "Image", std::string("void main() {}\0", 15))})).dump();
    return {
        {"not JSON", "{\"Shader\": {\"renderpass\": [", "not valid JSON"},
        {"nested brackets", std::string(5000, '[') + std::string(5000, ']'), "nests deeper than 32 levels"},
        {"no passes", shader(json::array()).dump(), "no 'renderpass' list"},
        {"no image pass", shader(json::array({pass("buffer", "Buffer A", IMAGE)})).dump(), "no image pass"},
        {"code that is no text", noCode.dump(), "has no 'code' text"},
        {"channel 7", badChannel.dump(), "has channel 7; channels are 0 to 3"},
        {"twenty passes", manyPasses.dump(), "20 render passes"},
        {"NUL in the code", nul, "NUL character"},
        {"a number", "42", "no Shadertoy shader object"},
        {"inputs that are no list", [] {
             // Needs a lambda because the list is replaced by text after the export has been
             // built.
             json inputs = shader(json::array({pass("image", "Image", IMAGE)}));
             inputs["Shader"]["renderpass"][0]["inputs"] = "all of them";
             return inputs.dump();
         }(), "is not a list of at most 8 inputs"},
    };
}

TEST(ShadertoyImportTest, BrokenOrHostileExportsAreRefusedWithTheReasonAndNothingWritten) {
    test::TempDir dir;
    std::vector<Refused> refusals = refusedExports();
    for (size_t i = 0; i < refusals.size(); i++) {
        const Refused& refused = refusals[i];
        SCOPED_TRACE(refused.what);
        // Each case gets a folder name of its own, so a folder left by one case cannot be mistaken
        // for the work of the next.
        std::string folder = dir.file("demo-" + std::to_string(i));
        ShadertoyImport imported = ShadertoyImport::importFile(dir.write("export.json", refused.text), folder);
        EXPECT_NE(imported.error.find(refused.reason), std::string::npos) << imported.error;
        EXPECT_NE(imported.error.find("export.json"), std::string::npos) << imported.error;
        // Not even an empty folder may remain, so the export has to be checked in full before the
        // folder is created.
        EXPECT_FALSE(std::filesystem::exists(folder));
    }
}

TEST(ShadertoyImportTest, CodeLongerThanTheShaderLimitIsRefused) {
    test::SettingsGuard settings;
    // The limit is 1 kilobyte and the code is 2048 spaces plus IMAGE. Leading spaces do not harm a
    // shader, which leaves the length as the ground for refusal.
    Settings::limits.maxShaderKilobytes = 1;
    ShadertoyImport imported =
        ShadertoyImport::fromJson(shader(json::array({pass("image", "Image", std::string(2048, ' ') + IMAGE)})).dump(), "big.json");
    EXPECT_NE(imported.error.find("more than limits.maxShaderKilobytes (1)"), std::string::npos) << imported.error;
    EXPECT_TRUE(imported.files.empty());
}

TEST(ShadertoyImportTest, NamesFromTheExportNeverBecomeFileNamesOrLeaveTheComment) {
    // The pass names are paths leading out of the folder; the title tries to close a comment,
    // start a statement, and carry a newline and a control character.
    json export_ = shader(json::array({pass("image", "../../../tmp/evil", IMAGE), pass("buffer", "/etc/passwd", IMAGE)}),
                          "*/ loggerError('injected'); /*\n\x01");
    ShadertoyImport imported = ShadertoyImport::fromJson(export_.dump(), "hostile.json");
    ASSERT_TRUE(imported.error.empty()) << imported.error;
    std::vector<std::string> names;
    for (const auto& file : imported.files) {
        names.push_back(file.first);
    }
    // File names come from the kind of pass and never from its name. The list is in byte order,
    // where the capital D comes before the small letters.
    EXPECT_EQ(names, (std::vector<std::string>{"Demo.js", "bufferA.fs", "image.fs", "script.json"}));
    const std::string& demo = imported.files["Demo.js"];
    // The title is a string in the definition and a comment that cannot be closed early.
    EXPECT_EQ(demo.find("*/ loggerError"), std::string::npos) << demo;
    // The closing mark is split into "* /", and the newline and control character together leave
    // one space before the closing quote.
    EXPECT_NE(demo.find("name: \"* / loggerError('injected'); /* \""), std::string::npos) << demo;
}

TEST(ShadertoyImportTest, ImportNeverWritesOverAFileOrThroughALink) {
    test::TempDir dir;
    // Inside this test json is the path of the export and hides the type alias of the same name.
    std::string json = dir.write("export.json", feedbackChain().dump());
    std::string victim = dir.write("victim.txt", "keep me");
    struct Occupied {
        const char* what;
        std::function<void(const std::string& folder)> prepare;
    };
    const Occupied cases[] = {
        {"an earlier Demo.js", [](const std::string& folder) { test::writeFile(folder + "/Demo.js", "// mine"); }},
        {"a link in place of a pass",
         [&victim](const std::string& folder) { std::filesystem::create_symlink(victim, folder + "/bufferA.fs"); }},
    };
    for (const Occupied& occupied : cases) {
        SCOPED_TRACE(occupied.what);
        // The fourth character of the label tells the folders apart: demo-e for "an earlier
        // Demo.js" and demo-i for "a link in place of a pass". A new case needs a different fourth
        // character, or it would share a folder with another.
        std::string folder = dir.file(std::string("demo-") + occupied.what[3]);
        // The folder must exist before prepare runs, because both cases put something into it.
        std::filesystem::create_directories(folder);
        occupied.prepare(folder);
        ShadertoyImport imported = ShadertoyImport::importFile(json, folder);
        EXPECT_NE(imported.error.find("exists already; import into a new or empty folder (nothing was written)"), std::string::npos)
            << imported.error;
        // Nothing occupies image.fs in either case, so its absence shows that all targets are
        // checked before the first one is written.
        EXPECT_FALSE(std::filesystem::exists(folder + "/image.fs"));
    }
    // Writing bufferA.fs through the link would have replaced this text.
    EXPECT_EQ(test::readFile(victim), "keep me");
}

}  // namespace

// A downloaded demo folder in which a file the engine reads is a FIFO or a device: the engine
// names the file in its log and plays on to the demo's end, instead of waiting for a writer
// that never comes (or reading /dev/zero for ever). Each case runs the engine as a child with a
// deadline, so a regression fails the case instead of hanging the suite.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const NOT_REGULAR = "is not a regular file (a FIFO or device?)";
// A link to a device leads outside the demo's folders, which is refused before any open.
const char* const OUTSIDE = "a demo reads only files inside its project folder";

// Demo.js through the script framework, drawing one definition for the demo's whole length.
std::string demoDrawing(const std::string& definition) {
    return "Demo.prototype.init = function() {\n"
           "    this.loader.addAnimation({start: 0, duration: 10, " + definition + "});\n"
           "};\n";
}

const char* const MODEL_WITH_MATERIAL =
    "mtllib model.mtl\n"
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
    "usemtl skin\nf 1/1 2/2 3/3\n";

TEST(UnreadableDemoFilesTest, AFifoOrDeviceInPlaceOfAnyDemoFileIsNamedInTheLogNotWaitedOn) {
    struct Case {
        const char* kind;
        std::string demo;          // Demo.js; none when the case makes Demo.js itself unreadable
        std::string song;          // script.json's song
        std::vector<std::pair<std::string, std::string>> files;  // other regular files
        std::string unreadable;    // under data/
        const char* device;        // a link to this device instead of a FIFO, or null
        const char* reason = NOT_REGULAR;
    };
    const std::string modelDemo = demoDrawing("object: 'model.obj'");
    const Case cases[] = {
        {"picture", demoDrawing("image: 'picture.png'"), "", {}, "picture.png", nullptr},
        {"picture linked to /dev/zero", demoDrawing("image: 'picture.png'"), "", {}, "picture.png", "/dev/zero", OUTSIDE},
        {"song", demoDrawing("image: '_embedded/defaultWhite.png'"), "music.ogg", {}, "music.ogg", nullptr},
        {"song linked to /dev/urandom", demoDrawing("image: '_embedded/defaultWhite.png'"), "music.ogg", {}, "music.ogg", "/dev/urandom", OUTSIDE},
        {"shader", demoDrawing("image: '_embedded/defaultWhite.png', shader: {name: 'effect.fs'}"), "", {}, "effect.fs", nullptr},
        {"Demo.js", "", "", {}, "Demo.js", nullptr},
        {"OBJ model", modelDemo, "", {}, "model.obj", nullptr},
        {"COLLADA model", demoDrawing("object: 'model.dae'"), "", {}, "model.dae", nullptr},
        {"Blender model", demoDrawing("object: 'model.blend'"), "", {}, "model.blend", nullptr},
        {"material library", modelDemo, "", {{"model.obj", MODEL_WITH_MATERIAL}}, "model.mtl", nullptr},
        {"texture of a material", modelDemo, "",
         {{"model.obj", MODEL_WITH_MATERIAL}, {"model.mtl", "newmtl skin\nKd 1 1 1\nmap_Kd skin.png\n"}}, "skin.png", nullptr},
        {"font", demoDrawing("text: {string: 'hello', name: 'font.ttf'}"), "", {}, "font.ttf", nullptr},
        {"video", demoDrawing("image: {name: 'clip.ogv', video: {}}"), "", {}, "clip.ogv", nullptr},
        {"sync track", demoDrawing("image: '_embedded/defaultWhite.png'"), "", {}, "sync/sync_camera.track", nullptr},
        {"sync project", demoDrawing("image: '_embedded/defaultWhite.png'"), "", {}, "sync/sync.rocket", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        test::TempDir dir;
        dir.write("data/script.json", R"({"length": 0.3, "targetFps": 100, "song": ")" + c.song + R"("})");
        if (!c.demo.empty()) {
            dir.write("data/Demo.js", c.demo);
        }
        for (const auto& file : c.files) {
            dir.write("data/" + file.first, file.second);
        }
        std::string unreadable = dir.file("data/" + c.unreadable);
        std::filesystem::create_directories(std::filesystem::path(unreadable).parent_path());
        if (c.device != nullptr) {
            std::filesystem::create_symlink(c.device, unreadable);
        } else {
            ASSERT_EQ(mkfifo(unreadable.c_str(), 0600), 0);
        }

        test::ProcessResult result =
            test::runEngine({"--project-path=data", "--show-menu=false", "--fullscreen=false", "--resolution=64x36"}, dir.path(), {}, 60);
        std::string log = test::readFile(dir.file("stdout.log"));
        EXPECT_NE(result.exitCode, -1) << "still waiting a minute later\n" << log;
        // One line names the file and the reason.
        size_t reason = log.find(c.reason);
        ASSERT_NE(reason, std::string::npos) << log;
        size_t lineStart = log.rfind('\n', reason);
        std::string line = log.substr(lineStart + 1, log.find('\n', reason) - lineStart - 1);
        EXPECT_NE(line.find(c.device != nullptr ? c.unreadable : "data/" + c.unreadable), std::string::npos) << line;
    }
}

}  // namespace

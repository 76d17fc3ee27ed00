#pragma once
// The golden-image test bed: the player itself, in this process, on a data folder of its own,
// headless. A test writes the demo's files, starts the player (init and the first frame, which
// loads the demo), renders the frame at a chosen demo time, and reads back the canvas
// ("mainOutputFbo") or the window to compare with a reference (support/GoldenImage.h).
//
//     test::PlayerRun run;
//     run.write("Demo.js", "...");
//     ASSERT_TRUE(run.start(192, 108));
//     run.renderAt(2.5);
//     EXPECT_TRUE(test::matchesGolden(run.canvas(), "my-feature"));
//
// The frame is what the demo's own drawing produces (Demo.js through the built-in script
// framework, Effect.run("Demo")); renderAt() also takes a native draw function that replaces it
// for one frame, for features scripts cannot reach yet. Settings are put back and the player is
// shut down at the end.

#include "support/GoldenImage.h"
#include "support/TestSupport.h"

#include <duktape.h>

#include <functional>
#include <string>
#include <vector>

class EnginePlayer;

namespace test {

class PlayerRun {
public:
    PlayerRun();
    ~PlayerRun();
    PlayerRun(const PlayerRun&) = delete;
    PlayerRun& operator=(const PlayerRun&) = delete;

    // Writes a file under the data folder. Without a Demo.js of the test's own, the demo
    // declares and draws nothing.
    void write(const std::string& name, const std::string& content) const;
    const std::string& root() const { return dir.path(); }

    // A global function for Demo.js, registered when the script engine starts: a stand-in for
    // script bindings a test needs before they exist.
    void addNative(const char* name, duk_c_function function, duk_idx_t argumentCount);

    // Opens a window of that size and loads the demo; false when start-up failed.
    bool start(unsigned windowWidth, unsigned windowHeight);
    // Draws the frame at `seconds` of demo time (the timer stays paused there); with `draw`,
    // that function draws the frame instead of the demo.
    void renderAt(double seconds, const std::function<void()>& draw = nullptr);

    // The canvas of the last frame (the size of the window's canvas rectangle).
    RgbaImage canvas() const;
    // The whole window as last presented: the canvas fitted in, bars around it.
    RgbaImage window() const;

    EnginePlayer& player() const;

private:
    SettingsGuard settings;
    TempDir dir;
    std::string previousProjectPath;
    struct Native {
        const char* name;
        duk_c_function function;
        duk_idx_t argumentCount;
    };
    std::vector<Native> natives;
    bool started = false;
};

}  // namespace test

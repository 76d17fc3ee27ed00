// Sync tracks in the running player: the frame's row reaches shader uniforms named like a
// track, the sync-editor natives and the framework's Sync.getSyncValue in definitions.

#include "EnginePlayer.h"
#include "script/ScriptEngine.h"
#include "sync/Sync.h"
#include "sync/SyncRocket.h"
#include "support/PlayerRun.h"

#include "support/SyncTrackBytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using test::trackBytes;

// A track written to disk before the start is registered by the demo's init and then read in three
// ways for each rendered frame: as a shader uniform, through the sync-editor native and from a
// colour expression. The first and last are checked as canvas pixels, the native through values
// the script collects. At the end the player's own frame loop, not the render helper, has to move
// the row.
TEST(SyncPlayerTest, ShadersScriptsAndDefinitionsSeeTheTrackAtTheFramesRow) {
    test::PlayerRun run;
    // 120 beats per minute at 4 rows per beat: a row is 0.125 s; "level" rises from 0 at row 0
    // to 1 at row 8 (1 s).
    run.write("script.json", "{\"beatsPerMinute\": 120, \"rowsPerBeat\": 4}");
    // Halfway between the keys, at row 4, the linear ramp gives 0.5; past row 8 the last key's 1
    // holds.
    run.write("sync/sync_level.track",
              trackBytes({{0, 0.0f, SyncInterpolation::LINEAR}, {8, 1.0f, SyncInterpolation::STEP}}));
    run.write("level.fs",
              "uniform float level;\n"
              "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
              "    fragColor = vec4(level, 0.0, 0.0, 1.0);\n"
              "}\n");
    // Layer 1 fills the canvas with the shader's red. Layer 2 is scaled down over the middle and
    // tinted green by the expression, so a corner pixel shows the uniform and the centre pixel the
    // script value.
    run.write("Demo.js",
              "Demo.prototype.init = function() {\n"
              "    Sync.addSync([{name: 'level', type: 'rocket'}]);\n"
              "    this.loader.addAnimation([\n"
              "        {start: 0, duration: 10, layer: 1, image: '_embedded/defaultWhite.png',\n"
              "         shader: {name: 'level.fs'}},\n"
              "        {start: 0, duration: 10, layer: 2, image: '_embedded/defaultWhite.png',\n"
              "         scale: [{uniform2d: 0.25}],\n"
              "         color: [{r: 0, g: \"{return 255 * Sync.getSyncValue('level');}\", b: 0}]}\n"
              "    ]);\n"
              "};\n"
              "var seen = [];\n"
              "Demo.prototype.run = function() {\n"
              "    seen.push(syncEditorGetTrackCurrentValue(syncEditorGetTrack('level').ptr));\n"
              "    this.player.drawAnimation(this.loader);\n"
              "};\n");
    ASSERT_TRUE(run.start(192, 108));
    EXPECT_EQ(SyncRocket::getInstance().getRowsPerBeat(), 4.0) << "from script.json";

    struct Frame {
        double seconds;
        double value;
        int expected;  // 255 x the value
    };
    // 0.5 s is row 4, so 4 / 8 = 0.5 and 127.5 rounds to 128; 2.0 s is row 16, beyond the last
    // key. The second time lies before the first, so the value must follow the time backwards too.
    const Frame frames[] = {{0.5, 0.5, 128}, {0.25, 0.25, 64}, {2.0, 1.0, 255}};
    for (const Frame& frame : frames) {
        run.renderAt(frame.seconds);
        test::RgbaImage canvas = run.canvas();
        ASSERT_FALSE(canvas.empty());
        std::array<int, 4> corner = canvas.at(2, 2);
        std::array<int, 4> centre = canvas.at(canvas.width / 2, canvas.height / 2);
        EXPECT_NEAR(corner[0], frame.expected, 2) << "shader uniform at " << frame.seconds << " s";
        EXPECT_NEAR(centre[1], frame.expected, 2) << "Sync.getSyncValue at " << frame.seconds << " s";
        // No red at the centre means layer 2 really covers layer 1 there.
        EXPECT_EQ(centre[0], 0);
        // The last entry belongs to the frame just rendered. Strict comparison works because 0.5,
        // 0.25 and 1 are exact in binary and survive the conversion to text.
        std::string check = "if (seen[seen.length - 1] !== " + std::to_string(frame.value) +
                            ") throw new Error('syncEditorGetTrackCurrentValue gave ' + seen);";
        EXPECT_TRUE(ScriptEngine::getInstance().evalString(check.c_str())) << frame.seconds << " s";
    }
    // The frame loop itself moves the row along with the timer.
    EnginePlayer& player = run.player();
    EXPECT_EQ(player.getSync(), &Sync::getInstance());
    player.getTimer()->setTimeInSeconds(1.5);
    player.processFrame();
    // 1.5 s at 0.125 s a row is row 12.
    EXPECT_DOUBLE_EQ(SyncRocket::getInstance().getRow(), 12.0);
}

}  // namespace

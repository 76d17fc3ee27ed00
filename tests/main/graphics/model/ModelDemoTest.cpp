// Models in a running demo: hand-written OBJ and COLLADA files drawn by the framework's object
// animations, rendered headless at chosen times and read back from the canvas.

#include "EnginePlayer.h"
#include "main/graphics/model/ModelFixtures.h"
#include "support/GoldenImage.h"
#include "support/PlayerRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class ModelDemoTest : public ::testing::Test {
protected:
    void play(const std::string& demo) {
        run.write("script.json", R"({"length": 0, "graphics": {"clearColor": {"r": 0, "g": 0, "b": 0, "a": 1}}})");
        run.write("Demo.js", demo);
        startLog = test::captureOutput([this]() { started = run.start(192, 108); });
        ASSERT_TRUE(started) << startLog;
    }
    test::PlayerRun run;
    std::string startLog;
    bool started = false;
};

TEST_F(ModelDemoTest, Explore) {
    run.write("cube.obj", test::cubeObj());
    run.write("cube.mtl", test::cubeMtl());
    run.write("cube.png", test::quadrantsPng());
    run.write("box.dae", test::movingBoxDae());
    play(R"(Demo.prototype.init = function() {
        this.loader.setScene("main", {useFbo: false});
        this.loader.addAnimation([
            {start: 0, duration: 10, layer: 1, object: "cube.obj", position: [{x: -0.6, y: 0, z: 0}],
             angle: [{degreesX: 30, degreesY: 40}]},
            {start: 0, duration: 10, layer: 2, object: "box.dae"}
        ]);
    };)");
    for (double t : {0.0, 1.0, 2.0, 3.0}) {
        std::string log = test::captureOutput([&]() { run.renderAt(t); });
        test::writeRgbaPng(run.canvas(), "/tmp/x/explore" + std::to_string(static_cast<int>(t)) + ".png");
        if (t == 0.0) std::cout << startLog << log;
    }
}

}  // namespace

// Models in a running demo: hand-written OBJ and COLLADA files drawn by the framework's object,
// light and camera animations, rendered headless at chosen times and read back from the canvas.
// Shadows: a spot light casting a shadow map makes a cube darken the plane under it. Files that
// crash Assimp are refused by name while the others draw.

#include "EnginePlayer.h"
#include "Settings.h"
#include "graphics/ShaderProgramOpenGl.h"
#include "graphics/model/Model.h"
#include "io/FileRefreshManager.h"
#include "io/MemoryManager.h"
#include "main/graphics/model/ModelFixtures.h"
#include "support/GoldenImage.h"
#include "support/PlayerRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

int drawCalls = 0;

duk_ret_t countDraw(duk_context*) {
    drawCalls++;
    return 0;
}

// A spot light over the scene, the camera above and in front, and a plane of a flattened cube.
std::string sceneDemo(bool shadows, const std::string& objects) {
    return std::string(R"(Demo.prototype.init = function() {
        this.loader.setScene("main", {useFbo: false});
        this.loader.addAnimation([
            {start: 0, duration: 10, layer: 1, light: {index: 0, action: "begin"}, lightType: Light.type.SPOT,
             generateShadowMap: )") +
           (shadows ? "true" : "false") + R"(, position: [{x: 3, y: 4, z: 0}], direction: [{x: -3, y: -4, z: 0}],
             ambientColor: [{r: 60, g: 60, b: 60}], diffuseColor: [{r: 255, g: 255, b: 255}]},
            {start: 0, duration: 10, layer: 2, camera: "view", position: [{x: 0, y: 3, z: 5}], target: [{x: 0, y: 0, z: 0}]},
            )" + objects + R"(
        ]);
    };)";
}

const char* const LIT_MATERIAL = "newmtl Crate\nKa 0.2 0.2 0.2\nKd 1 1 1\nKs 0 0 0\nmap_Kd cube.png\n";

// A flattened cube is the floor and the cube stands on it; the light comes from +x, so the
// shadow falls on the floor left of the cube. The light casts shadows for the first two seconds
// and not after. The scene draws into a frame buffer of its own or straight to the canvas.
std::string shadowDemo(bool ownFrameBuffer) {
    std::string scene = ownFrameBuffer ? "this.loader.setScene(\"main\");" : "this.loader.setScene(\"main\", {useFbo: false});";
    return "Demo.prototype.init = function() {\n" + scene + R"(
        var light = {layer: 1, light: {index: 0, action: "begin"}, lightType: Light.type.SPOT,
            position: [{x: 3, y: 4, z: 0}], direction: [{x: -3, y: -4, z: 0}],
            ambientColor: [{r: 60, g: 60, b: 60}], diffuseColor: [{r: 255, g: 255, b: 255}]};
        var shadowing = JSON.parse(JSON.stringify(light));
        shadowing.start = 0; shadowing.duration = 2; shadowing.generateShadowMap = true;
        var plain = JSON.parse(JSON.stringify(light));
        plain.start = 2; plain.duration = 8; plain.generateShadowMap = false;
        this.loader.addAnimation([shadowing, plain,
            {start: 0, duration: 10, layer: 2, camera: "view", position: [{x: 0, y: 3, z: 5}], target: [{x: 0, y: 0, z: 0}]},
            {start: 0, duration: 10, layer: 3, object: "cube.obj", position: [{x: 0, y: 0.5, z: 0}]},
            {start: 0, duration: 10, layer: 4, object: "cube.obj", position: [{x: 0, y: -0.05, z: 0}],
             scale: [{x: 6, y: 0.1, z: 6}]},
            {start: 0, duration: 10, layer: 5, objectFunction: "{countDraw();}"}
        ]);
    )" + (ownFrameBuffer ? R"(
        this.loader.setScene("show", {useFbo: false});
        this.loader.addAnimation([{start: 0, duration: 10, layer: 1, image: "mainSceneFbo.color.fbo"}]);
        this.loader.addSceneToTimeline([{scene: "main", start: 0, duration: 10},
                                        {scene: "show", start: 0, duration: 10, layer: 2}]);)"
                         : "") + "\n};";
}

class ModelDemoTest : public ::testing::Test {
protected:
    void play(const std::string& demo) {
        run.write("script.json", R"({"length": 0, "graphics": {"clearColor": {"r": 0, "g": 0, "b": 0, "a": 1}}})");
        run.write("Demo.js", demo);
        startLog = test::captureOutput([this]() { started = run.start(192, 108); });
        ASSERT_TRUE(started) << startLog;
    }
    void writeCube(const char* material = LIT_MATERIAL) {
        run.write("cube.obj", test::cubeObj());
        run.write("cube.mtl", material);
        run.write("cube.png", test::quadrantsPng());
    }
    std::string frameLog(double seconds) {
        return test::captureOutput([this, seconds]() { run.renderAt(seconds); });
    }
    // Brightness (r + g + b) of the canvas pixel at (x, y) from the top left.
    int brightness(int x, int y) const {
        std::array<int, 4> pixel = run.canvas().at(x, y);
        return pixel[0] + pixel[1] + pixel[2];
    }
    // The brightest pixel where sceneDemo's camera sees a cube standing at (0, 0.5, 0).
    int brightestOfTheStandingCube() const {
        int brightest = 0;
        for (int y = 34; y <= 46; y++) {
            for (int x = 90; x <= 102; x++) {
                brightest = std::max(brightest, brightness(x, y));
            }
        }
        return brightest;
    }

    test::PlayerRun run;
    std::string startLog;
    bool started = false;
};

TEST_F(ModelDemoTest, TexturedObjCubeTurnsUnderItsLight) {
    writeCube();
    // A point light beside the camera: three faces lit, each showing the whole picture.
    play(R"(Demo.prototype.init = function() {
        this.loader.setScene("main", {useFbo: false});
        this.loader.addAnimation([
            {start: 0, duration: 10, layer: 1, light: {index: 0, action: "begin"}, lightType: Light.type.POINT,
             position: [{x: 2, y: 3, z: 4}], ambientColor: [{r: 60, g: 60, b: 60}], diffuseColor: [{r: 255, g: 255, b: 255}]},
            {start: 0, duration: 10, layer: 2, camera: "view", position: [{x: 0, y: 1.5, z: 2.2}], target: [{x: 0, y: 0, z: 0}]},
            {start: 0, duration: 10, layer: 3, object: "cube.obj", angle: [{degreesY: 0}, {duration: 10, degreesY: 360}]}
        ]);
    };)");
    EXPECT_TRUE(test::logHeaders(frameLog(0.0), "WARNING").empty());
    for (double seconds : {1.0, 2.5}) {
        std::string log = frameLog(seconds);
        EXPECT_TRUE(test::logHeaders(log, "WARNING").empty()) << log;
        EXPECT_TRUE(test::matchesGolden(run.canvas(), "model-obj-cube-" + std::to_string(static_cast<int>(seconds * 10))));
    }
}

// Blender's OBJ export writes "Ka 1 1 1" beside the picture: under a light with its default
// (white) ambient the surface shows the picture, not a solid white the ambient term painted.
TEST_F(ModelDemoTest, AWhiteAmbientMaterialWithAPictureShowsThePicture) {
    writeCube(test::cubeMtl().c_str());
    play(R"(Demo.prototype.init = function() {
        this.loader.setScene("main", {useFbo: false});
        this.loader.addAnimation([
            {start: 0, duration: 10, layer: 1, light: {index: 0, action: "begin"}, lightType: Light.type.POINT,
             position: [{x: 2, y: 3, z: 4}]},
            {start: 0, duration: 10, layer: 2, camera: "view", position: [{x: 0, y: 1.5, z: 2.2}], target: [{x: 0, y: 0, z: 0}]},
            {start: 0, duration: 10, layer: 3, object: "cube.obj"}
        ]);
    };)");
    frameLog(1.0);
    test::RgbaImage canvas = run.canvas();
    int coloured = 0;
    int white = 0;
    for (int y = 0; y < canvas.height; y++) {
        for (int x = 0; x < canvas.width; x++) {
            std::array<int, 4> p = canvas.at(x, y);
            int most = std::max({p[0], p[1], p[2]});
            int least = std::min({p[0], p[1], p[2]});
            coloured += most > 150 && least < 90 ? 1 : 0;
            white += least > 240 ? 1 : 0;
        }
    }
    EXPECT_GT(coloured, 500) << "the picture's red, green, blue and yellow quarters show";
    EXPECT_LT(white, 50);
}

TEST_F(ModelDemoTest, EveryActiveLightAddsItsOwnColourFromItsOwnSide) {
    // A white cube seen from front-right-above: its +x face on the right of the picture, its
    // +z face on the left, its top above. A red light shines along -x, a blue one along -z.
    writeCube("newmtl Crate\nKa 0 0 0\nKd 1 1 1\nKs 0 0 0\n");
    play(R"(Demo.prototype.init = function() {
        this.loader.setScene("main", {useFbo: false});
        var light = function(index, direction, colour) {
            return {start: 0, duration: 10, layer: 1 + index, light: {index: index, action: "begin"},
                    lightType: Light.type.DIRECTIONAL, direction: [direction], ambientColor: [{r: 0, g: 0, b: 0}],
                    diffuseColor: [colour]};
        };
        this.loader.addAnimation([
            light(0, {x: -1, y: 0, z: 0}, {r: 255, g: 0, b: 0}),
            light(1, {x: 0, y: 0, z: -1}, {r: 0, g: 0, b: 255}),
            {start: 0, duration: 10, layer: 3, camera: "view", position: [{x: 2.5, y: 2, z: 2.5}], target: [{x: 0, y: 0, z: 0}]},
            {start: 0, duration: 10, layer: 4, object: "cube.obj"}
        ]);
    };)");
    frameLog(0.5);
    std::string log = frameLog(1.0);
    EXPECT_TRUE(test::logHeaders(log, "WARNING").empty()) << log;
    // Where each colour lies: the average column of its pixels, and how many there are.
    test::RgbaImage canvas = run.canvas();
    double redColumns = 0, blueColumns = 0;
    int reds = 0, blues = 0, greens = 0;
    for (int y = 0; y < 108; y++) {
        for (int x = 0; x < 192; x++) {
            std::array<int, 4> pixel = canvas.at(x, y);
            if (pixel[0] > 100 && pixel[2] < 30) {
                redColumns += x;
                reds++;
            } else if (pixel[2] > 100 && pixel[0] < 30) {
                blueColumns += x;
                blues++;
            }
            greens += pixel[1] > 30 ? 1 : 0;
        }
    }
    ASSERT_GT(reds, 200);
    ASSERT_GT(blues, 200);
    EXPECT_GT(redColumns / reds, 96.0);
    EXPECT_LT(blueColumns / blues, 96.0);
    EXPECT_EQ(greens, 0);
}

TEST_F(ModelDemoTest, ColladaNodeAnimationMovesTheNodeAndEndsOnItsOwnTransform) {
    run.write("box.dae", test::movingBoxDae());
    play(R"(Demo.prototype.init = function() {
        this.loader.setScene("main", {useFbo: false});
        this.loader.addAnimation([
            {start: 0, duration: 10, layer: 1, light: {index: 0, action: "begin"}, lightType: Light.type.POINT,
             position: [{x: 0, y: 0, z: 3}], ambientColor: [{r: 60, g: 60, b: 60}], diffuseColor: [{r: 255, g: 255, b: 255}],
             specularColor: [{r: 0, g: 0, b: 0}]},
            {start: 0, duration: 10, layer: 2, object: "box.dae"}
        ]);
    };)");
    // The square's centre column on the canvas: x -1 at 0 s, 0 at 1 s, 1 at 2 s; after the last
    // key the channel's default state gives the node's own transform (x 0) back.
    struct Moment {
        double seconds;
        const char* golden;
        double minimum;
        double maximum;
    };
    const Moment moments[] = {
        {0.0, "model-dae-box-0", 10.0, 50.0},
        {1.0, "model-dae-box-10", 86.0, 106.0},
        {2.0, "model-dae-box-20", 142.0, 182.0},
        {3.0, "model-dae-box-30", 86.0, 106.0},
    };
    for (const Moment& moment : moments) {
        run.renderAt(moment.seconds);
        test::RgbaImage canvas = run.canvas();
        double sum = 0.0;
        int count = 0;
        for (int y = 0; y < canvas.height; y++) {
            for (int x = 0; x < canvas.width; x++) {
                if (canvas.at(x, y)[0] > 100) {
                    sum += x;
                    count++;
                }
            }
        }
        ASSERT_GT(count, 100) << moment.seconds;
        double centre = sum / count;
        EXPECT_GE(centre, moment.minimum) << moment.seconds;
        EXPECT_LE(centre, moment.maximum) << moment.seconds;
        EXPECT_TRUE(test::matchesGolden(canvas, moment.golden));
    }
}

TEST_F(ModelDemoTest, BrokenOrMissingModelsAreNamedAndTheDemoGoesOn) {
    writeCube();
    run.write("broken.dae", "<?xml version=\"1.0\"?><COLLADA><library_geometries><geometry");
    play(sceneDemo(false, R"({start: 0, duration: 10, layer: 3, object: "broken.dae"},
            {start: 0, duration: 10, layer: 4, object: "missing.obj"},
            {start: 0, duration: 10, layer: 5, object: "../cube.obj"},
            {start: 0, duration: 10, layer: 6, object: "cube.obj", position: [{x: 0, y: 0.5, z: 0}],
             nodes: {Wheel: {scale: [{x: 2}]}}})"));
    for (const char* message : {"ERROR:\nCould not load file. file:'", "ERROR:\nModel file not found. file:'missing.obj'",
                                "ERROR:\nModel file name leaves the project folder, not loaded. file:'../cube.obj'"}) {
        EXPECT_NE(startLog.find(message), std::string::npos) << message << "\n" << startLog;
    }
    EXPECT_NE(startLog.find("broken.dae', error:"), std::string::npos) << startLog;
    // The good cube still draws, frame after frame, without a message per frame; the node it
    // does not have is named once.
    std::string frames;
    for (double seconds : {1.0, 2.0, 3.0}) {
        std::string log = frameLog(seconds);
        frames += log;
        EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;
        EXPECT_GT(brightestOfTheStandingCube(), 30) << seconds;
    }
    std::string all = startLog + frames;
    std::string warning = "Node name not recognized! node:'Wheel', model:'" + run.root() + "/data/cube.obj'";
    size_t first = all.find(warning);
    EXPECT_NE(first, std::string::npos) << all;
    EXPECT_EQ(all.find(warning, first + 1), std::string::npos) << all;
}

TEST_F(ModelDemoTest, ModelsThatCrashTheImporterAreRefusedByNameAndTheOthersDraw) {
    // Each of these crashes Assimp (a segmentation fault in a process of its own): nodes nested
    // 10,000 and 100,000 deep, nodes that instantiate each other in a circle, a float array
    // without its count. The import helper takes the crash; the player names the file.
    struct Hostile {
        const char* name;
        std::string content;
    };
    const Hostile files[] = {{"deep.dae", test::nestedNodesDae(10000)},
                             {"deeper.dae", test::nestedNodesDae(100000)},
                             {"cycle.dae", test::nodeCycleDae()},
                             {"uncounted.dae", test::floatArrayWithoutCountDae()}};
    writeCube();
    std::string objects;
    int layer = 3;
    for (const Hostile& file : files) {
        run.write(file.name, file.content);
        objects += "{start: 0, duration: 10, layer: " + std::to_string(layer++) + ", object: \"" + file.name + "\"},\n";
    }
    objects += R"({start: 0, duration: 10, layer: 9, object: "cube.obj", position: [{x: 0, y: 0.5, z: 0}]})";
    play(sceneDemo(false, objects));
    for (const Hostile& file : files) {
        std::string message = std::string(file.name) +
                              "', error:the importer crashed on it (" ;
        EXPECT_NE(startLog.find(message), std::string::npos) << message << "\n" << startLog;
    }
    EXPECT_NE(startLog.find("the file is damaged or made to crash programs: export it again from the modelling program"),
              std::string::npos)
        << startLog;
    std::string log = frameLog(1.0);
    EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;
    EXPECT_GT(brightestOfTheStandingCube(), 30);
}

TEST_F(ModelDemoTest, SpotLightShadowDarkensThePlaneAndTheDemoDrawsTwicePerFrame) {
    writeCube();
    run.addNative("countDraw", countDraw, 0);
    play(shadowDemo(false));
    // The light exists from the first frame's drawing on; from then every frame has its pass.
    frameLog(0.5);
    drawCalls = 0;
    std::string log = frameLog(1.0);
    EXPECT_EQ(drawCalls, 2);
    // Capturing says nothing per frame.
    EXPECT_TRUE(test::logHeaders(log, "WARNING").empty()) << log;
    test::RgbaImage shadowed = run.canvas();
    EXPECT_TRUE(test::matchesGolden(shadowed, "model-shadow"));

    // The matrix and the map reach the default program as rows of the uniform table.
    auto* program = dynamic_cast<ShaderProgramOpenGl*>(MemoryManager<ShaderProgram>::getInstance().getResource("Default", false));
    ASSERT_NE(program, nullptr);
    for (const char* uniform : {"shadowMvp", "shadow10", "drawShadows"}) {
        EXPECT_EQ(program->getUniforms().count(uniform), 1u) << uniform;
    }

    frameLog(2.5);
    drawCalls = 0;
    frameLog(3.0);
    EXPECT_EQ(drawCalls, 1);
    test::RgbaImage lit = run.canvas();

    // Left of the cube on the floor: darker with the shadow. Right of it: the same either way.
    auto sum = [](const test::RgbaImage& image, int x, int y) { return image.at(x, y)[0] + image.at(x, y)[1] + image.at(x, y)[2]; };
    EXPECT_LT(sum(shadowed, 68, 56) * 2, sum(lit, 68, 56)) << sum(shadowed, 68, 56) << " vs " << sum(lit, 68, 56);
    EXPECT_NEAR(sum(shadowed, 135, 56), sum(lit, 135, 56), 6);
}

TEST_F(ModelDemoTest, ShadowsFallInAScenesOwnFrameBufferToo) {
    writeCube();
    run.addNative("countDraw", countDraw, 0);
    play(shadowDemo(true));
    frameLog(0.5);
    frameLog(1.0);
    test::RgbaImage shadowed = run.canvas();
    frameLog(2.5);
    frameLog(3.0);
    test::RgbaImage lit = run.canvas();
    auto sum = [](const test::RgbaImage& image, int x, int y) { return image.at(x, y)[0] + image.at(x, y)[1] + image.at(x, y)[2]; };
    EXPECT_LT(sum(shadowed, 68, 56) * 2, sum(lit, 68, 56)) << sum(shadowed, 68, 56) << " vs " << sum(lit, 68, 56);
    EXPECT_NEAR(sum(shadowed, 135, 56), sum(lit, 135, 56), 6);
}

TEST_F(ModelDemoTest, ToolReloadsASavedModelAndKeepsItThroughABrokenSave) {
    Settings::gui.tool = true;
    Settings::gui.fileRefreshThreadSleep = 10;
    Settings::gui.fileModifyGracePeriod = 30;
    run.write("box.dae", test::movingBoxDae());
    play(R"(Demo.prototype.init = function() {
        this.loader.setScene("main", {useFbo: false});
        this.loader.addAnimation([
            {start: 0, duration: 10, layer: 1, light: {index: 0, action: "begin"}, lightType: Light.type.POINT,
             position: [{x: 0, y: 0, z: 3}], ambientColor: [{r: 60, g: 60, b: 60}], diffuseColor: [{r: 255, g: 255, b: 255}],
             specularColor: [{r: 0, g: 0, b: 0}]},
            {start: 0, duration: 10, layer: 2, object: "box.dae"}
        ]);
    };)");
    auto save = [this](const std::string& content) {
        std::string path = run.root() + "/data/box.dae";
        test::writeFile(path + ".saving", content);
        ASSERT_EQ(std::rename((path + ".saving").c_str(), path.c_str()), 0);
        FileRefreshManager* refresh = run.player().getFileRefreshManager();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!refresh->isModified() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(refresh->isModified());
        run.player().processFrame();
        run.renderAt(1.0);
    };
    run.renderAt(1.0);
    std::array<int, 4> red = run.canvas().at(96, 54);
    EXPECT_GT(red[0], 150);
    EXPECT_LT(red[1], 40);

    std::string green = test::movingBoxDae();
    green.replace(green.find("<color>1 0 0 1</color>"), std::string("<color>1 0 0 1</color>").size(), "<color>0 1 0 1</color>");
    std::string log = test::captureOutput([&]() { save(green); });
    std::array<int, 4> after = run.canvas().at(96, 54);
    EXPECT_LT(after[0], 40) << log;
    EXPECT_GT(after[1], 150) << log;

    // Half a file: the message names it, the green square stays.
    log = test::captureOutput([&]() { save(green.substr(0, green.size() / 2)); });
    EXPECT_NE(log.find("Could not load file. file:'" + run.root() + "/data/box.dae'"), std::string::npos) << log;
    EXPECT_GT(run.canvas().at(96, 54)[1], 150);
    Model* model = MemoryManager<Model>::getInstance().getResource("box.dae", false);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->getError());
    EXPECT_TRUE(model->isLoaded());
}

}  // namespace

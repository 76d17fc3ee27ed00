// Models imported from hand-written files: what a load makes (meshes, materials, textures),
// partial draws, the post-processing settings, files outside the project and broken files, the
// user's model limits, and numbers that cannot be drawn.

#include "Settings.h"
#include "graphics/Fbo.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/Shader.h"
#include "graphics/ShaderProgram.h"
#include "graphics/Texture.h"
#include "graphics/model/Material.h"
#include "graphics/model/Mesh.h"
#include "graphics/model/ModelAssimp.h"
#include "graphics/model/ModelFileSystem.h"
#include "graphics/model/ModelImportServer.h"
#include "graphics/model/SceneSanitizer.h"
#include "io/MemoryManager.h"
#include "main/graphics/model/ModelFixtures.h"
#include "support/ShaderTestSupport.h"

#include "io/File.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

class ModelAssimpTest : public test::ShaderTest {
protected:
    void SetUp() override {
        test::ShaderTest::SetUp();
        // The load's summary and notes are INFO.
        Settings::logger.logLevel = 2;
    }
    void TearDown() override {
        MemoryManager<Model>::getInstance().clear();
        MemoryManager<Image>::getInstance().clear();
        MemoryManager<Fbo>::getInstance().clear();
        test::ShaderTest::TearDown();
    }
    // The model of a data file, loaded; the log of the load in `log`.
    ModelAssimp* load(const std::string& name, std::string* log = nullptr, bool* loaded = nullptr) {
        auto* model = dynamic_cast<ModelAssimp*>(MemoryManager<Model>::getInstance().getResource(name, false));
        EXPECT_NE(model, nullptr) << name;
        if (model == nullptr) {
            return nullptr;
        }
        bool result = false;
        std::string output = test::captureOutput([&]() { result = model->load(); });
        if (log != nullptr) {
            *log = output;
        }
        if (loaded != nullptr) {
            *loaded = result;
        }
        return model;
    }
    // The model drawn by the default shaders in clip space (white, unlit): its pixels across the
    // middle row, '#' where it drew.
    std::string drawnRow(ModelAssimp& model) {
        ShaderProgram* program = MemoryManager<ShaderProgram>::getInstance().getResource("ModelAssimpTest", false);
        for (const char* name : {"_embedded/default.vs", "_embedded/default.fs"}) {
            Shader* shader = MemoryManager<Shader>::getInstance().getResource(name, false);
            EXPECT_TRUE(shader != nullptr && shader->load()) << name;
            program->addShader(shader);
        }
        EXPECT_TRUE(program->link());
        program->bind();
        test::IdentityMatrices identity;
        test::ColorTexture white(0, 255, 255, 255, 255);
        Graphics& graphics = Graphics::getInstance();
        graphics.setClearColor(Color(0.0, 0.0, 0.0, 1.0));
        graphics.clear();
        graphics.setColor(Color(1.0, 1.0, 1.0, 1.0));
        model.draw();
        program->unbind();
        std::string row;
        for (int x = 0; x < SIZE; x++) {
            row += test::readPixel(x, SIZE / 2)[0] > 128 ? '#' : '.';
        }
        return row;
    }
};

// Triangles the GPU draws for one draw of the mesh.
GLuint primitivesDrawn(Mesh& mesh, double end) {
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    mesh.draw(0.0, end);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint count = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
    glDeleteQueries(1, &query);
    return count;
}

TEST_F(ModelAssimpTest, ObjCubeBringsItsMeshMaterialAndTexture) {
    writeData("cube.obj", test::cubeObj());
    writeData("cube.mtl", test::cubeMtl());
    writeData("cube.png", test::quadrantsPng());
    bool loaded = false;
    std::string log;
    ModelAssimp* model = load("cube.obj", &log, &loaded);
    ASSERT_TRUE(loaded) << log;
    EXPECT_TRUE(model->isLoaded());
    ASSERT_EQ(model->getMeshCount(), 1u);
    Mesh* mesh = model->getMesh(0u);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(model->getMesh(std::string("Cube")), mesh);
    EXPECT_EQ(model->getMesh(std::string("Sphere")), nullptr);
    EXPECT_EQ(model->getMesh(1u), nullptr);
    // Six quads triangulated: 12 triangles over 24 corners (each face its own normal and UVs).
    EXPECT_EQ(mesh->getIndices().size(), 36u);
    EXPECT_EQ(mesh->getVertices().size(), 24u * 3);
    EXPECT_EQ(mesh->getNormals().size(), 24u * 3);
    EXPECT_EQ(mesh->getTexCoords().size(), 24u * 2);
    EXPECT_TRUE(mesh->isGenerated());

    Material* material = mesh->getMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material, model->getMaterial(0u));
    EXPECT_EQ(material->getName(), "Crate");
    Image* image = MemoryManager<Image>::getInstance().getResource("cube.png", false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(material->getTexture(0), image->getTexture());
    EXPECT_EQ(image->getTexture()->getType(), TextureType::DIFFUSE);
    EXPECT_NE(log.find("Loaded 3d object. file:'data/cube.obj', totalFaces:12, materials:1, meshes:1, lights:0, cameras:0, "
                       "animations:0"),
              std::string::npos)
        << log;
}

TEST_F(ModelAssimpTest, PartialDrawsDrawTheLeadingIndices) {
    writeData("cube.obj", test::cubeObj());
    writeData("cube.mtl", test::cubeMtl());
    writeData("cube.png", test::quadrantsPng());
    ModelAssimp* model = load("cube.obj");
    ASSERT_TRUE(model != nullptr && model->getMesh(0u) != nullptr);
    Mesh& mesh = *model->getMesh(0u);
    test::IdentityMatrices identity;
    // 36 indices: half is 18 indices, 6 triangles; a start other than 0 draws nothing.
    EXPECT_EQ(primitivesDrawn(mesh, 1.0), 12u);
    EXPECT_EQ(primitivesDrawn(mesh, 0.5), 6u);
    EXPECT_EQ(primitivesDrawn(mesh, 0.0), 0u);
    GLuint query = 0;
    glGenQueries(1, &query);
    std::string log = test::captureOutput([&]() {
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        mesh.draw(0.25, 1.0);
        glEndQuery(GL_PRIMITIVES_GENERATED);
    });
    GLuint count = 99;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
    glDeleteQueries(1, &query);
    EXPECT_EQ(count, 0u);
    EXPECT_NE(log.find("Setting of begin not supported at the moment... begin:0.25, end:1.00"), std::string::npos) << log;
    EXPECT_FALSE(Graphics::getInstance().handleErrors());
}

TEST_F(ModelAssimpTest, MaterialNamingAFrameBufferShowsItsColourTexture) {
    writeData("cube.obj", test::cubeObj());
    writeData("cube.mtl", test::cubeMtl("glow.color.fbo"));
    ModelAssimp* model = load("cube.obj");
    ASSERT_TRUE(model != nullptr && model->getMaterial(0u) != nullptr);
    Fbo* fbo = MemoryManager<Fbo>::getInstance().getResource("glow", false);
    ASSERT_NE(fbo, nullptr);
    ASSERT_NE(fbo->getColorTexture(), nullptr);
    EXPECT_EQ(model->getMaterial(0u)->getTexture(0), fbo->getColorTexture());
}

TEST_F(ModelAssimpTest, TriangulateSettingDecidesTheFaces) {
    // One quad and one triangle in a single mesh.
    writeData("mixed.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nf 1 2 3 4\nf 2 5 3\n");
    struct Case {
        bool triangulate;
        size_t indices;
        bool varyingLogged;
    };
    for (const Case& c : {Case{true, 9, false}, Case{false, 7, true}}) {
        Settings::demo.graphics.model.triangulate = c.triangulate;
        std::string log;
        bool loaded = false;
        ModelAssimp* model = load("mixed.obj", &log, &loaded);
        ASSERT_TRUE(loaded) << log;
        size_t indices = 0;
        for (unsigned i = 0; i < model->getMeshCount(); i++) {
            indices += model->getMesh(i) != nullptr ? model->getMesh(i)->getIndices().size() : 0;
        }
        EXPECT_EQ(indices, c.indices) << c.triangulate;
        EXPECT_EQ(log.find("Face indice count varying. face:1/2, expected:4, actual:3") != std::string::npos, c.varyingLogged)
            << log;
    }
}

TEST_F(ModelAssimpTest, FilesOutsideTheProjectAreNotRead) {
    // A material library and a texture beside the project folder, named from inside it.
    writeData("../secret.mtl", test::cubeMtl("cube.png"));
    writeData("cube.png", test::quadrantsPng());
    writeData("climb.obj", test::cubeObj(1.0, "../secret.mtl"));
    writeData("picture.mtl", test::cubeMtl("../outside.png"));
    writeData("../outside.png", test::quadrantsPng());
    writeData("picture.obj", test::cubeObj(1.0, "picture.mtl"));

    std::string log;
    bool loaded = false;
    ModelAssimp* model = load("climb.obj", &log, &loaded);
    ASSERT_TRUE(loaded) << log;
    EXPECT_NE(log.find("Model refers to a file outside its folder, not opened."), std::string::npos) << log;
    ASSERT_NE(model->getMesh(0u), nullptr);
    // The library would have given the material its picture.
    Material* material = model->getMesh(0u)->getMaterial();
    EXPECT_TRUE(material == nullptr || material->getTexture(0) == nullptr);

    model = load("picture.obj", &log, &loaded);
    ASSERT_TRUE(loaded) << log;
    EXPECT_NE(log.find("Texture path leaves the project folder, not used. file:'data/picture.obj', path:'../outside.png'"),
              std::string::npos)
        << log;
    EXPECT_EQ(model->getMaterial(0u)->getTexture(0), nullptr);

    struct Name {
        const char* name;
        bool project;
    };
    for (const Name& n : {Name{"ship.obj", true}, Name{"models/ship.obj", true}, Name{"models/../ship.obj", true},
                          Name{"../ship.obj", false}, Name{"models/../../ship.obj", false}, Name{"/etc/passwd", false}}) {
        EXPECT_EQ(File::staysInsideDemoFolders(n.name), n.project) << n.name;
    }
}

TEST_F(ModelAssimpTest, BrokenFilesSayWhichAndAReloadThatFailsKeepsTheLastModel) {
    struct Case {
        const char* name;
        const char* content;
        const char* message;
    };
    const Case cases[] = {
        {"broken.dae", "<?xml version=\"1.0\"?><COLLADA><library_geometries><geometry", "ERROR:\nCould not load file. file:'data/broken.dae', error:"},
        {"empty.obj", "", "ERROR:\nCould not load file. file:'data/empty.obj', error:"},
        {"model.fbx", "whatever", "ERROR:\nFile type not supported. file:'data/model.fbx'"},
    };
    for (const Case& c : cases) {
        writeData(c.name, c.content);
        std::string log;
        bool loaded = true;
        ModelAssimp* model = load(c.name, &log, &loaded);
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_FALSE(model->isLoaded()) << c.name;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.name << "\n" << log;
        EXPECT_EQ(test::logHeaders(log, "ERROR").size(), 1u) << log;
        std::string drawLog = test::captureOutput([&]() { model->draw(); });
        EXPECT_NE(drawLog.find("No scene imported successfully, can't draw"), std::string::npos) << drawLog;
    }

    writeData("box.dae", test::movingBoxDae());
    bool loaded = false;
    ModelAssimp* model = load("box.dae", nullptr, &loaded);
    ASSERT_TRUE(loaded);
    Mesh* before = model->getMesh(0u);
    writeData("box.dae", "<COLLADA>broken");
    std::string log;
    EXPECT_FALSE(model->load());
    EXPECT_TRUE(model->isLoaded());
    EXPECT_EQ(model->getMesh(0u), before);
}

TEST_F(ModelAssimpTest, CamerasAndLightsOfTheFileAreLoggedOnly) {
    writeData("scene.dae", test::cameraAndLightsDae());
    std::string log;
    bool loaded = false;
    ModelAssimp* model = load("scene.dae", &log, &loaded);
    ASSERT_TRUE(loaded) << log;
    EXPECT_NE(log.find("INFO:\nStatic 3D model camera: name: Eye, position: x:"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO:\nLight handled: name: Lamp, type: SPOT, shadows: 0"), std::string::npos) << log;
    EXPECT_NE(log.find("diffuse: r:1, g:0.5, b:0.25, a:1"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING:\nLight type undefined! lightName:Glow, file:'data/scene.dae'"), std::string::npos) << log;
    EXPECT_NE(log.find("lights:2, cameras:1, animations:0"), std::string::npos) << log;
    EXPECT_EQ(model->getMeshCount(), 1u);
}

TEST_F(ModelAssimpTest, ANodeIsPlacedAsItsFileMeansTranslationRotationThenScale) {
    // The unit square of the box file, in a node scaled by 0.5 and moved by 0.5 along x; the
    // animation taken out. Drawn in clip space: the square covers x 0.25 ... 0.75, pixels 40 to
    // 55 of 64 (scaling after moving would put it at 0 ... 0.5).
    writeData("placed.dae", test::placedBoxDae("0.5 0 0 0.5 0 0.5 0 0 0 0 0.5 0 0 0 0 1"));
    bool loaded = false;
    std::string log;
    ModelAssimp* model = load("placed.dae", &log, &loaded);
    ASSERT_TRUE(loaded) << log;
    EXPECT_EQ(drawnRow(*model), std::string(40, '.') + std::string(16, '#') + std::string(8, '.'));
}

TEST_F(ModelAssimpTest, ModelsBeyondTheLimitsAreRefusedByNameAndWhichLimit) {
    // Each import runs in the helper process: a file past a limit is refused there,
    // before the engine holds any of it. A limit is named with what to do. The user's limits
    // first, then the engine's own on the node tree (it is drawn recursively).
    struct Case {
        const char* name;
        std::string content;
        std::function<void()> limit;
        const char* reason;
    };
    const Case cases[] = {
        {"grid.obj", test::gridObj(20, 10), []() { Settings::limits.maxModelTriangles = 399; },
         "error:it has 400 triangles, more than the 399 a model may have (limits.maxModelTriangles); simplify the model, or raise "
         "the limit in your own settings file"},
        // Cutting a face of 100,000 corners into triangles would take Assimp minutes.
        {"circle.obj", test::circleFaceObj(100000), []() {},
         "error:it has a face of 100000 corners, more than the 4096 a face may have (limits.maxModelFaceVertices)"},
        // One of 30,000 corners takes it many seconds (with no validation in the way, which
        // would refuse none below 32,768).
        {"slow.obj", test::circleFaceObj(30000),
         []() {
             Settings::limits.maxModelFaceVertices = 32767;
             Settings::limits.maxModelSeconds = 1;
             Settings::demo.graphics.model.validate = false;
         },
         "error:its import took longer than the 1 s an import may take (limits.maxModelSeconds)"},
        {"tower.dae", test::nestedNodesDae(300), []() {},
         "error:its nodes are nested more than 256 deep; flatten the node hierarchy in the modelling program"},
        {"crowd.dae", test::manyNodesDae(100000), []() {}, "error:it has more than 100000 nodes; join objects in the modelling program"},
    };
    for (const Case& c : cases) {
        Settings::limits = LimitsSettings();
        Settings::demo.graphics.model = ModelSettings();
        c.limit();
        writeData(c.name, c.content);
        std::string log;
        bool loaded = true;
        auto started = std::chrono::steady_clock::now();
        ModelAssimp* model = load(c.name, &log, &loaded);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_FALSE(model->isLoaded()) << c.name;
        EXPECT_NE(log.find(std::string("ERROR:\nCould not load file. file:'data/") + c.name + "', " + c.reason), std::string::npos)
            << c.name << "\n" << log;
        // Refused at once, or when the time is up: never after the import has run its course.
        EXPECT_LT(seconds, Settings::limits.maxModelSeconds + 0.0 + 5.0) << c.name;
    }

    // At the limit a model loads.
    Settings::limits = LimitsSettings();
    Settings::limits.maxModelTriangles = 400;
    bool loaded = false;
    std::string log;
    ModelAssimp* grid = load("grid.obj", &log, &loaded);
    ASSERT_TRUE(loaded) << log;
    EXPECT_EQ(grid->getMesh(0u)->getIndices().size(), 400u * 3);
}

TEST_F(ModelAssimpTest, AnImportPastTheMemoryLimitIsRefused) {
    if (!ModelImportServer::ADDRESS_SPACE_LIMITED) {
        GTEST_SKIP() << "a sanitizer build imports without an address space limit";
    }
    // About 180,000 triangles: the parse alone needs more than 16 MB.
    writeData("large.obj", test::gridObj(300, 300));
    Settings::limits.maxModelMegabytes = 16;
    std::string log;
    bool loaded = true;
    ModelAssimp* model = load("large.obj", &log, &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(model->isLoaded());
    EXPECT_NE(log.find("Could not load file. file:'data/large.obj', error:its import needed more than the 16 MB of memory an import "
                       "may take (limits.maxModelMegabytes)"),
              std::string::npos)
        << log;
    Settings::limits.maxModelMegabytes = LimitsSettings().maxModelMegabytes;
    EXPECT_TRUE(model->load());
}

TEST_F(ModelAssimpTest, NumbersThatCannotBeDrawnAreMadeFiniteWithOneWarningNamingTheFile) {
    auto allFinite = [](const aiScene& scene) {
        for (unsigned m = 0; m < scene.mNumMeshes; m++) {
            const aiMesh& mesh = *scene.mMeshes[m];
            for (unsigned v = 0; v < mesh.mNumVertices; v++) {
                for (float value : {mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z}) {
                    if (!std::isfinite(value) || std::fabs(value) > SceneSanitizer::LARGEST) {
                        return false;
                    }
                }
            }
        }
        const aiMatrix4x4& transform = scene.mRootNode->mNumChildren > 0 ? scene.mRootNode->mChildren[0]->mTransformation
                                                                         : scene.mRootNode->mTransformation;
        const float* entries = &transform.a1;
        return std::all_of(entries, entries + 16, [](float value) { return std::isfinite(value) && std::fabs(value) <= 1e9f; });
    };
    // Assimp itself drops a mesh with a NaN position when it looks for invalid data (on by
    // default): with that off, the numbers reach the engine as the file has them.
    Settings::demo.graphics.model.fixInvalidData = false;
    writeData("numbers.obj", "v nan 0 0\nv 1e38 0 0\nv 0 -inf 1e38\nv 0 1 0\nf 1 2 3\nf 1 2 4\n");
    writeData("nan.dae", test::placedBoxDae("nan 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"));
    writeData("huge.dae", test::placedBoxDae("1e38 0 0 0 0 1e38 0 0 0 0 1 0 0 0 0 1"));
    for (const char* name : {"numbers.obj", "nan.dae", "huge.dae"}) {
        std::string log;
        bool loaded = false;
        ModelAssimp* model = load(name, &log, &loaded);
        ASSERT_TRUE(loaded) << name << "\n" << log;
        ASSERT_NE(model->getScene(), nullptr);
        EXPECT_TRUE(allFinite(*model->getScene())) << name;
        std::vector<std::string> warnings = test::logHeaders(log, "WARNING");
        EXPECT_EQ(warnings.size(), 1u) << name << "\n" << log;
        EXPECT_NE(log.find(std::string("Model has numbers that cannot be drawn: ")), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("file:'data/") + name + "'"), std::string::npos) << log;
    }
    // A transform that is not a number is no transform: the square stands where the file's
    // identity would put it, x -0.5 ... 0.5, pixels 16 to 47 of 64.
    EXPECT_EQ(drawnRow(*load("nan.dae")), std::string(16, '.') + std::string(32, '#') + std::string(16, '.'));
    // A scale of 1e38 is held at 1e9, and the square still draws (a NaN would draw nothing).
    ModelAssimp* huge = load("huge.dae");
    EXPECT_EQ(huge->getScene()->mRootNode->mChildren[0]->mTransformation.a1, SceneSanitizer::LARGEST);
    EXPECT_NE(drawnRow(*huge).find('#'), std::string::npos);
    EXPECT_FALSE(Graphics::getInstance().handleErrors());
}

TEST_F(ModelAssimpTest, ANodeTreeWhoseScalesOverflowIsNotDrawnAndNamedOnce) {
    // Every scale is a finite 1e9, but forty of them in a row are past what a double holds:
    // the node where the product overflows is left out, with its children, and no NaN reaches
    // the matrices.
    writeData("tower.dae", test::nestedMatricesDae(40, "1e9 0 0 0 0 1e9 0 0 0 0 1e9 0 0 0 0 1"));
    bool loaded = false;
    std::string log;
    ModelAssimp* model = load("tower.dae", &log, &loaded);
    ASSERT_TRUE(loaded) << log;
    std::string row;
    std::string drawLog = test::captureOutput([&]() {
        row = drawnRow(*model);
        model->draw();
    });
    EXPECT_EQ(row, std::string(SIZE, '.'));
    EXPECT_EQ(test::logHeaders(drawLog, "WARNING").size(), 1u) << drawLog;
    EXPECT_NE(drawLog.find("Model node's transform is too large to draw (it overflows), not drawn with its children; export it "
                           "again from the modelling program. file:'data/tower.dae'"),
              std::string::npos)
        << drawLog;
    EXPECT_FALSE(Graphics::getInstance().handleErrors());
}

TEST_F(ModelAssimpTest, SupportedTypesAreObjBlenderAndCollada) {
    struct Case {
        const char* name;
        bool supported;
    };
    for (const Case& c : {Case{"a.obj", true}, Case{"a.OBJ", true}, Case{"a.dae", true}, Case{"a.blend", true}, Case{"a.fbx", false},
                          Case{"a.3ds", false}, Case{"a", false}}) {
        ModelAssimp model(c.name);
        EXPECT_EQ(model.isSupported(), c.supported) << c.name;
    }
}

}  // namespace

// A model of about 100,000 triangles: how long the engine takes to load it (Assimp's import,
// then meshes and materials made and uploaded) against Assimp's own import of the same file
// with the same post-processing; and the cost of a frame that draws it through the framework
// (an object animation, lit by the default shader) against the same draw in bare OpenGL (one
// vertex array, one program of the same built-in shaders, one glDrawElements). First the load of
// the bundled demo's own models (the knot and the stage, with the stage's floor picture) in a
// player of their own, as the demo loads them: the first load of each (the first model imports
// of the process), and the median of the loads after it.
//
// Usage: model_bench [frames] [loads]   (default 60 frames, 5 loads; headless without a display)

#include "BenchPlayer.h"
#include "BundledDemo.h"

#include "Settings.h"
#include "graphics/model/Mesh.h"
#include "graphics/model/ModelAssimp.h"
#include "io/MemoryManager.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The players are started at this size and BareDraw::draw() takes its aspect ratio from it (1920 /
// 1080, about 1.78), so both sides follow a change made here.
constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;
// A sphere of SEGMENTS x RINGS quads: 2 x 224 x 224 = 100,352 triangles.
constexpr int SEGMENTS = 224;
constexpr int RINGS = 224;

// Writes the sphere as OBJ text, row by row from pole to pole: 225 x 225 = 50,625 vertices. The
// radius is 1 and the centre the origin, so a position serves as its own normal. The last column
// repeats the first one's positions with u = 1 instead of 0; without it the last quad of a row
// would run the whole texture backwards.
std::string sphereObj() {
    std::ostringstream obj;
    obj << "o Sphere\n";
    for (int ring = 0; ring <= RINGS; ring++) {
        double theta = M_PI * ring / RINGS;
        for (int segment = 0; segment <= SEGMENTS; segment++) {
            double phi = 2.0 * M_PI * segment / SEGMENTS;
            double x = std::sin(theta) * std::cos(phi);
            double y = std::cos(theta);
            double z = std::sin(theta) * std::sin(phi);
            obj << "v " << x << " " << y << " " << z << "\nvn " << x << " " << y << " " << z << "\nvt "
                << static_cast<double>(segment) / SEGMENTS << " " << static_cast<double>(ring) / RINGS << "\n";
        }
    }
    // OBJ counts from 1, and a row holds SEGMENTS + 1 vertices: index(1, 0) = 1 * 225 + 0 + 1 =
    // 226. One number serves position, texture coordinate and normal because the three are written
    // together.
    auto index = [](int ring, int segment) { return ring * (SEGMENTS + 1) + segment + 1; };
    for (int ring = 0; ring < RINGS; ring++) {
        for (int segment = 0; segment < SEGMENTS; segment++) {
            int a = index(ring, segment);
            int b = index(ring, segment + 1);
            int c = index(ring + 1, segment + 1);
            int d = index(ring + 1, segment);
            // The quad is split along a-c and both halves turn the same way. The first quad has a
            // = 1, b = 2, c = 227, d = 226 and gives the faces 1 226 227 and 1 227 2.
            obj << "f " << a << "/" << a << "/" << a << " " << d << "/" << d << "/" << d << " " << c << "/" << c << "/" << c << "\n";
            obj << "f " << a << "/" << a << "/" << a << " " << c << "/" << c << "/" << c << " " << b << "/" << b << "/" << b << "\n";
        }
    }
    return obj.str();
}

// BareDraw::draw() repeats these values by hand: the light's position, and the turn of 36000
// degrees in 1000 seconds, which is 36 degrees a second. A change here needs the same change
// there, or the two sides draw different pictures.
const char* const DEMO = R"(
Demo.prototype.init = function() {
    this.loader.addAnimation([
        {start: 0, duration: 1000, layer: 1, light: {index: 0, action: "begin"}, lightType: Light.type.POINT,
         position: [{x: 2, y: 2, z: 3}]},
        {start: 0, duration: 1000, layer: 2, object: "sphere.obj", angle: [{degreesY: 0}, {duration: 1000, degreesY: 36000}]}
    ]);
};
)";

double seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The bundled demo's model files (and the picture a material names), copied into the bench's data
// folder under the same names.
const char* const DEMO_MODEL_FILES[] = {"models/knot.obj", "models/knot.mtl", "models/stage.obj", "models/stage.mtl",
                                        "images/floor.png"};
// The report prints the first entry as the knot and the second as the stage, so the order matters.
const char* const DEMO_MODELS[] = {"models/knot.obj", "models/stage.obj"};

// One load of a model through the engine, in seconds; negative when it did not load.
double timedLoad(Model& model) {
    auto start = std::chrono::steady_clock::now();
    bool loaded = model.load();
    // GL may put off the uploads until after load() has returned. Waiting for them here brings
    // them into the measured time.
    glFinish();
    return loaded ? seconds(std::chrono::steady_clock::now() - start) : -1.0;
}

// The bundled demo's models in a player of their own, before any other model: each one's first
// load, then `loads` loads of both, as a reload in tool mode does them.
bool benchDemoModels(int loads) {
    BenchPlayer player;
    // The script asks for no model, so the timed loads below are not preceded by one of the demo's
    // own.
    player.write("Demo.js", "Demo.prototype.init = function() {};");
    std::string demoData = bundledDemo::defaultDataPath();
    for (const char* name : DEMO_MODEL_FILES) {
        std::filesystem::path target = std::filesystem::path(player.dataPath()) / name;
        // copy_file does not make missing folders, so models/ and images/ have to exist first.
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(std::filesystem::path(demoData) / name, target, std::filesystem::copy_options::overwrite_existing);
    }
    if (!player.start(WIDTH, HEIGHT)) {
        std::fprintf(stderr, "The player did not start\n");
        return false;
    }
    std::vector<Model*> models;
    std::vector<double> firstLoads;
    for (const char* name : DEMO_MODELS) {
        Model* model = MemoryManager<Model>::getInstance().getResource(name, false);
        // A missing resource gets the same negative value as a failed load, so one test below
        // covers both.
        double first = model != nullptr ? timedLoad(*model) : -1.0;
        if (first < 0.0) {
            std::fprintf(stderr, "The bundled demo's model '%s' did not load (%s)\n", name, player.dataPath().c_str());
            return false;
        }
        // The pointers are borrowed from the manager; nothing here frees them.
        models.push_back(model);
        firstLoads.push_back(first);
    }
    std::vector<double> bothLoads;
    // A round times each model by itself and keeps the sum, so the median is taken over whole
    // rounds: loads of 3 ms and 5 ms count as one value of 8 ms.
    for (int i = 0; i < loads; i++) {
        double both = 0.0;
        for (Model* model : models) {
            double one = timedLoad(*model);
            if (one < 0.0) {
                std::fprintf(stderr, "The model '%s' did not load again\n", model->getFilePath().c_str());
                return false;
            }
            both += one;
        }
        bothLoads.push_back(both);
    }
    std::printf("The bundled demo's models, %d loads (medians)\n", loads);
    std::printf("  first load:     %8.1f ms knot, %8.1f ms stage\n", firstLoads[0] * 1e3, firstLoads[1] * 1e3);
    std::printf("  load of both:   %8.1f ms (import, meshes and materials made, uploaded)\n", median(bothLoads) * 1e3);
    return true;
}

// These have to follow the set the engine imports with; if the two part, the ratio compares
// different work.
unsigned postProcessFlags() {
    return aiProcess_JoinIdenticalVertices | aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_ValidateDataStructure |
           aiProcess_RemoveRedundantMaterials | aiProcess_FindInvalidData;
}

// The sphere's mesh as bare OpenGL objects, drawn with the built-in default shaders.
struct BareDraw {
    GLuint program = 0;
    GLuint vao = 0;
    // Positions, texture coordinates and normals, then the indices in the last one.
    GLuint buffers[4] = {};
    GLsizei count = 0;
    // Locations start at -1, which glUniform calls ignore without an error. A uniform the linked
    // program does not have is therefore skipped in draw().
    GLint mvp = -1;
    GLint model = -1;
    GLint normalMatrix = -1;
    // The light the demo switches on, as the auto-binding sets it.
    GLint lightCount = -1;
    GLint lightType = -1;
    GLint lightPosition = -1;
    GLint lightDiffuse = -1;
    GLint lightAmbient = -1;
    GLint lightSpecular = -1;

    // Needs the player's GL context, so it comes after start(). It copies the arrays of the mesh
    // the engine loaded, which gives both sides the same vertices in the same order, and looks the
    // uniforms up once so that draw() does no search by name.
    void create(const Mesh& mesh) {
        program = bench::link(bench::builtInText("_embedded/default.vs"), bench::builtInText("_embedded/default.fs"));
        mvp = glGetUniformLocation(program, "mvp");
        model = glGetUniformLocation(program, "model");
        normalMatrix = glGetUniformLocation(program, "normalMatrix");
        lightCount = glGetUniformLocation(program, "activeLightCount");
        lightType = glGetUniformLocation(program, "light[0].type");
        lightPosition = glGetUniformLocation(program, "light[0].position");
        lightDiffuse = glGetUniformLocation(program, "light[0].diffuse");
        lightAmbient = glGetUniformLocation(program, "light[0].ambient");
        lightSpecular = glGetUniformLocation(program, "light[0].specular");
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(4, buffers);
        // The order here goes with the component counts in sizes and with the attribute locations:
        // entry 0 goes to location 0 with 3 floats, entry 1 to location 1 with 2, entry 2 to
        // location 2 with 3.
        const std::vector<float>* attributes[] = {&mesh.getVertices(), &mesh.getTexCoords(), &mesh.getNormals()};
        const GLint sizes[] = {3, 2, 3};
        for (GLuint i = 0; i < 3; i++) {
            glBindBuffer(GL_ARRAY_BUFFER, buffers[i]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(attributes[i]->size() * sizeof(float)), attributes[i]->data(),
                         GL_STATIC_DRAW);
            glVertexAttribPointer(i == 1 ? 1 : i == 2 ? 2 : 0, sizes[i], GL_FLOAT, GL_FALSE, 0, nullptr);
            glEnableVertexAttribArray(i == 1 ? 1 : i == 2 ? 2 : 0);
        }
        // The vertex array records this binding, so it must be made while vao is bound. That is
        // why draw() binds nothing but vao before glDrawElements.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[3]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.getIndices().size() * sizeof(uint32_t)),
                     mesh.getIndices().data(), GL_STATIC_DRAW);
        // Counts indices, not triangles: 100,352 triangles would make 301,056.
        count = static_cast<GLsizei>(mesh.getIndices().size());
        glBindVertexArray(0);
    }

    // Builds the matrices and sets every uniform again on each call, so that work is part of the
    // measured bare frame. The time is in seconds.
    void draw(double time) const {
        glm::mat4 projection = glm::perspective(glm::radians(45.0f), static_cast<float>(WIDTH) / HEIGHT, 0.1f, 1000.0f);
        glm::mat4 view = glm::lookAt(glm::vec3(0.0f, 0.0f, 2.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        // The same turn as in the script, 36 degrees a second: at time 2.5 the angle is 90
        // degrees, about the negative y axis.
        glm::mat4 world = glm::rotate(glm::mat4(1.0f), static_cast<float>(time * 36.0 * M_PI / 180.0), glm::vec3(0.0f, -1.0f, 0.0f));
        glm::mat4 all = projection * view * world;
        // The inverse transpose keeps normals perpendicular to the surface even under uneven
        // scaling. For the pure rotation used here it equals the matrix itself.
        glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(view * world)));
        glEnable(GL_DEPTH_TEST);
        glUseProgram(program);
        glUniformMatrix4fv(mvp, 1, GL_FALSE, glm::value_ptr(all));
        glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(world));
        glUniformMatrix3fv(normalMatrix, 1, GL_FALSE, glm::value_ptr(normals));
        glUniform1i(lightCount, 1);
        glUniform1i(lightType, 2);
        glUniform3f(lightPosition, 2.0f, 2.0f, 3.0f);
        glUniform4f(lightDiffuse, 1.0f, 1.0f, 1.0f, 1.0f);
        glUniform4f(lightAmbient, 1.0f, 1.0f, 1.0f, 1.0f);
        glUniform4f(lightSpecular, 1.0f, 1.0f, 1.0f, 1.0f);
        glBindVertexArray(vao);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
        glBindVertexArray(0);
        glUseProgram(0);
        // The depth test ends up off whatever it was before the call; the earlier state is not
        // saved.
        glDisable(GL_DEPTH_TEST);
    }

    // Has to run while the GL context still exists, that is, before the player is destroyed.
    void destroy() {
        glDeleteBuffers(4, buffers);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
    }
};

}  // namespace

// Runs the demo's models first, then the sphere's loads, then its frames. Each part needs the one
// before it to succeed, and a failure ends the run with 1.
int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 60;
    int loads = argc > 2 ? std::atoi(argv[2]) : 5;
    // atoi gives 0 for text that is not a number, so such an argument is turned down here along
    // with 0 and negative counts.
    if (frames < 1 || loads < 1) {
        std::fprintf(stderr, "usage: %s [frames] [loads]\n", argv[0]);
        return 1;
    }
    if (!benchDemoModels(loads)) {
        return 1;
    }

    BenchPlayer player;
    // A target of a million frames a second leaves a microsecond for each, so that the target rate
    // does not hold the frames back.
    player.write("script.json", R"({"length": 0, "song": "", "targetFps": 1000000})");
    // The path is kept so that Assimp can import the very file the engine loads.
    std::string path = player.write("sphere.obj", sphereObj());
    player.write("Demo.js", DEMO);
    if (!player.start(WIDTH, HEIGHT)) {
        std::fprintf(stderr, "The player did not start\n");
        return 1;
    }

    // The cast gives null both for a missing resource and for a model of another class. The mesh
    // test then makes sure there is geometry to measure and draw.
    auto* model = dynamic_cast<ModelAssimp*>(MemoryManager<Model>::getInstance().getResource("sphere.obj", false));
    if (model == nullptr || model->getMesh(0u) == nullptr) {
        std::fprintf(stderr, "The model did not load\n");
        return 1;
    }
    std::vector<double> engineLoads, assimpLoads;
    for (int i = 0; i < loads; i++) {
        // The two sides take turns within a round, so a slow change in the machine's speed touches
        // both alike.
        auto start = std::chrono::steady_clock::now();
        if (!model->load()) {
            std::fprintf(stderr, "The model did not load again\n");
            return 1;
        }
        glFinish();
        engineLoads.push_back(seconds(std::chrono::steady_clock::now() - start));

        start = std::chrono::steady_clock::now();
        // A new importer each round keeps nothing from the last one. Making it is timed, but
        // freeing its scene is not: that happens at the end of the round, after the clock was
        // read.
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, postProcessFlags());
        assimpLoads.push_back(seconds(std::chrono::steady_clock::now() - start));
        if (scene == nullptr) {
            std::fprintf(stderr, "Assimp did not import the file: %s\n", importer.GetErrorString());
            return 1;
        }
    }
    // Taken only after the last reload, because a load makes the meshes anew and an earlier
    // reference might not outlive it.
    const Mesh& mesh = *model->getMesh(0u);
    std::printf("Model of %zu triangles, %zu vertices (%s), %d loads (medians)\n", mesh.getIndices().size() / 3,
                mesh.getVertices().size() / 3, path.c_str(), loads);
    std::printf("  engine load:    %8.1f ms (import, meshes and materials made, uploaded)\n", median(engineLoads) * 1e3);
    std::printf("  Assimp import:  %8.1f ms\n", median(assimpLoads) * 1e3);
    std::printf("  ratio engine / Assimp: %.2f\n", median(engineLoads) / median(assimpLoads));

    BareDraw bare;
    bare.create(mesh);
    std::vector<double> demoWall, demoCpu, bareWall, bareCpu;
    const int warmUp = 5;
    // The first five frames are drawn but not kept, so first-use costs stay out of the medians: 60
    // frames asked for means 65 drawn.
    for (int frame = 0; frame < frames + warmUp; frame++) {
        double time = 1.0 + 0.04 * frame;
        FrameCost demo = player.frame(time);
        // Gets the same time as the demo's frame, so both draw the sphere at the same angle. From
        // one round to the next it turns 0.04 * 36 = 1.44 degrees.
        FrameCost loop = player.frame(time, [&bare, time]() { bare.draw(time); });
        if (frame >= warmUp) {
            demoWall.push_back(demo.wallSeconds);
            demoCpu.push_back(demo.cpuSeconds);
            bareWall.push_back(loop.wallSeconds);
            bareCpu.push_back(loop.cpuSeconds);
        }
    }
    // The player is still alive here, and with it the context these deletes need.
    bare.destroy();
    std::printf("Drawing it at %dx%d, %d frames (medians)\n", WIDTH, HEIGHT, frames);
    std::printf("  framework: %8.3f ms wall, %8.3f ms CPU per frame\n", median(demoWall) * 1e3, median(demoCpu) * 1e3);
    std::printf("  bare GL:   %8.3f ms wall, %8.3f ms CPU per frame\n", median(bareWall) * 1e3, median(bareCpu) * 1e3);
    std::printf("  ratio framework / bare, frame time: %.2f\n", median(bareWall) > 0.0 ? median(demoWall) / median(bareWall) : 0.0);
    return 0;
}

/*
 * Builds small meshes, draws them and reads pixels and OpenGL state back, to check which buffers a
 * mesh gets, how much of it a draw covers and what a draw leaves behind. The pixel tests fill a
 * mesh with two triangles, generate it and draw it red on black, so that one pixel on the left and
 * one on the right tell which triangle was drawn. Generating has to come after the vertex data is
 * added and before drawing. The bound program, vertex array and textures are state shared by all
 * meshes, which is why several tests draw one mesh, change or free another and then draw again.
 */
#include "Logger.h"
#include "Settings.h"
#include "graphics/Graphics.h"
#include "graphics/Shader.h"
#include "graphics/ShaderProgramOpenGl.h"
#include "graphics/TextureOpenGl.h"
#include "graphics/model/Material.h"
#include "graphics/model/Mesh.h"
#include "io/MemoryManager.h"
#include "support/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Pixel = std::array<int, 4>;
const Pixel BLACK{0, 0, 0, 255};
const Pixel RED{255, 0, 0, 255};

// A program of the built-in vertex shader and a fragment shader from the project (or the
// built-in one), bound while the object lives.
class BoundProgram {
public:
    // Uses EXPECT because ASSERT cannot be used in a constructor; a shader that fails to load is
    // reported and the test carries on. The fragment shader is part of the program's resource
    // name, so different fragment shaders get different programs.
    explicit BoundProgram(const std::string& fragmentShader = "_embedded/default.fs") {
        program = MemoryManager<ShaderProgram>::getInstance().getResource("MeshTest" + fragmentShader, false);
        for (const std::string& name : {std::string("_embedded/default.vs"), fragmentShader}) {
            Shader* shader = MemoryManager<Shader>::getInstance().getResource(name, false);
            EXPECT_TRUE(shader != nullptr && shader->load()) << name;
            program->addShader(shader);
        }
        EXPECT_TRUE(program->link());
        program->bind();
    }
    ~BoundProgram() { program->unbind(); }
    // Reads the value back from the linked program. If the program has no such active uniform,
    // OpenGL writes nothing and -7 is returned, which matches neither 0 nor 1.
    GLint uniform(const char* name) const {
        GLint value = -7;
        auto* openGl = dynamic_cast<ShaderProgramOpenGl*>(program);
        glGetUniformiv(openGl->getId(), glGetUniformLocation(openGl->getId(), name), &value);
        return value;
    }

    ShaderProgram* program = nullptr;
};

// Whether an attribute is enabled is stored in the vertex array, so the mesh's own array must be
// bound for the query. The -1 remains if the query fails, and equals neither GL_TRUE nor GL_FALSE.
// Afterwards no vertex array is bound.
GLint attributeEnabled(const Mesh& mesh, GLuint location) {
    GLint enabled = -1;
    glBindVertexArray(mesh.getVertexArray());
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glBindVertexArray(0);
    return enabled;
}

// Two triangles in clip space: the first covers the left half, the second the right half.
void addHalves(Mesh& mesh, bool indexed) {
    // In the middle row of the 64 pixel wide target the first triangle covers pixels 0 to 15 and
    // the second 48 to 63, so the tests read x 8 and x 56.
    const float left[3][2] = {{-1.0f, -1.0f}, {0.0f, -1.0f}, {-1.0f, 1.0f}};
    const float right[3][2] = {{0.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}};
    if (!indexed) {
        for (const auto& corner : left) {
            mesh.addVertex(corner[0], corner[1], 0.0f);
        }
        for (const auto& corner : right) {
            mesh.addVertex(corner[0], corner[1], 0.0f);
        }
        return;
    }
    // Four distinct corners shared by index: 0 (-1,-1), 1 (0,-1), 2 (-1,1), 3 (1,-1), 4 (1,1).
    mesh.addVertex(-1.0f, -1.0f, 0.0f);
    mesh.addVertex(0.0f, -1.0f, 0.0f);
    mesh.addVertex(-1.0f, 1.0f, 0.0f);
    mesh.addVertex(1.0f, -1.0f, 0.0f);
    mesh.addVertex(1.0f, 1.0f, 0.0f);
    // The first three indices are the left triangle, as the first three vertices are in the form
    // without indices, so half a draw shows the same in both. This form has 5 vertices and the
    // other 6, which matters to callers that add one colour per vertex.
    for (uint32_t index : {0u, 1u, 2u, 1u, 3u, 4u}) {
        mesh.addIndex(index);
    }
}

// The count must equal the mesh's number of vertices, or generate() refuses the mesh.
void addGreen(Mesh& mesh, int vertices) {
    for (int i = 0; i < vertices; i++) {
        mesh.addColor(0.0f, 1.0f, 0.0f, 1.0f);
    }
}

class MeshTest : public test::ShaderTest {
protected:
    // Clears to black first, so a red pixel can only come from this draw and nothing remains from
    // an earlier one. The end is a fraction of the mesh, from 0 to 1.
    void drawRed(Mesh& mesh, double end) {
        Graphics& graphics = Graphics::getInstance();
        graphics.setClearColor(Color(0.0, 0.0, 0.0, 1.0));
        graphics.clear();
        graphics.setColor(Color(1.0, 0.0, 0.0, 1.0));
        mesh.draw(0.0, end);
    }
};

TEST_F(MeshTest, OnlyPositionsMakeOneBufferAndSwitchVertexColoursOff) {
    test::IdentityMatrices identity;
    BoundProgram program;
    Mesh plain;
    addHalves(plain, false);
    ASSERT_TRUE(plain.generate());
    // OpenGL never hands out 0 as a buffer name, so 0 here means that no buffer was made for data
    // the mesh does not have.
    EXPECT_NE(plain.getVertexBuffer(), 0u);
    EXPECT_EQ(plain.getTexCoordBuffer(), 0u);
    EXPECT_EQ(plain.getNormalBuffer(), 0u);
    EXPECT_EQ(plain.getColorBuffer(), 0u);
    EXPECT_EQ(plain.getIndexBuffer(), 0u);
    EXPECT_EQ(attributeEnabled(plain, 0), GL_TRUE);
    for (GLuint location : {1u, 2u, 3u}) {
        EXPECT_EQ(attributeEnabled(plain, location), GL_FALSE) << location;
    }
    test::ColorTexture white(0, 255, 255, 255, 255);
    drawRed(plain, 1.0);
    EXPECT_EQ(program.uniform("enableVertexColor"), 0);
    EXPECT_EQ(test::readPixel(8, 32), RED);

    Mesh coloured;
    addHalves(coloured, false);
    // Without indices the halves have six vertices, so six colours.
    addGreen(coloured, 6);
    ASSERT_TRUE(coloured.generate());
    EXPECT_NE(coloured.getColorBuffer(), 0u);
    EXPECT_EQ(attributeEnabled(coloured, 3), GL_TRUE);
    // Vertex colours multiply the drawing colour: red times green is black.
    drawRed(coloured, 1.0);
    EXPECT_EQ(program.uniform("enableVertexColor"), 1);
    EXPECT_EQ(test::readPixel(8, 32), BLACK);
    EXPECT_FALSE(Graphics::getInstance().handleErrors());
}

// Runs once with plain vertices and once with indices, as the two are counted differently.
TEST_F(MeshTest, AFractionDrawsTheLeadingVerticesOrIndices) {
    test::IdentityMatrices identity;
    BoundProgram program;
    test::ColorTexture white(0, 255, 255, 255, 255);
    for (bool indexed : {false, true}) {
        Mesh mesh;
        addHalves(mesh, indexed);
        ASSERT_TRUE(mesh.generate());
        // Half of 6 vertices, or of 6 indices, is 3: exactly the left triangle.
        drawRed(mesh, 0.5);
        EXPECT_EQ(test::readPixel(8, 32), RED) << indexed;
        EXPECT_EQ(test::readPixel(56, 32), BLACK) << indexed;
        drawRed(mesh, 1.0);
        EXPECT_EQ(test::readPixel(56, 32), RED) << indexed;
        // Beyond the whole mesh is the whole mesh, never past its buffers.
        drawRed(mesh, 3.0);
        EXPECT_EQ(test::readPixel(56, 32), RED) << indexed;
        // Nothing is drawn, so the left pixel shows the black that drawRed() cleared to.
        drawRed(mesh, 0.0);
        EXPECT_EQ(test::readPixel(8, 32), BLACK) << indexed;
    }
    EXPECT_FALSE(Graphics::getInstance().handleErrors());
}

// A draw leaves its vertex array bound for the next draw of the same buffers: what is made
// after it must not write through that array.
TEST_F(MeshTest, AMeshMadeAfterADrawLeavesTheDrawnOneAsItWas) {
    test::IdentityMatrices identity;
    BoundProgram program;
    test::ColorTexture white(0, 255, 255, 255, 255);
    Mesh drawn;
    addHalves(drawn, false);
    ASSERT_TRUE(drawn.generate());
    drawRed(drawn, 1.0);
    ASSERT_EQ(test::readPixel(56, 32), RED);

    // Indexed and coloured: its making sets an element buffer and the colour attribute.
    Mesh later;
    addHalves(later, true);
    addGreen(later, 5);
    ASSERT_TRUE(later.generate());

    // Location 3 is the vertex colour. It would be enabled here if generating the second mesh had
    // written into the array left bound by the draw.
    EXPECT_EQ(attributeEnabled(drawn, 3), GL_FALSE);
    GLint elements = -1;
    // The element buffer binding belongs to the vertex array too, so it can only be read while
    // that array is bound. 0 means the mesh still has no index buffer.
    glBindVertexArray(drawn.getVertexArray());
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    glBindVertexArray(0);
    EXPECT_EQ(elements, 0);
    // The state may look right while the draw is wrong, so both triangles are drawn and read once
    // more.
    drawRed(drawn, 1.0);
    EXPECT_EQ(test::readPixel(8, 32), RED);
    EXPECT_EQ(test::readPixel(56, 32), RED);
    EXPECT_FALSE(Graphics::getInstance().handleErrors());
}

// A script's glPushAttrib/glPopAttrib around drawing: the state saved after a draw must not
// bring back that mesh's vertex array once the mesh is gone, nor write its element buffer into
// another mesh's array.
TEST_F(MeshTest, StateRestoredAfterTheLastDrawnMeshWasFreedLeavesOtherMeshesWhole) {
    test::IdentityMatrices identity;
    BoundProgram program;
    test::ColorTexture white(0, 255, 255, 255, 255);
    Graphics& graphics = Graphics::getInstance();
    auto freed = std::make_unique<Mesh>();
    addHalves(*freed, false);
    ASSERT_TRUE(freed->generate());
    drawRed(*freed, 1.0);

    // Comes after the draw of the mesh that is freed later, so the state is saved while that
    // draw's vertex array is the last one used.
    graphics.pushState();
    Mesh indexed;
    addHalves(indexed, true);
    ASSERT_TRUE(indexed.generate());
    drawRed(indexed, 1.0);
    // The order is the point of the test: the mesh goes while the saved state is still waiting to
    // be restored. Binding the name of a deleted vertex array is an OpenGL error, which the check
    // after popState() would see.
    freed.reset();
    graphics.popState();
    EXPECT_FALSE(graphics.handleErrors());

    // If restoring had put another element buffer into this mesh's array, the indices would be
    // wrong or missing and the two triangles would not both appear.
    drawRed(indexed, 1.0);
    EXPECT_EQ(test::readPixel(8, 32), RED);
    EXPECT_EQ(test::readPixel(56, 32), RED);
    EXPECT_FALSE(graphics.handleErrors());
}

TEST_F(MeshTest, RefusedDrawsAndGenerationsSayWhy) {
    test::IdentityMatrices identity;
    BoundProgram program;
    test::ColorTexture white(0, 255, 255, 255, 255);
    Mesh mesh;
    addHalves(mesh, false);
    struct Case {
        std::function<void()> action;
        const char* message;
    };
    Mesh empty;
    Mesh shortColours;
    addHalves(shortColours, false);
    // One colour for six vertices.
    shortColours.addColor(1.0f, 1.0f, 1.0f, 1.0f);
    Mesh badIndex;
    addHalves(badIndex, true);
    // The indexed halves have vertices 0 to 4, so 5 is the first index out of range.
    badIndex.addIndex(5);
    // The order matters: the first case needs the mesh not yet generated, and the last one
    // generates it. The actions hold references to the meshes above, which therefore have to
    // outlive this table.
    const Case cases[] = {
        {[&]() { mesh.draw(); }, "Mesh not generated before draw attempt!"},
        {[&]() { EXPECT_FALSE(empty.generate()); }, "Mesh has no vertices, can't generate."},
        {[&]() { EXPECT_FALSE(shortColours.generate()); }, "Mesh attributes do not cover every vertex, can't generate."},
        {[&]() { EXPECT_FALSE(badIndex.generate()); }, "Mesh index out of range, can't generate."},
        {[&]() {
             ASSERT_TRUE(mesh.generate());
             drawRed(mesh, 1.0);
             // Clears the red of the full draw, so that the black pixel checked after the loop
             // shows that the draw with a begin of 0.25 drew nothing.
             Graphics::getInstance().clear();
             mesh.draw(0.25, 1.0);
         },
         "Setting of begin not supported at the moment... begin:0.25, end:1.00"},
    };
    for (const Case& c : cases) {
        // The log goes to standard output. It is captured for each case by itself, so a message
        // cannot be credited to the wrong action.
        testing::internal::CaptureStdout();
        c.action();
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.message), std::string::npos) << c.message << "\n" << log;
    }
    EXPECT_EQ(test::readPixel(8, 32), BLACK);
    EXPECT_FALSE(badIndex.isGenerated());
}

TEST_F(MeshTest, FaceTypesMapToTheirPrimitives) {
    const std::pair<FaceType, GLenum> table[] = {
        {FaceType::POINTS, GL_POINTS},         {FaceType::LINE_STRIP, GL_LINE_STRIP},         {FaceType::LINE_LOOP, GL_LINE_LOOP},
        {FaceType::LINES, GL_LINES},           {FaceType::TRIANGLE_STRIP, GL_TRIANGLE_STRIP}, {FaceType::TRIANGLES, GL_TRIANGLES},
    };
    Mesh mesh;
    for (const auto& entry : table) {
        mesh.setFaceDrawType(entry.first);
        EXPECT_EQ(mesh.getDrawElementsMode(), entry.second);
    }
    // No face type has the value 9, so this reaches the fallback: triangles, with a line in the
    // log.
    mesh.setFaceDrawType(static_cast<FaceType>(9));
    testing::internal::CaptureStdout();
    EXPECT_EQ(mesh.getDrawElementsMode(), static_cast<GLenum>(GL_TRIANGLES));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Mesh face draw type not recognized! faceDrawType:9"), std::string::npos) << log;
}

TEST_F(MeshTest, MaterialBindsItsTexturesAndColoursForTheDraw) {
    test::IdentityMatrices identity;
    Material material;
    material.setDiffuse(0.2, 0.4, 0.6, 1.0);
    EXPECT_FALSE(material.setTexture(nullptr, 4));

    // A shader that shows the current material's diffuse colour times texture unit 1.
    std::string shader = writeData("material.fs", R"(#version 330 core
in vec2 texCoord;
out vec4 fragColor;
uniform struct Material { vec4 diffuse; vec4 ambient; vec4 specular; float shininess; } material;
uniform sampler2D texture1;
void main() { fragColor = material.diffuse * texture(texture1, texCoord); }
)");
    ShaderProgram* program = MemoryManager<ShaderProgram>::getInstance().getResource("MaterialTest", false);
    Shader* fragment = MemoryManager<Shader>::getInstance().getResource(shader, false);
    ASSERT_TRUE(fragment->load());
    program->addShader(fragment);
    ASSERT_TRUE(program->link());

    TextureOpenGl half;
    // Grey is 128 / 255, about one half, so a draw that samples it is clearly darker than one that
    // samples the white fallback.
    const unsigned char grey[4] = {128, 128, 128, 255};
    ASSERT_TRUE(half.create(1, 1, grey));
    TextureOpenGl fallback;
    const unsigned char white[4] = {255, 255, 255, 255};
    ASSERT_TRUE(fallback.create(1, 1, white));
    Texture::setDefault(&fallback);
    ASSERT_TRUE(material.setTexture(&half, 1));
    material.setShaderProgram(program);

    // Both halves sample the centre of unit 1's texture, drawn with `drawn` as the material.
    auto drawWith = [this](Material& drawn) {
        // The mesh is made anew for each call and gets one texture coordinate for each of its six
        // vertices.
        Mesh mesh;
        addHalves(mesh, false);
        for (int i = 0; i < 6; i++) {
            mesh.addTexCoord(0.5f, 0.5f);
        }
        mesh.setMaterial(&drawn, false);
        EXPECT_TRUE(mesh.generate());
        // Generating must not make the material current; that happens only for the time of the
        // draw.
        EXPECT_EQ(Material::getCurrentMaterial(), nullptr);
        drawRed(mesh, 1.0);
        mesh.setMaterial(nullptr, false);
        return test::readPixel(8, 32);
    };
    Pixel pixel = drawWith(material);
    // Diffuse times grey: 0.2 * 128 = 25.6, 0.4 * 128 = 51.2 and 0.6 * 128 = 76.8. The red set by
    // drawRed() plays no part, as this shader does not read the drawing colour.
    EXPECT_NEAR(pixel[0], 26, 1);
    EXPECT_NEAR(pixel[1], 51, 1);
    EXPECT_NEAR(pixel[2], 77, 1);

    // Afterwards: no current material, the program unbound, unit 1 back to the default.
    EXPECT_EQ(Material::getCurrentMaterial(), nullptr);
    EXPECT_TRUE(ShaderProgramOpenGl::getBindStack().empty());
    EXPECT_TRUE(TextureOpenGl::getBindStack().empty());
    // The next draw samples what unit 1 fell back to: the default, not the grey picture.
    Material plain;
    plain.setDiffuse(0.2, 0.4, 0.6, 1.0);
    plain.setShaderProgram(program);
    pixel = drawWith(plain);
    // The same diffuse colour times white: 0.2 * 255 = 51, 0.4 * 255 = 102 and 0.6 * 255 = 153. If
    // the grey texture were still on unit 1, the numbers above would come out again.
    EXPECT_NEAR(pixel[0], 51, 1);
    EXPECT_NEAR(pixel[1], 102, 1);
    EXPECT_NEAR(pixel[2], 153, 1);

    GLint bound = 0;
    // The texture binding is read for the active unit, so unit 1 is selected for the query and
    // unit 0 again right after it.
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(static_cast<GLuint>(bound), fallback.getId());
    // The fallback is a local object, so the default must stop pointing at it before the test
    // ends.
    Texture::setDefault(nullptr);

    std::string text = material.toString();
    // Searching backwards from position 0 can only match at the very start, so this compares the
    // beginning of the text and leaves open what follows "texture1:".
    EXPECT_EQ(text.rfind("name: N/A, ambient: r:1, g:1, b:1, a:1, diffuse: r:0.2, g:0.4, b:0.6, a:1, specular: r:1, g:1, b:1, a:1, "
                         "shininess: 10, texture1:",
                         0),
              0u)
        << text;
}

}  // namespace

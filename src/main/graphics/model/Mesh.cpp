/*
 * Collects vertex attributes in flat float arrays, checks them, copies them into OpenGL buffers
 * and draws them with a material. generate() must succeed, or useBuffers() must lend buffers,
 * before a draw. Each draw takes its count and its vertex colour flag from the CPU arrays, so
 * these must still be filled at that time. The buffers sit behind a shared pointer, so freeing one
 * mesh leaves geometry that others draw with. Making, drawing and destroying all call OpenGL and
 * need a current context.
 */
#include "graphics/model/Mesh.h"

#include "Logger.h"
#include "graphics/Graphics.h"
#include "graphics/GraphicsOpenGl.h"
#include "graphics/ShaderProgram.h"
#include "graphics/ShaderProgramOpenGl.h"
#include "graphics/TextureOpenGl.h"
#include "graphics/model/Material.h"
#include "math/TransformationMatrix.h"

namespace {

constexpr GLuint POSITION_LOCATION = 0;
constexpr GLuint TEX_COORD_LOCATION = 1;
constexpr GLuint NORMAL_LOCATION = 2;
constexpr GLuint COLOR_LOCATION = 3;

}  // namespace

Mesh::~Mesh() {
    free();
    clear();
    // Replacing the material with null is what deletes an owned one.
    setMaterial(nullptr, false);
}

void Mesh::addVertex(float x, float y, float z) {
    vertices.insert(vertices.end(), {x, y, z});
}

void Mesh::addNormal(float x, float y, float z) {
    normals.insert(normals.end(), {x, y, z});
}

void Mesh::addTexCoord(float u, float v) {
    texCoords.insert(texCoords.end(), {u, v});
}

void Mesh::addColor(float r, float g, float b, float a) {
    colors.insert(colors.end(), {r, g, b, a});
}

void Mesh::setMaterial(Material* material_, bool owns) {
    // Passing the material already held does not delete it, but ownership still follows the new
    // flag, so a caller can take the material over or hand it back this way.
    if (ownsMaterial && material != material_) {
        delete material;
    }
    material = material_;
    ownsMaterial = owns && material_ != nullptr;
}

void Mesh::setRotate(double x, double y, double z) {
    rotate[0] = x;
    rotate[1] = y;
    rotate[2] = z;
}

void Mesh::setScale(double x, double y, double z) {
    scale[0] = x;
    scale[1] = y;
    scale[2] = z;
}

void Mesh::setTranslate(double x, double y, double z) {
    translate[0] = x;
    translate[1] = y;
    translate[2] = z;
}

// The caller must have the vertex array bound, since the layout and the enabled flag are recorded
// in it. Empty data counts as success: the buffer stays 0 and the attribute stays disabled.
bool Mesh::uploadAttribute(GLuint& buffer, const std::vector<float>& data, GLuint location, GLint components) {
    if (data.empty()) {
        return true;
    }
    if (buffer == 0) {
        glGenBuffers(1, &buffer);
        if (buffer == 0) {
            return false;
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_DYNAMIC_DRAW);
    // Captures the buffer bound to GL_ARRAY_BUFFER at this moment, so the bind above has to come
    // first. A stride of 0 means tightly packed values.
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(location);
    return true;
}

bool Mesh::generate() {
    // Dropped before the checks, so a mesh that is refused below counts as not generated and does
    // not go on drawing old geometry.
    free();
    if (vertices.empty()) {
        LOG_WARNING("Mesh has no vertices, can't generate. ptr:0x%p", static_cast<void*>(this));
        return false;
    }
    // Drawing reads every attribute for every vertex and every index: short arrays or indices
    // past the end would make the GPU read outside the buffers.
    size_t vertexCount = vertices.size() / 3;
    // An attribute may be absent or longer than needed, but not shorter. Four vertices need at
    // least 8 texture coordinate floats, 12 normal floats or 16 colour floats.
    bool shortAttribute = (!texCoords.empty() && texCoords.size() / 2 < vertexCount) ||
                          (!normals.empty() && normals.size() / 3 < vertexCount) || (!colors.empty() && colors.size() / 4 < vertexCount);
    if (shortAttribute) {
        LOG_WARNING("Mesh attributes do not cover every vertex, can't generate. ptr:0x%p, vertices:%u, texCoords:%u, normals:%u, "
                    "colors:%u",
                    static_cast<void*>(this), static_cast<unsigned>(vertexCount), static_cast<unsigned>(texCoords.size() / 2),
                    static_cast<unsigned>(normals.size() / 3), static_cast<unsigned>(colors.size() / 4));
        return false;
    }
    // With four vertices, index 3 is the last one accepted.
    for (uint32_t index : indices) {
        if (index >= vertexCount) {
            LOG_WARNING("Mesh index out of range, can't generate. ptr:0x%p, index:%u, vertices:%u", static_cast<void*>(this), index,
                        static_cast<unsigned>(vertexCount));
            return false;
        }
    }

    // Built aside and handed to the mesh only after the uploads succeed. On an early return its
    // destructor deletes whatever had been made by then.
    auto made = std::make_shared<Buffers>();
    GLuint& vertexArray = made->vertexArray;
    GLuint& indexBuffer = made->indexBuffer;
    glGenVertexArrays(1, &vertexArray);
    if (vertexArray == 0) {
        LOG_WARNING("Could not generate vertex array for mesh.");
        return false;
    }
    glBindVertexArray(vertexArray);

    bool uploaded = true;
    if (!uploadAttribute(made->vertexBuffer, vertices, POSITION_LOCATION, 3)) {
        LOG_WARNING("Could not generate vertex buffer for mesh. vertices:%d", static_cast<int>(vertices.size()));
        uploaded = false;
    } else if (!uploadAttribute(made->texCoordBuffer, texCoords, TEX_COORD_LOCATION, 2)) {
        LOG_WARNING("Could not generate texture coordinate buffer for mesh. texCoords:%d", static_cast<int>(texCoords.size()));
        uploaded = false;
    } else if (!uploadAttribute(made->normalBuffer, normals, NORMAL_LOCATION, 3)) {
        LOG_WARNING("Could not generate normal buffer for mesh. normals:%d", static_cast<int>(normals.size()));
        uploaded = false;
    } else if (!uploadAttribute(made->colorBuffer, colors, COLOR_LOCATION, 4)) {
        LOG_WARNING("Could not generate color buffer for mesh. colors:%d", static_cast<int>(colors.size()));
        uploaded = false;
    } else if (!indices.empty()) {
        glGenBuffers(1, &indexBuffer);
        if (indexBuffer == 0) {
            LOG_WARNING("Could not generate index buffer for mesh. indices:%d", static_cast<int>(indices.size()));
            uploaded = false;
        } else {
            // The element buffer binding belongs to the vertex array, so it is made while that
            // array is bound and is not undone separately.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                         GL_DYNAMIC_DRAW);
        }
    }
    // The vertex array is released first, so the later unbinding cannot touch what it has
    // recorded.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (!uploaded) {
        return false;
    }

    // Moving the pointer leaves the Buffers object where it is, so the references vertexArray and
    // indexBuffer stay valid for the log call.
    buffers = std::move(made);
    LOG_TRACE("Mesh generated. ptr:0x%p, vertexArray:%d, indexBuffer:%d, colorBuffer:%d, normalBuffer:%d, texCoordBuffer:%d, "
              "vertexBuffer:%d",
              static_cast<void*>(this), vertexArray, indexBuffer, buffers->colorBuffer, buffers->normalBuffer, buffers->texCoordBuffer,
              buffers->vertexBuffer);
    if (Graphics::getInstance().handleErrors()) {
        LOG_ERROR("Could not generate mesh. mesh:0x%p", static_cast<void*>(this));
        return false;
    }
    return true;
}

void Mesh::free() {
    // Gives up this mesh's share only; the OpenGL objects go when no other mesh holds them.
    buffers.reset();
}

Mesh::Buffers::~Buffers() {
    for (GLuint* buffer : {&vertexBuffer, &texCoordBuffer, &normalBuffer, &colorBuffer, &indexBuffer}) {
        // A name of 0 marks an attribute that was empty or an upload that was not reached.
        if (*buffer != 0) {
            glDeleteBuffers(1, buffer);
        }
    }
    if (vertexArray != 0) {
        // Done before the delete, because OpenGL may give the same name to a later vertex array.
        OpenGlState::forgetVertexArray(vertexArray);
        glDeleteVertexArrays(1, &vertexArray);
    }
}

void Mesh::clear() {
    vertices.clear();
    normals.clear();
    texCoords.clear();
    colors.clear();
    indices.clear();
}

GLenum Mesh::getDrawElementsMode() const {
    switch (faceDrawType) {
    case FaceType::POINTS:
        return GL_POINTS;
    case FaceType::LINE_STRIP:
        return GL_LINE_STRIP;
    case FaceType::LINE_LOOP:
        return GL_LINE_LOOP;
    case FaceType::LINES:
        return GL_LINES;
    case FaceType::TRIANGLE_STRIP:
        return GL_TRIANGLE_STRIP;
    case FaceType::TRIANGLES:
        return GL_TRIANGLES;
    default:
        LOG_WARNING("Mesh face draw type not recognized! faceDrawType:%d", static_cast<int>(faceDrawType));
        return GL_TRIANGLES;
    }
}

void Mesh::draw(double first, double end) {
    if (!isGenerated()) {
        LOG_ERROR("Mesh not generated before draw attempt!");
        return;
    }
    applyTransform();
    drawTransformed(first, end);
}

// Changes the current matrix without saving it, so the effect outlasts the draw; callers that need
// the old matrix must push and pop around it. The order of the steps matters, since an uneven
// scale and a rotation do not commute.
void Mesh::applyTransform() {
    TransformationMatrix& matrix = TransformationMatrix::getInstance();
    matrix.translate(translate[0], translate[1], translate[2]);
    matrix.scale(scale[0], scale[1], scale[2]);
    // A turn by 0 degrees multiplies by exactly the identity: most quads turn about one axis.
    if (rotate[0] != 0.0) {
        matrix.rotateX(rotate[0]);
    }
    if (rotate[1] != 0.0) {
        matrix.rotateY(rotate[1]);
    }
    if (rotate[2] != 0.0) {
        matrix.rotateZ(rotate[2]);
    }
}

void Mesh::drawTransformed(double first, double end) {
    if (!isGenerated()) {
        LOG_ERROR("Mesh not generated before draw attempt!");
        return;
    }
    if (first != 0.0) {
        LOG_ERROR("Setting of begin not supported at the moment... begin:%.2f, end:%.2f", first, end);
        return;
    }
    // A fraction above one would read past the buffers.
    if (!(end > 0.0)) {
        // The negated test also catches NaN, which would pass through both comparisons if they
        // were written the plain way.
        end = 0.0;
    } else if (end > 1.0) {
        end = 1.0;
    }

    if (material != nullptr) {
        material->bind();
    } else {
        ShaderProgram::useCurrentBind();
    }

    glBindVertexArray(buffers->vertexArray);
    ShaderProgramOpenGl::setCurrentBindVertexColors(!colors.empty());
    // Comes after the material has bound its textures and before the draw call that samples them.
    TextureOpenGl::applyPendingBindings();
    GLenum mode = getDrawElementsMode();
    if (!indices.empty()) {
        // Rounds down: 6 indices at 0.5 give 3, one whole triangle. At 0.9 they give 5, and OpenGL
        // ignores the incomplete second triangle.
        auto count = static_cast<GLsizei>(static_cast<double>(indices.size()) * end);
        glDrawElements(mode, count, GL_UNSIGNED_INT, nullptr);
    } else {
        // Three floats make a vertex, so 12 floats at 0.5 draw 2 vertices.
        auto count = static_cast<GLsizei>(static_cast<double>(vertices.size() / 3) * end);
        glDrawArrays(mode, 0, count);
    }
    // The vertex array stays bound: the next quad sharing these buffers then switches nothing,
    // where unbinding made the driver re-read the vertex layout for every draw. Nothing changes
    // vertex array state without binding its own array first (meshes, the glyph atlas, the
    // editor overlay), so a bound array is never written through; saving the state unbinds it.
    OpenGlState::leaveVertexArrayBound(buffers->vertexArray);

    if (material != nullptr) {
        material->unbind();
    } else {
        ShaderProgram::useCurrentBind();
    }
}

void Mesh::begin(FaceType type) {
    faceDrawType = type;
    clear();
}

// The arrays are emptied only after the draw, which takes its counts from them. glFinish() then
// blocks until the GPU has completed the work. If generate() refuses the data, draw() logs an
// error and nothing appears.
void Mesh::end() {
    generate();
    draw();
    clear();
    glFinish();
}

void Mesh::print() const {
    LOG_INFO("Mesh(%s, 0x%p, type:%d) - VAO(%u), Faces: %u, Vertices(%u): %u, normals(%u): %u, UVs(%u): %u, colors(%u): %u, "
             "indices(%u): %u",
             name.c_str(), static_cast<const void*>(this), static_cast<int>(faceDrawType), getVertexArray(),
             static_cast<unsigned>(vertices.size() / 9), getVertexBuffer(), static_cast<unsigned>(vertices.size()), getNormalBuffer(),
             static_cast<unsigned>(normals.size()), getTexCoordBuffer(), static_cast<unsigned>(texCoords.size()), getColorBuffer(),
             static_cast<unsigned>(colors.size()), getIndexBuffer(), static_cast<unsigned>(indices.size()));
}

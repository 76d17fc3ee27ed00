#pragma once
// Vertex data with an optional material: positions, texture coordinates, normals, colours
// and indices on the CPU, one vertex array with a buffer per attribute on the GPU (locations
// 0 position, 1 texture coordinate, 2 normal, 3 colour, as the built-in shaders expect).
// Drawn with its own translation, scale and rotation applied to the current matrix. Made by
// textured quads, models and scripts; begin()/end() draw throw-away geometry at once.

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Material;

enum class FaceType { POINTS = 0, LINE_STRIP = 1, LINE_LOOP = 2, LINES = 3, TRIANGLE_STRIP = 4, TRIANGLES = 5 };

class Mesh {
public:
    // The vertex array and buffers of generated geometry, deleted with the last mesh that
    // draws with them.
    struct Buffers {
        GLuint vertexArray = 0;
        GLuint vertexBuffer = 0;
        GLuint texCoordBuffer = 0;
        GLuint normalBuffer = 0;
        GLuint colorBuffer = 0;
        GLuint indexBuffer = 0;
        Buffers() = default;
        ~Buffers();
        Buffers(const Buffers&) = delete;
        Buffers& operator=(const Buffers&) = delete;
    };

    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    void setName(const std::string& name_) { name = name_; }
    const std::string& getName() const { return name; }
    void addVertex(float x, float y, float z);
    void addNormal(float x, float y, float z);
    void addTexCoord(float u, float v);
    void addColor(float r, float g, float b, float a);
    void addIndex(uint32_t index) { indices.push_back(index); }
    // With `owns`, the mesh destroys the material with itself (or when another replaces it).
    void setMaterial(Material* material_, bool owns);
    Material* getMaterial() const { return material; }
    void setFaceDrawType(FaceType type) { faceDrawType = type; }
    FaceType getFaceDrawType() const { return faceDrawType; }

    // Uploads the CPU arrays (which stay filled, so the mesh can be generated again).
    bool generate();
    void free();
    // Empties the CPU arrays.
    void clear();
    bool isGenerated() const { return buffers != nullptr; }
    // The GPU objects of the last generate(); null until then.
    const std::shared_ptr<Buffers>& getBuffers() const { return buffers; }
    // Draws with `shared`, the buffers of a mesh whose CPU arrays hold what this one's do,
    // instead of uploading its own: meshes drawn one after another with one vertex array
    // do not make the driver read a new vertex layout for each draw.
    void useBuffers(std::shared_ptr<Buffers> shared) { buffers = std::move(shared); }
    void draw() { draw(0.0, 1.0); }
    // Draws the leading fraction `end` (0..1) of the vertices or indices; `first` must be 0.
    // The same as applyTransform() then drawTransformed().
    void draw(double first, double end);
    // Applies the mesh's translation, scale and rotation to the matrix stack's current matrix.
    void applyTransform();
    // Draw's second half, with the transform already applied.
    void drawTransformed(double first, double end);
    void setRotate(double x, double y, double z);
    void setScale(double x, double y, double z);
    void setTranslate(double x, double y, double z);
    void begin(FaceType type);
    void end();
    GLenum getDrawElementsMode() const;
    void print() const;

    const std::vector<float>& getVertices() const { return vertices; }
    const std::vector<float>& getTexCoords() const { return texCoords; }
    const std::vector<float>& getNormals() const { return normals; }
    const std::vector<float>& getColors() const { return colors; }
    const std::vector<uint32_t>& getIndices() const { return indices; }
    GLuint getVertexArray() const { return buffers ? buffers->vertexArray : 0; }
    GLuint getVertexBuffer() const { return buffers ? buffers->vertexBuffer : 0; }
    GLuint getTexCoordBuffer() const { return buffers ? buffers->texCoordBuffer : 0; }
    GLuint getNormalBuffer() const { return buffers ? buffers->normalBuffer : 0; }
    GLuint getColorBuffer() const { return buffers ? buffers->colorBuffer : 0; }
    GLuint getIndexBuffer() const { return buffers ? buffers->indexBuffer : 0; }

private:
    bool uploadAttribute(GLuint& buffer, const std::vector<float>& data, GLuint location, GLint components);

    std::string name = "UntitledMesh";
    std::vector<float> vertices;
    std::vector<float> normals;
    std::vector<float> texCoords;
    std::vector<float> colors;
    std::vector<uint32_t> indices;
    Material* material = nullptr;
    bool ownsMaterial = false;
    std::shared_ptr<Buffers> buffers;
    FaceType faceDrawType = FaceType::TRIANGLES;
    double scale[3] = {1.0, 1.0, 1.0};
    double translate[3] = {0.0, 0.0, 0.0};
    double rotate[3] = {0.0, 0.0, 0.0};
};

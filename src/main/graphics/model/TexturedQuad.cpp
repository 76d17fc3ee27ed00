/*
 * Builds a textured rectangle around the origin and draws it through the shared transformation
 * matrix, on a 2D canvas or in the 3D world. The newInstance() functions set size, texture and
 * placement but no vertex data; init() builds that, and has to run again after setDimensions().
 * Meshes with equal half extents share their vertex buffers through a map of weak pointers, so the
 * buffers live only as long as something else holds them. draw() also tells the texture whether it
 * may be shrunk on screen, which couldMinify() works out from the final transform.
 */
#include "graphics/model/TexturedQuad.h"

#include "Logger.h"
#include "Settings.h"
#include "graphics/Fbo.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ShaderProgramOpenGl.h"
#include "graphics/Texture.h"
#include "graphics/model/Material.h"
#include "math/TransformationMatrix.h"

#include <epoxy/gl.h>

#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <utility>

namespace {

// Quads of one size hold the same vertex data, so they draw with one set of buffers: a
// thousand pictures drawn one after another then bind one vertex array, and the driver does
// not read a new vertex layout for each. Keyed by the half extents; main thread only.
using QuadBuffers = std::map<std::pair<float, float>, std::weak_ptr<Mesh::Buffers>>;

// A local static is built at the first call, so it does not depend on the order in which globals
// of other files are set up.
QuadBuffers& sharedQuadBuffers() {
    static QuadBuffers shared;
    return shared;
}

}  // namespace

TexturedQuad* TexturedQuad::newInstance(double width, double height) {
    auto* quad = new (std::nothrow) TexturedQuad(width, height);
    if (quad != nullptr) {
        LOG_TRACE("TexturedQuad instantiated! texture:0x%p, width:%.0f, height:%.0f", static_cast<void*>(quad->getTexture(0)), width,
                  height);
    }
    return quad;
}

TexturedQuad* TexturedQuad::newInstance(Image* image) {
    if (image == nullptr || image->getTexture() == nullptr) {
        LOG_WARNING("Invalid Image state. image:0x%p, imageTexture:0x%p", static_cast<void*>(image),
                    static_cast<void*>(image != nullptr ? image->getTexture() : nullptr));
        return nullptr;
    }
    auto* quad = new (std::nothrow) TexturedQuad(image->getWidth(), image->getHeight());
    if (quad == nullptr) {
        return nullptr;
    }
    // The parent is a plain pointer that the quad stores and never deletes.
    quad->setParent(image);
    quad->setTexture(image->getTexture(), 0);
    LOG_TRACE("TexturedQuad instantiated! texture:0x%p, width:%.0f, height:%.0f, image:%s", static_cast<void*>(image->getTexture()),
              quad->width, quad->height, image->getFilePath().c_str());
    return quad;
}

TexturedQuad* TexturedQuad::newInstance(Fbo* fbo, Texture* texture) {
    if (fbo == nullptr || fbo->getColorTexture() == nullptr) {
        LOG_WARNING("Invalid FBO state. fbo:0x%p, fboColorTexture:0x%p", static_cast<void*>(fbo),
                    static_cast<void*>(fbo != nullptr ? fbo->getColorTexture() : nullptr));
        return nullptr;
    }
    auto* quad = new (std::nothrow) TexturedQuad(fbo->getWidth(), fbo->getHeight());
    if (quad == nullptr) {
        return nullptr;
    }
    quad->setParent(fbo);
    if (texture == nullptr) {
        texture = fbo->getColorTexture() != nullptr ? fbo->getColorTexture() : fbo->getDepthTexture();
    }
    if (texture == nullptr) {
        LOG_ERROR("Could not find texture for the FBO! fbo:'%s' (0x%p)", fbo->getName().c_str(), static_cast<void*>(fbo));
    }
    quad->setTexture(texture, 0);
    // The constructor centred the quad on the canvas size from the settings, so it has to be
    // centred again once the frame buffer's size is the canvas. For a 256x128 buffer the position
    // becomes (128, 64), and the quad covers the buffer exactly.
    quad->setCanvasDimensions(fbo->getWidth(), fbo->getHeight());
    quad->setAlignment(Alignment::CENTER);
    LOG_TRACE("TexturedQuad instantiated! texture:0x%p, width:%.0f, height:%.0f, fbo:%s", static_cast<void*>(texture), quad->width,
              quad->height, fbo->getName().c_str());
    return quad;
}

TexturedQuad::TexturedQuad(double width_, double height_) : width(width_), height(height_) {
    // Creates the material at once, with no texture in unit 0.
    setTexture(nullptr, 0);
    const GraphicsSettings& graphics = Settings::demo.graphics;
    canvasWidth = graphics.canvasWidth;
    canvasHeight = graphics.canvasHeight;
    // Has to follow the canvas size, which it halves to find the centre.
    setAlignment(Alignment::CENTER);
}

TexturedQuad::~TexturedQuad() {
    deinit();
}

// Can be called repeatedly: the mesh is cleared and filled anew. In 2D a 1920x1080 quad reaches
// from -960 to 960 and from -540 to 540; in 3D it is one unit tall and about 1.778 wide. The
// corners are centred on the origin, so the position set on the mesh is the quad's middle.
bool TexturedQuad::init() {
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    if (perspective2d) {
        halfWidth = static_cast<float>(width / 2.0);
        halfHeight = static_cast<float>(height / 2.0);
    } else {
        // One world unit tall, with the picture's aspect ratio.
        float aspectRatio = static_cast<float>(width) / static_cast<float>(height);
        halfWidth = aspectRatio / 2.0f;
        halfHeight = 0.5f;
    }
    mesh.setFaceDrawType(FaceType::TRIANGLE_STRIP);
    mesh.clear();
    // Top-left, bottom-left, top-right, bottom-right: in this order the strip gives two triangles
    // that both run counter-clockwise seen from +z, the side the normals point to. Another order
    // would turn a triangle over or leave a gap.
    const float corners[4][4] = {
        {-halfWidth, halfHeight, 0.0f, 1.0f},
        {-halfWidth, -halfHeight, 0.0f, 0.0f},
        {halfWidth, halfHeight, 1.0f, 1.0f},
        {halfWidth, -halfHeight, 1.0f, 0.0f},
    };
    for (const auto& corner : corners) {
        mesh.addVertex(corner[0], corner[1], 0.0f);
        // (0, 0) is the bottom-left, like the first row of a texture: pictures stay upright.
        mesh.addTexCoord(corner[2], corner[3]);
        mesh.addNormal(0.0f, 0.0f, 1.0f);
    }
    // A height of 0 in 3D divides by zero and gives an infinite or not-a-number width.
    // Not-a-number has no place in the map's ordering and would break its lookups, so such a quad
    // gets buffers of its own.
    if (!std::isfinite(halfWidth) || !std::isfinite(halfHeight)) {
        return mesh.generate();
    }
    QuadBuffers& shared = sharedQuadBuffers();
    // In 3D only the aspect ratio counts, so 1920x1080 and 1280x720 quads find the same entry.
    std::pair<float, float> key(halfWidth, halfHeight);
    auto found = shared.find(key);
    if (found != shared.end()) {
        // The entry can outlive its buffers. lock() either keeps them alive for this mesh or
        // returns null, and then new ones are generated below.
        if (std::shared_ptr<Mesh::Buffers> buffers = found->second.lock()) {
            mesh.useBuffers(std::move(buffers));
            return true;
        }
    }
    if (!mesh.generate()) {
        return false;
    }
    // Expired entries are swept only when new buffers were made, the one time the map can grow.
    // Without this, quads of ever-changing sizes would leave dead keys behind. erase() returns the
    // next iterator, so the loop must not advance by itself in that case.
    for (auto it = shared.begin(); it != shared.end();) {
        it = it->second.expired() ? shared.erase(it) : std::next(it);
    }
    shared[key] = mesh.getBuffers();
    return true;
}

// The quad can be used again afterwards: getTexture() returns null without a material, and
// setTexture() makes a new one. The vertex data needs another init().
void TexturedQuad::deinit() {
    // The mesh owns the material; handing it none destroys it.
    mesh.setMaterial(nullptr, false);
    mesh.free();
}

void TexturedQuad::draw() {
    TransformationMatrix& matrix = TransformationMatrix::getInstance();
    // Paired with the pop() at the end, so the projection and the quad's transform do not leak
    // into whatever is drawn next.
    matrix.push();
    if (perspective2d) {
        matrix.perspective2d(canvasWidth, canvasHeight);
    } else {
        matrix.perspective3d();
    }
    Graphics::getInstance().setColor(color);
    if (mesh.isGenerated()) {
        // Has to come before getMvp() is read, or couldMinify() would measure the quad without its
        // position, rotation and scale.
        mesh.applyTransform();
        Texture* texture = getTexture(0);
        if (texture != nullptr && texture->samplingDependsOnDraw()) {
            // The default program samples the picture where the quad puts it; a demo's own
            // shader may sample it anywhere (warped, zoomed out), so it always gets mipmaps.
            bool ownShader = !ShaderProgramOpenGl::isCurrentBindDefault();
            texture->prepareSampling(ownShader || couldMinify(*texture, matrix.getMvp()));
        }
        mesh.drawTransformed(0.0, 1.0);
    } else {
        mesh.draw();
    }
    matrix.pop();
}

// Answers true whenever the scale is hard to tell, which costs mipmaps but no quality. As an
// example, a texture 960 wide on a quad of 960 units, on a 1920 canvas shown in a 1280 pixel
// viewport, covers 640 pixels: 640 < 960, so it is true. At 1:1 or enlarged, and lined up with the
// axes, it is false.
bool TexturedQuad::couldMinify(const Texture& texture, const float* mvp) const {
    if (!perspective2d) {
        return true;
    }
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The quad's corners (bottom-left, bottom-right, top-left) in window pixels.
    double halfWidth = width / 2.0;
    double halfHeight = height / 2.0;
    const double corners[3][2] = {{-halfWidth, -halfHeight}, {halfWidth, -halfHeight}, {-halfWidth, halfHeight}};
    double pixels[3][2];
    for (int c = 0; c < 3; c++) {
        // The matrix is stored column by column. The corners have z = 0, so its third column (8 to
        // 11) drops out.
        double x = mvp[0] * corners[c][0] + mvp[4] * corners[c][1] + mvp[12];
        double y = mvp[1] * corners[c][0] + mvp[5] * corners[c][1] + mvp[13];
        double w = mvp[3] * corners[c][0] + mvp[7] * corners[c][1] + mvp[15];
        // A w other than 1 means perspective or another scale, and the pixel formula below, which
        // does not divide by w, would not hold.
        if (std::fabs(w - 1.0) > 1e-6) {
            return true;
        }
        // The viewport's origin is left out because only differences between corners are used.
        pixels[c][0] = (x + 1.0) / 2.0 * viewport[2];
        pixels[c][1] = (y + 1.0) / 2.0 * viewport[3];
    }
    // The texture's rows and columns along the quad's edges, in window pixels.
    double acrossX = pixels[1][0] - pixels[0][0];
    double acrossY = pixels[1][1] - pixels[0][1];
    double upX = pixels[2][0] - pixels[0][0];
    double upY = pixels[2][1] - pixels[0][1];
    const double tolerance = 1e-3;
    // Either upright or turned by a quarter, where the texture's rows run along the window's y
    // axis.
    bool straight = (std::fabs(acrossY) < tolerance && std::fabs(upX) < tolerance) ||
                    (std::fabs(acrossX) < tolerance && std::fabs(upY) < tolerance);
    if (!straight) {
        return true;
    }
    // One of the two parts is nearly 0 here, so the sum is the edge's length without a square
    // root.
    double across = std::fabs(acrossX) + std::fabs(acrossY);
    double up = std::fabs(upX) + std::fabs(upY);
    // The tolerance keeps rounding from counting as shrinking: 1023.9999 pixels for a texture 1024
    // wide is still full size.
    return across < texture.getWidth() - tolerance || up < texture.getHeight() - tolerance;
}

void TexturedQuad::setTexture(Texture* texture, unsigned unit) {
    if (mesh.getMaterial() == nullptr) {
        mesh.setMaterial(new Material(), true);
    }
    // The material always exists here, also after deinit() has destroyed the earlier one.
    mesh.getMaterial()->setTexture(texture, unit);
}

Texture* TexturedQuad::getTexture(unsigned unit) const {
    Material* material = mesh.getMaterial();
    return material != nullptr ? material->getTexture(unit) : nullptr;
}

void TexturedQuad::setPerspective2d(bool perspective2d_) {
    if (perspective2d == perspective2d_) {
        return;
    }
    perspective2d = perspective2d_;
    LOG_TRACE("Perspective changed, reinitializing vertex data. texture:0x%p", static_cast<void*>(getTexture(0)));
    // The two modes use different half extents, so the vertices have to be rebuilt.
    if (!init()) {
        LOG_ERROR("Perspective changing failed! texture:0x%p", static_cast<void*>(getTexture(0)));
    }
}

void TexturedQuad::setAlignment(Alignment alignment) {
    if (!perspective2d) {
        return;
    }
    if (alignment != Alignment::CENTER) {
        // A script can ask for these; the quad stays where it is.
        LOG_ERROR("Alignment not implemented. alignment:%d", static_cast<int>(alignment));
        return;
    }
    setPosition(canvasWidth / 2.0, canvasHeight / 2.0, 0.0);
}

// Kept twice: the array answers getPosition(), the mesh uses its own copy for drawing.
void TexturedQuad::setPosition(double x, double y, double z) {
    position[0] = x;
    position[1] = y;
    position[2] = z;
    mesh.setTranslate(x, y, z);
}

void TexturedQuad::setAngle(double x, double y, double z) {
    angle[0] = x;
    angle[1] = y;
    angle[2] = z;
    mesh.setRotate(x, y, z);
}

void TexturedQuad::setScale(double x, double y, double z) {
    scale[0] = x;
    scale[1] = y;
    scale[2] = z;
    mesh.setScale(x, y, z);
}

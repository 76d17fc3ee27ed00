#pragma once
// Shadow maps from a spot light. Before the main pass the player draws the demo once more from
// the light (captureStart ... captureEnd) into the depth texture of the frame buffer "shadow"
// + texture unit ("shadow10"), holding it (Fbo::hold) so that scenes drawing into frame
// buffers of their own draw into the map too; the main pass then samples it on that unit
// (textureBind ... textureUnbind). What shaders read comes as rows of the uniform table that the renderer adds
// when it is made and takes away when it goes:
//   "shadowMvp"    the light's view-projection times the model matrix of the draw, mapped to
//                  texture space (0..1), so a vertex's shadow-map position is shadowMvp x v;
//   "shadow10"     the sampler's unit (the map's own unit);
//   "drawShadows"  true only while a map captured this frame is bound for the main pass.
// The player owns the renderer; the frame buffer belongs to its cache, the camera to this.

#include <string>

class Camera;
class Fbo;
class Light;
class ShaderProgram;

class Shadow {
public:
    Shadow();
    ~Shadow();
    Shadow(const Shadow&) = delete;
    Shadow& operator=(const Shadow&) = delete;

    // Before init() and before the programs that sample the map link.
    void setTextureUnit(unsigned unit);
    unsigned getTextureUnit() const { return textureUnit; }
    // False when the frame buffer cannot be made.
    bool init();
    // Forgets the frame buffer and program (their caches free them).
    void exit();
    void setCameraFromLight(const Light& light);
    void captureStart();
    void captureEnd();
    void textureBind();
    void textureUnbind();
    // The light's view-projection of the last capture, 16 floats column-major.
    const float* getMvp() const { return mvp; }
    Camera* getCamera() { return camera; }
    Fbo* getFbo() { return fbo; }
    const std::string& getName() const { return name; }
    // A map captured this frame is bound for sampling.
    bool isMapBound() const { return mapBound; }

private:
    void addUniformRows();
    void prepareDepthTexture();

    float mvp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The matrix "shadowMvp" hands out, remade on every bind.
    float biasedMvp[16] = {};
    unsigned textureUnit = 10;
    std::string name;
    Camera* camera;
    Fbo* fbo = nullptr;
    ShaderProgram* shaderProgram = nullptr;
    bool mapBound = false;
    bool warnedNoDirection = false;
};

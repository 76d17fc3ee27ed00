#include "graphics/Shadow.h"

#include "Logger.h"
#include "Settings.h"
#include "graphics/Camera.h"
#include "graphics/Fbo.h"
#include "graphics/Light.h"
#include "graphics/ShaderProgram.h"
#include "graphics/Texture.h"
#include "graphics/TextureOpenGl.h"
#include "graphics/UniformTable.h"
#include "io/MemoryManager.h"
#include "math/TransformationMatrix.h"

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstring>

namespace {

// Clip space (-1..1) to texture space (0..1) for x, y and depth.
const glm::mat4 TEXTURE_SPACE(0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f);

}  // namespace

Shadow::Shadow() : name("shadow" + std::to_string(textureUnit)), camera(new Camera(name)) {
    // Rows are resolved when a program links: they are in the table before the player links
    // its built-in programs.
    addUniformRows();
}

Shadow::~Shadow() {
    exit();
    UniformTable::removeRowsOf(this);
    delete camera;
}

bool Shadow::init() {
    name = "shadow" + std::to_string(textureUnit);
    *camera = Camera(name);
    fbo = MemoryManager<Fbo>::getInstance().getResource(name, true);
    if (fbo == nullptr || !fbo->generate()) {
        LOG_FATAL("Failed initializing %s", name.c_str());
        fbo = nullptr;
        return false;
    }
    prepareDepthTexture();

    const std::string& programName = Settings::demo.graphics.shaderProgramDefaultShadow;
    shaderProgram = MemoryManager<ShaderProgram>::getInstance().getResource(programName, false);
    if (shaderProgram == nullptr) {
        LOG_DEBUG("No shadow shader program found! searchedName:'%s'", programName.c_str());
    }
    return true;
}

void Shadow::exit() {
    fbo = nullptr;
    shaderProgram = nullptr;
    mapBound = false;
    warnedNoDirection = false;
}

void Shadow::prepareDepthTexture() {
    auto* depth = dynamic_cast<TextureOpenGl*>(fbo->getDepthTexture());
    if (depth == nullptr) {
        return;
    }
    // A comparison sampler (sampler2DShadow) reads only a texture in comparison mode; filtered
    // without mipmaps, which averaged depths would make meaningless. Both stay with the texture
    // object when the frame buffer follows a new canvas size.
    depth->setFilter(TextureFilter::LINEAR);
    depth->create(depth->getWidth(), depth->getHeight(), nullptr);
    glBindTexture(GL_TEXTURE_2D, depth->getId());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void Shadow::setTextureUnit(unsigned unit) {
    textureUnit = unit;
    name = "shadow" + std::to_string(textureUnit);
    camera->setName(name);
    addUniformRows();
}

void Shadow::addUniformRows() {
    UniformTable::removeRowsOf(this);
    UniformTable::add(uniformRow::mat4(
        "shadowMvp",
        [this]() {
            glm::mat4 model = glm::make_mat4(TransformationMatrix::getInstance().getModelMatrix());
            glm::mat4 result = TEXTURE_SPACE * glm::make_mat4(mvp) * model;
            std::memcpy(biasedMvp, glm::value_ptr(result), sizeof(biasedMvp));
            return static_cast<const float*>(biasedMvp);
        },
        this));
    // The map's own sampler, "shadow" + its unit.
    GLint unit = static_cast<GLint>(textureUnit);
    UniformTable::add({"shadow" + std::to_string(textureUnit), false, UniformType::SAMPLER, this,
                       [unit](const UniformTarget& target) -> UniformSetter {
                           GLint location = target.location;
                           return [location, unit]() { uniformWrite::int1(location, unit); };
                       }});
    UniformTable::add(uniformRow::int1("drawShadows", [this]() { return mapBound ? 1 : 0; }, this));
}

void Shadow::setCameraFromLight(const Light& light) {
    if (!light.getGenerateShadowMap()) {
        LOG_WARNING("Light not defined to generate shadows. %s", light.toString().c_str());
        return;
    }
    if (light.getType() != LightType::SPOT) {
        LOG_WARNING("Light type not supported. %s", light.toString().c_str());
        return;
    }
    Vector3 position = light.getPosition();
    Vector3 direction = light.getDirection();
    if (!(direction.length() > 0.0)) {
        // A view along nothing has no matrix: look along -z instead (once said).
        if (!warnedNoDirection) {
            warnedNoDirection = true;
            LOG_WARNING("Spot light has no direction, its shadow looks along -z. %s", light.toString().c_str());
        }
        direction = Vector3(0.0, 0.0, -1.0);
    }
    camera->setPosition(position.x, position.y, position.z);
    camera->setDirection(direction.x, direction.y, direction.z);
    // A light looking straight up or down needs another up than +y for its view to exist.
    Vector3 unit = direction.normalize();
    if (std::fabs(unit.y) > 0.999) {
        camera->setUp(0.0, 0.0, -1.0);
    } else {
        camera->setUp(0.0, 1.0, 0.0);
    }
}

void Shadow::captureStart() {
    if (fbo == nullptr) {
        return;
    }
    fbo->start();
    Fbo::hold(fbo);
    TransformationMatrix& matrix = TransformationMatrix::getInstance();
    matrix.perspective3d();
    glm::mat4 viewProjection = glm::make_mat4(matrix.getProjectionMatrix()) * glm::make_mat4(matrix.getViewMatrix());
    std::memcpy(mvp, glm::value_ptr(viewProjection), sizeof(mvp));
    if (shaderProgram != nullptr) {
        shaderProgram->bind();
    }
    LOG_TRACE("Capturing shadow!");
}

void Shadow::captureEnd() {
    // The light's matrix stays the one of captureStart: what the demo left on the model
    // matrix while drawing belongs to its last object, not to the light.
    if (shaderProgram != nullptr) {
        shaderProgram->unbind();
    }
    if (fbo != nullptr) {
        Fbo::hold(nullptr);
        fbo->end();
    }
}

void Shadow::textureBind() {
    Texture* depth = fbo != nullptr ? fbo->getDepthTexture() : nullptr;
    if (depth != nullptr) {
        depth->bind(textureUnit);
        mapBound = true;
    }
}

void Shadow::textureUnbind() {
    Texture* depth = fbo != nullptr ? fbo->getDepthTexture() : nullptr;
    if (depth != nullptr && mapBound) {
        depth->unbind(textureUnit);
    }
    mapBound = false;
}

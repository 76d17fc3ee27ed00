/*
 * Compiles an embedded shader, links it into a program and draws a quad with it; init() has to
 * succeed before draw(), and deinit(), which the destructor calls too, frees the quad but leaves
 * the program to its cache.
 */
#include "ProgressBar.h"

#include "Logger.h"
#include "Settings.h"
#include "graphics/Shader.h"
#include "graphics/ShaderProgram.h"
#include "graphics/ShaderProgramOpenGl.h"
#include "graphics/model/TexturedQuad.h"
#include "io/MemoryManager.h"

ProgressBar::~ProgressBar() {
    deinit();
}

bool ProgressBar::init() {
    Shader* shader = MemoryManager<Shader>::getInstance().getResource("_embedded/progressBar.fs", true);
    if (shader == nullptr || !shader->load()) {
        LOG_FATAL("Could not compile progress bar");
        return false;
    }
    program = MemoryManager<ShaderProgram>::getInstance().getResource("DefaultProgressBar", true);
    if (program == nullptr || !program->addShader(shader) || !program->link()) {
        LOG_FATAL("Could not initialize progress bar");
        return false;
    }
    const GraphicsSettings& graphics = Settings::demo.graphics;
    quad = TexturedQuad::newInstance(graphics.canvasWidth, graphics.canvasHeight);
    return quad != nullptr && quad->init();
}

bool ProgressBar::deinit() {
    if (quad != nullptr) {
        quad->deinit();
        delete quad;
        quad = nullptr;
    }
    return true;
}

void ProgressBar::draw(double percent) {
    if (quad == nullptr || program == nullptr) {
        LOG_WARNING("ProgressBar not properly initialized. Cannot draw.");
        return;
    }
    program->bind();
    // The lookup names no program and glUniform1f writes to the one in use, so both have to follow
    // bind(); a location of -1 means there is no such uniform, and the quad is drawn without
    // setting it.
    GLint location = ShaderProgramOpenGl::getUniformLocation("percent");
    if (location != -1) {
        UniformCache::forgetAll();
        glUniform1f(location, static_cast<GLfloat>(percent));
    }
    quad->draw();
    program->unbind();
}

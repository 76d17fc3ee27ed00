/*
 * Creates models as ModelAssimp and keeps one timer pointer for all of them; the timer is borrowed
 * and not deleted here, so it must outlive its use or be reset.
 */
#include "graphics/model/Model.h"

#include "Logger.h"
#include "graphics/model/ModelAssimp.h"

#include <new>

namespace {

Timer* demoTimer = nullptr;

}  // namespace

Model* Model::newInstance(std::string path) {
    Model* model = new (std::nothrow) ModelAssimp(std::move(path));
    if (model == nullptr) {
        LOG_FATAL("Could not allocate memory for model");
    }
    return model;
}

void Model::setTimer(Timer* timer) {
    demoTimer = timer;
}

Timer* Model::getTimer() {
    return demoTimer;
}

Model::Model(std::string path) : File(std::move(path)) {
    LOG_INFO("Model init: '%s'", getFilePath().c_str());
}

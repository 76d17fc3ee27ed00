#include "capture/Screenshot.h"

#include "Logger.h"
#include "graphics/Fbo.h"
#include "graphics/FrameReadback.h"
#include "graphics/Image.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <vector>

std::string Screenshot::fileName(uint64_t frameCount) {
    char name[64];
    snprintf(name, sizeof(name), "screenshot_frame_%05" PRIu64 ".png", frameCount);
    return name;
}

bool Screenshot::take(Fbo* canvas, uint64_t frameCount) {
    // Without the canvas there is nothing to read: return instead of reading a missing buffer.
    if (canvas == nullptr || canvas->getWidth() == 0 || canvas->getHeight() == 0) {
        LOG_WARNING("Taking screenshot failed, fbo missing");
        return false;
    }
    std::string name = fileName(frameCount);
    std::unique_ptr<FrameReadback> readback = FrameReadback::newInstance();
    std::vector<unsigned char> pixels;
    unsigned width = 0;
    unsigned height = 0;
    if (!readback->request(*canvas) || !readback->collect(pixels, false, width, height)) {
        LOG_WARNING("Taking screenshot failed, could not read the canvas. file:'%s'", name.c_str());
        return false;
    }
    std::unique_ptr<Image> image(Image::newInstance(name));
    // Image::write turns OpenGL's bottom-up rows the right way up and logs its own failures.
    if (!image || !Image::write(*image, static_cast<int>(width), static_cast<int>(height), 3, pixels.data())) {
        LOG_WARNING("Taking screenshot failed. file:'%s'", name.c_str());
        return false;
    }
    LOG_INFO("Screenshot saved. file:'%s'", image->getFilePath().c_str());
    return true;
}

/*
 * Small helpers for tests that render: a window whose lifetime is tied to a scope, one-pixel
 * read-back, and PNG loading that reuses the RGBA loader and drops alpha. Pixel reads need a
 * current OpenGL context, so a GlWindow must be open first.
 */
#include "support/GlTestSupport.h"

#include "support/GoldenImage.h"

#include <epoxy/gl.h>

#include <filesystem>

namespace test {

GlWindow::GlWindow(unsigned width, unsigned height) {
    sdlWindow.init();
    sdlWindow.setDimensions(width, height);
    sdlWindow.setTitle("test", "");
    sdlWindow.setFullscreen(false);
    // A failure is only remembered here, so tests have to ask isOpen before they draw.
    opened = sdlWindow.open();
}

GlWindow::~GlWindow() {
    sdlWindow.exit();
}

std::array<int, 4> readPixel(int x, int y) {
    unsigned char pixel[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

std::array<int, 3> RgbImage::at(int x, int y) const {
    size_t index = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return {pixels[index], pixels[index + 1], pixels[index + 2]};
}

RgbImage loadPng(const std::string& path) {
    RgbaImage rgba = loadRgbaPng(path);
    RgbImage image;
    image.width = rgba.width;
    image.height = rgba.height;
    // Three of every four bytes are kept: 400 RGBA bytes become 300. An unreadable file gives no
    // bytes and thus an empty image.
    image.pixels.reserve(rgba.pixels.size() / 4 * 3);
    for (size_t i = 0; i + 3 < rgba.pixels.size(); i += 4) {
        image.pixels.insert(image.pixels.end(), {rgba.pixels[i], rgba.pixels[i + 1], rgba.pixels[i + 2]});
    }
    return image;
}

std::vector<std::string> listFiles(const std::string& directory, const std::string& prefix) {
    std::vector<std::string> names;
    // The order of directory entries is unspecified, so callers must not rely on it.
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace test

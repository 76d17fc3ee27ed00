#include "support/GlTestSupport.h"

#include <epoxy/gl.h>
#include <stb_image.h>

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace test {

GlWindow::GlWindow(unsigned width, unsigned height) {
    sdlWindow.init();
    sdlWindow.setDimensions(width, height);
    sdlWindow.setTitle("test", "");
    sdlWindow.setFullscreen(false);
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
    RgbImage image;
    int channels = 0;
    stbi_set_flip_vertically_on_load(0);
    unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 3);
    if (data == nullptr) {
        return image;
    }
    image.pixels.assign(data, data + static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
    stbi_image_free(data);
    return image;
}

std::vector<std::string> listFiles(const std::string& directory, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& path) {
    previous = std::filesystem::current_path().string();
    if (chdir(path.c_str()) != 0) {
        throw std::runtime_error("chdir failed: " + path);
    }
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
    if (chdir(previous.c_str()) != 0) {
        perror("chdir back");
    }
}

}  // namespace test

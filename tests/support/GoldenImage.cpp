/*
 * Compares rendered pictures with reference PNG files. Pixels come from a texture or the frame
 * buffer, are turned so that the top row is first, as in a PNG, and can be averaged down before
 * the comparison. matchesGolden ties the steps together: it loads the reference, compares within a
 * tolerance and saves the rendered picture when they differ, or rewrites the reference in update
 * mode. An image without pixels stands for failure throughout, so results must be checked for
 * emptiness before at() is used.
 */
#include "support/GoldenImage.h"

#include "graphics/TextureOpenGl.h"

#include <epoxy/gl.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace test {

namespace {

// Unset, empty and "0" leave update mode off; anything else turns it on, even "false".
bool updateMode() {
    const char* value = std::getenv("ENGINE_UPDATE_GOLDEN");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

// OpenGL delivers the bottom row first. Rows are swapped in pairs from the outside in; with 5
// rows, 0 and 4, then 1 and 3 change places and the middle one stays.
void flipRows(RgbaImage& image) {
    size_t rowSize = static_cast<size_t>(image.width) * 4;
    std::vector<unsigned char> row(rowSize);
    for (int top = 0, bottom = image.height - 1; top < bottom; top++, bottom--) {
        unsigned char* upper = image.pixels.data() + static_cast<size_t>(top) * rowSize;
        unsigned char* lower = image.pixels.data() + static_cast<size_t>(bottom) * rowSize;
        memcpy(row.data(), upper, rowSize);
        memcpy(upper, lower, rowSize);
        memcpy(lower, row.data(), rowSize);
    }
}

}  // namespace

std::array<int, 4> RgbaImage::at(int x, int y) const {
    // Four bytes per pixel, row by row: in a picture 4 wide, (2, 1) starts at (1 * 4 + 2) * 4 =
    // 24. Nothing checks the range, so x and y must lie inside the picture.
    size_t index = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {pixels[index], pixels[index + 1], pixels[index + 2], pixels[index + 3]};
}

RgbaImage RgbaImage::downscaled(int factor) const {
    RgbaImage result;
    // The factor must divide both sides exactly, or else the result is empty: 320x180 works with 4
    // but not with 8, as 180 / 8 leaves a rest.
    if (factor <= 0 || width % factor != 0 || height % factor != 0) {
        return result;
    }
    result.width = width / factor;
    result.height = height / factor;
    result.pixels.resize(static_cast<size_t>(result.width) * static_cast<size_t>(result.height) * 4);
    for (int y = 0; y < result.height; y++) {
        for (int x = 0; x < result.width; x++) {
            for (int channel = 0; channel < 4; channel++) {
                int sum = 0;
                for (int dy = 0; dy < factor; dy++) {
                    for (int dx = 0; dx < factor; dx++) {
                        sum += at(x * factor + dx, y * factor + dy)[static_cast<size_t>(channel)];
                    }
                }
                // Adding half the divisor rounds to nearest instead of down. With factor 2, four
                // samples summing to 10 average 2.5 and give (10 + 2) / 4 = 3.
                result.pixels[(static_cast<size_t>(y) * static_cast<size_t>(result.width) + static_cast<size_t>(x)) * 4 +
                              static_cast<size_t>(channel)] = static_cast<unsigned char>((sum + factor * factor / 2) / (factor * factor));
            }
        }
    }
    return result;
}

RgbaImage readTexture(Texture* texture) {
    RgbaImage image;
    auto* openGl = dynamic_cast<TextureOpenGl*>(texture);
    // The cast gives null for a null pointer and for other kinds of texture; those, and a texture
    // without an OpenGL name, return an empty image.
    if (openGl == nullptr || openGl->getId() == 0) {
        return image;
    }
    image.width = openGl->getWidth();
    image.height = openGl->getHeight();
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
    // The caller's texture binding is remembered and put back, so reading a picture in the middle
    // of a test does not change what is drawn next.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, openGl->getId());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    flipRows(image);
    return image;
}

RgbaImage readFramebuffer(int x, int y, int width, int height) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // The buffer has no padding between rows, so the packing must have none either; 4 is OpenGL's
    // default and is restored afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    flipRows(image);
    return image;
}

RgbaImage loadRgbaPng(const std::string& path) {
    RgbaImage image;
    int channels = 0;
    // stb_image keeps this setting between calls, so it is set each time; a flip left on elsewhere
    // would turn the references upside down.
    stbi_set_flip_vertically_on_load(0);
    // The final 4 asks for RGBA whatever the file holds, which is why the size below counts 4
    // bytes per pixel and `channels` is not used.
    unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
    if (data == nullptr) {
        image.width = 0;
        image.height = 0;
        return image;
    }
    image.pixels.assign(data, data + static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
    stbi_image_free(data);
    return image;
}

bool writeRgbaPng(const RgbaImage& image, const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent folder to create.
    if (!parent.empty()) {
        std::filesystem::create_directories(parent);
    }
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4) != 0;
}

std::string goldenPath(const std::string& name) {
    return std::string(ENGINE_SOURCE_DIR) + "/tests/data/golden/" + name + ".png";
}

PictureDifference comparePictures(const RgbaImage& actual, const RgbaImage& expected, int tolerance) {
    PictureDifference result;
    if (actual.width != expected.width || actual.height != expected.height) {
        // Pictures of different size cannot be matched pixel by pixel, so the larger one counts as
        // differing entirely: 320x180 against 160x90 gives 57600.
        result.differing = std::max(actual.width * actual.height, expected.width * expected.height);
        return result;
    }
    for (int y = 0; y < actual.height; y++) {
        for (int x = 0; x < actual.width; x++) {
            std::array<int, 4> a = actual.at(x, y);
            std::array<int, 4> e = expected.at(x, y);
            int difference = 0;
            for (size_t channel = 0; channel < 4; channel++) {
                // A pixel is judged by its worst channel, alpha included, and counts once. (10,
                // 20, 30, 255) against (12, 20, 25, 255) differs by 5, which passes with tolerance
                // 5 and fails with 4.
                difference = std::max(difference, std::abs(a[channel] - e[channel]));
            }
            if (difference > tolerance) {
                result.differing++;
            }
            // Recorded even within the tolerance. Among equals the first in row order stays,
            // because only a greater difference replaces it.
            if (difference > result.worst) {
                result.worst = difference;
                result.worstX = x;
                result.worstY = y;
            }
        }
    }
    return result;
}

::testing::AssertionResult matchesGolden(const RgbaImage& actual, const std::string& name, int tolerance) {
    std::string path = goldenPath(name);
    // Comes before update mode, so that a failed rendering cannot overwrite a good reference.
    if (actual.empty()) {
        return ::testing::AssertionFailure() << "nothing was rendered for '" << name << "'";
    }
    if (updateMode()) {
        if (!writeRgbaPng(actual, path)) {
            return ::testing::AssertionFailure() << "could not write " << path;
        }
        return ::testing::AssertionSuccess() << "rewrote " << path;
    }
    RgbaImage expected = loadRgbaPng(path);
    // Relative to the working folder of the test, so rendered pictures stay apart from the
    // references in the source tree.
    std::string actualPath = "golden-actual/" + name + ".png";
    if (expected.empty()) {
        writeRgbaPng(actual, actualPath);
        return ::testing::AssertionFailure() << "no reference " << path << " (rendered picture: " << actualPath
                                             << "); create it with scripts/update-golden.sh";
    }
    // Checked ahead of comparePictures, which would report only a pixel count and not the two
    // sizes.
    if (expected.width != actual.width || expected.height != actual.height) {
        writeRgbaPng(actual, actualPath);
        return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height << " differs from the reference's "
                                             << expected.width << "x" << expected.height << " (" << path << ")";
    }
    const PictureDifference difference = comparePictures(actual, expected, tolerance);
    const int differing = difference.differing;
    const int worst = difference.worst;
    const int worstX = difference.worstX;
    const int worstY = difference.worstY;
    if (differing > 0) {
        writeRgbaPng(actual, actualPath);
        return ::testing::AssertionFailure() << differing << " pixel(s) differ by more than " << tolerance << " from " << path
                                             << "; worst " << worst << " at (" << worstX << ", " << worstY
                                             << ") from the top left; rendered picture: " << actualPath;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace test

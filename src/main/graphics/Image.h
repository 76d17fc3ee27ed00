#pragma once
// A PNG picture from the project (or a built-in one): decoded into RGBA pixels and uploaded
// into a texture the image owns for its whole life. A reload (hot reload) re-specifies that
// same texture object, so every quad and material pointing to it shows the new pixels; a
// reload that fails keeps the last good picture. Also writes PNG files (screenshots).
// ImageStb implements it on stb_image and stb_image_write.

#include "io/File.h"

#include <string>

class Texture;

class Image : public File {
public:
    // An ImageStb for the path, or null when its type is not supported.
    static Image* newInstance(std::string path);
    // Writes width x height pixels of `channels` bytes, rows bottom-up as OpenGL returns them,
    // as a top-down PNG file at the image's path.
    static bool write(Image& image, int width, int height, int channels, const unsigned char* data);

    explicit Image(std::string path);
    ~Image() override;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int getWidth() const { return width; }
    void setWidth(int width_) { width = width_; }
    int getHeight() const { return height; }
    void setHeight(int height_) { height = height_; }
    // Null until the first successful load; then the same object until the image is destroyed.
    Texture* getTexture() const { return texture; }

protected:
    int width = 0;
    int height = 0;
    Texture* texture = nullptr;
};

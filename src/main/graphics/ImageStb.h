#pragma once
// Image on stb_image (decoding) and stb_image_write (PNG writing).

#include "graphics/Image.h"

class ImageStb : public Image {
public:
    explicit ImageStb(std::string path);
    ~ImageStb() override;

    bool isSupported() override;
    bool load() override;
};

#include "graphics/video/YuvToRgb.h"

namespace {

inline uint8_t clampToByte(int value) {
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

}  // namespace

void convertYuvToRgb(const th_ycbcr_buffer planes, th_pixel_fmt format, const PictureRegion& region, uint8_t* rgb) {
    // Chroma is halved horizontally for 4:2:0 and 4:2:2, vertically for 4:2:0 only.
    const int xShift = (format & 1) ? 0 : 1;
    const int yShift = (format & 2) ? 0 : 1;
    const size_t rowBytes = static_cast<size_t>(region.width) * 3;
    for (int row = 0; row < region.height; row++) {
        const int frameY = region.y + row;
        const uint8_t* luma = planes[0].data + static_cast<ptrdiff_t>(frameY) * planes[0].stride;
        const uint8_t* cb = planes[1].data + static_cast<ptrdiff_t>(frameY >> yShift) * planes[1].stride;
        const uint8_t* cr = planes[2].data + static_cast<ptrdiff_t>(frameY >> yShift) * planes[2].stride;
        uint8_t* out = rgb + static_cast<size_t>(region.height - 1 - row) * rowBytes;
        for (int column = 0; column < region.width; column++) {
            const int frameX = region.x + column;
            // Fixed-point BT.601, video range (Y' 16..235, Cb and Cr 16..240).
            const int y = 298 * (luma[frameX] - 16);
            const int u = cb[frameX >> xShift] - 128;
            const int v = cr[frameX >> xShift] - 128;
            out[0] = clampToByte((y + 409 * v + 128) >> 8);
            out[1] = clampToByte((y - 100 * u - 208 * v + 128) >> 8);
            out[2] = clampToByte((y + 516 * u + 128) >> 8);
            out += 3;
        }
    }
}

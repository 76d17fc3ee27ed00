#include "graphics/video/YuvToRgb.h"

#include <cstddef>

namespace {

// Fixed-point BT.601, video range (Y' 16..235, Cb and Cr 16..240), as tables: a 1080p picture
// has two million pixels, and per-pixel multiplications and branches made the conversion cost
// more than the decoding.
struct ConversionTables {
    static constexpr int CLAMP_OFFSET = 384;
    int luma[256];
    int redFromCr[256];
    int greenFromCb[256];
    int greenFromCr[256];
    int blueFromCb[256];
    // Index (value >> 8) + CLAMP_OFFSET: the value clamped to 0..255.
    uint8_t clamp[1024];

    ConversionTables() {
        for (int i = 0; i < 256; i++) {
            luma[i] = 298 * (i - 16) + 128;
            redFromCr[i] = 409 * (i - 128);
            greenFromCb[i] = -100 * (i - 128);
            greenFromCr[i] = -208 * (i - 128);
            blueFromCb[i] = 516 * (i - 128);
        }
        for (int i = 0; i < 1024; i++) {
            int value = i - CLAMP_OFFSET;
            clamp[i] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
        }
    }
};

const ConversionTables& conversionTables() {
    static const ConversionTables instance;
    return instance;
}

// Any luma with any chroma sums to -277 .. 534 after the shift: inside the clamp table.
inline uint8_t toByte(const ConversionTables& t, int value) {
    return t.clamp[(value >> 8) + ConversionTables::CLAMP_OFFSET];
}

}  // namespace

void convertYuvToRgb(const th_ycbcr_buffer planes, th_pixel_fmt format, const PictureRegion& region, uint8_t* rgb) {
    const ConversionTables& t = conversionTables();
    // Chroma is halved horizontally for 4:2:0 and 4:2:2, vertically for 4:2:0 only.
    const int xShift = (format & 1) ? 0 : 1;
    const int yShift = (format & 2) ? 0 : 1;
    const size_t rowBytes = static_cast<size_t>(region.width) * 3;
    for (int row = 0; row < region.height; row++) {
        const int frameY = region.y + row;
        const uint8_t* luma = planes[0].data + static_cast<ptrdiff_t>(frameY) * planes[0].stride + region.x;
        const uint8_t* cb = planes[1].data + static_cast<ptrdiff_t>(frameY >> yShift) * planes[1].stride;
        const uint8_t* cr = planes[2].data + static_cast<ptrdiff_t>(frameY >> yShift) * planes[2].stride;
        uint8_t* out = rgb + static_cast<size_t>(region.height - 1 - row) * rowBytes;
        // Each chroma sample's share is worked out once for the one or two pixels it covers.
        int column = 0;
        while (column < region.width) {
            const int chroma = (region.x + column) >> xShift;
            const int red = t.redFromCr[cr[chroma]];
            const int green = t.greenFromCb[cb[chroma]] + t.greenFromCr[cr[chroma]];
            const int blue = t.blueFromCb[cb[chroma]];
            const int covered = ((chroma + 1) << xShift) - (region.x + column);
            for (int end = column + (covered < region.width - column ? covered : region.width - column); column < end; column++) {
                const int y = t.luma[luma[column]];
                out[0] = toByte(t, y + red);
                out[1] = toByte(t, y + green);
                out[2] = toByte(t, y + blue);
                out += 3;
            }
        }
    }
}

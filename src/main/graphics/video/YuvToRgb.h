#pragma once
// Turns one decoded Theora picture (Y'CbCr 4:2:0, 4:2:2 or 4:4:4, video range, BT.601 matrix)
// into packed 8-bit RGB. Only the picture region is converted: the padding around it, which a
// Theora frame always has to reach whole macroblocks, never reaches the caller.
//
// Rows are written bottom row first, the order OpenGL takes a texture's rows in, so a frame
// can be uploaded as it is and shows the right way up.

#include <theora/codec.h>

#include <cstdint>

struct PictureRegion {
    int x = 0;  // from the left of the frame
    int y = 0;  // from the top of the frame
    int width = 0;
    int height = 0;
};

// `rgb` receives region.width x region.height x 3 bytes. The region must lie inside the planes
// (the caller checked it against the stream's header).
void convertYuvToRgb(const th_ycbcr_buffer planes, th_pixel_fmt format, const PictureRegion& region, uint8_t* rgb);

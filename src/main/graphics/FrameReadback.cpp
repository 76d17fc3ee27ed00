/*
 * Chooses the OpenGL reader behind the interface; the caller owns the result.
 */
#include "graphics/FrameReadback.h"

#include "graphics/FrameReadbackOpenGl.h"

std::unique_ptr<FrameReadback> FrameReadback::newInstance() {
    return std::make_unique<FrameReadbackOpenGl>();
}

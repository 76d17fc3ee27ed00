#pragma once
// FrameReadback on OpenGL pixel buffer objects: a small ring of buffers, each receiving one
// glReadPixels that returns at once; mapping a buffer later waits only for that copy.

#include "graphics/FrameReadback.h"

#include <epoxy/gl.h>

#include <array>

class FrameReadbackOpenGl : public FrameReadback {
public:
    // Pictures that can be pending at once.
    static constexpr size_t RING_SIZE = 3;

    FrameReadbackOpenGl() = default;
    ~FrameReadbackOpenGl() override;
    FrameReadbackOpenGl(const FrameReadbackOpenGl&) = delete;
    FrameReadbackOpenGl& operator=(const FrameReadbackOpenGl&) = delete;

    bool request(Fbo& fbo) override;
    bool collect(std::vector<unsigned char>& rgb, bool topRowFirst, unsigned& width, unsigned& height) override;
    size_t getPending() const override { return pending; }

private:
    struct Slot {
        GLuint buffer = 0;
        size_t capacity = 0;
        unsigned width = 0;
        unsigned height = 0;
    };
    std::array<Slot, RING_SIZE> slots;
    // The oldest pending slot and how many follow it.
    size_t first = 0;
    size_t pending = 0;
};

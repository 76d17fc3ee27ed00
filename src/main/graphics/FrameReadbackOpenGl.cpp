/*
 * Copies frame buffer pictures into a ring of pixel buffers and hands them out oldest first as
 * RGB. request() fills the slot after the last pending one and collect() empties the slot at
 * `first`, so pictures leave in the order they were asked for. Both leave the pack buffer binding
 * at 0.
 */
#include "graphics/FrameReadbackOpenGl.h"

#include "Logger.h"
#include "graphics/Fbo.h"


FrameReadbackOpenGl::~FrameReadbackOpenGl() {
    for (Slot& slot : slots) {
        if (slot.buffer != 0) {
            glDeleteBuffers(1, &slot.buffer);
        }
    }
}

bool FrameReadbackOpenGl::request(Fbo& fbo) {
    unsigned width = fbo.getWidth();
    unsigned height = fbo.getHeight();
    // A full ring refuses the request instead of overwriting a picture not yet collected.
    if (width == 0 || height == 0 || pending == RING_SIZE) {
        return false;
    }
    // With first = 2 and pending = 2, slots 2 and 0 are taken and the next is (2 + 2) % 3 = 1.
    Slot& slot = slots[(first + pending) % RING_SIZE];
    size_t size = static_cast<size_t>(width) * height * 4;
    if (slot.buffer == 0) {
        glGenBuffers(1, &slot.buffer);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
    // Storage is made anew only when the picture size changes; frames of a steady size reuse it.
    if (slot.capacity != size) {
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_READ);
        slot.capacity = size;
    }
    // RGBA is the frame buffer's own layout, which the driver copies as it is; asking it for RGB
    // made a software driver repack every pixel on the drawing thread. collect() drops the
    // alpha while it copies the picture out anyway. Rows of width * 4 bytes are always tight.
    fbo.bind();
    // While a pack buffer is bound, the last argument is an offset into it, so nullptr means its
    // first byte.
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    fbo.unbind();
    // Left bound, it would make later glReadPixels calls elsewhere take their memory pointers as
    // buffer offsets.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    slot.width = width;
    slot.height = height;
    pending++;
    return true;
}

bool FrameReadbackOpenGl::collect(std::vector<unsigned char>& rgb, bool topRowFirst, unsigned& width, unsigned& height) {
    if (pending == 0) {
        return false;
    }
    Slot& slot = slots[first];
    // The slot leaves the queue before the mapping is tried, so a failed map loses this one
    // picture and does not block those behind it.
    first = (first + 1) % RING_SIZE;
    pending--;

    width = slot.width;
    height = slot.height;
    size_t rowSize = static_cast<size_t>(width) * 3;
    size_t mappedRowSize = static_cast<size_t>(width) * 4;
    rgb.resize(rowSize * height);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
    const auto* mapped = static_cast<const unsigned char*>(
        glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(mappedRowSize * height), GL_MAP_READ_BIT));
    if (mapped == nullptr) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        LOG_WARNING("Could not map the read-back buffer. size:%ux%u", width, height);
        return false;
    }
    for (unsigned row = 0; row < height; row++) {
        // OpenGL's first row is the bottom one: for height 4 and topRowFirst, output row 0 comes
        // from mapped row 3.
        const unsigned char* from = mapped + static_cast<size_t>(topRowFirst ? height - 1 - row : row) * mappedRowSize;
        unsigned char* to = rgb.data() + row * rowSize;
        for (unsigned x = 0; x < width; x++, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return true;
}

#include "graphics/FrameReadbackOpenGl.h"

#include "Logger.h"
#include "graphics/Fbo.h"

#include <cstring>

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
    if (width == 0 || height == 0 || pending == RING_SIZE) {
        return false;
    }
    Slot& slot = slots[(first + pending) % RING_SIZE];
    size_t size = static_cast<size_t>(width) * height * 3;
    if (slot.buffer == 0) {
        glGenBuffers(1, &slot.buffer);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
    if (slot.capacity != size) {
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_READ);
        slot.capacity = size;
    }
    // Rows of width * 3 bytes are tight only with a pack alignment of 1.
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    fbo.bind();
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    fbo.unbind();
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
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
    first = (first + 1) % RING_SIZE;
    pending--;

    width = slot.width;
    height = slot.height;
    size_t rowSize = static_cast<size_t>(width) * 3;
    rgb.resize(rowSize * height);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
    const auto* mapped = static_cast<const unsigned char*>(
        glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(rgb.size()), GL_MAP_READ_BIT));
    if (mapped == nullptr) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        LOG_WARNING("Could not map the read-back buffer. size:%ux%u", width, height);
        return false;
    }
    if (topRowFirst) {
        for (unsigned row = 0; row < height; row++) {
            memcpy(rgb.data() + row * rowSize, mapped + static_cast<size_t>(height - 1 - row) * rowSize, rowSize);
        }
    } else {
        memcpy(rgb.data(), mapped, rgb.size());
    }
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return true;
}

#pragma once
// Reads a frame buffer's picture back into memory as 8-bit RGB without stalling the frame
// that follows: request() starts the copy of what the frame buffer holds now, collect() hands
// over the oldest requested picture. With one request outstanding, frame n is copied by the
// GPU while the caller draws frame n + 1. Used by video export and screenshots.
// FrameReadbackOpenGl implements it on pixel buffer objects. Main thread (the GL context) only.

#include <cstddef>
#include <memory>
#include <vector>

class Fbo;

class FrameReadback {
public:
    static std::unique_ptr<FrameReadback> newInstance();

    virtual ~FrameReadback() = default;
    // Starts reading the frame buffer's colour attachment at its full size. False when it
    // has no size or the read could not be queued (the picture is then not pending).
    virtual bool request(Fbo& fbo) = 0;
    // The oldest pending picture as width * height * 3 bytes, rows top first when
    // `topRowFirst`, else in OpenGL's order (bottom first). False when none is pending.
    virtual bool collect(std::vector<unsigned char>& rgb, bool topRowFirst, unsigned& width, unsigned& height) = 0;
    virtual size_t getPending() const = 0;
};

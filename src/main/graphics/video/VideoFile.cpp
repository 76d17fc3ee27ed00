/*
 * Creates videos by path and holds the one timer pointer they share as the demo clock.
 */
#include "graphics/video/VideoFile.h"

#include "Logger.h"
#include "graphics/video/VideoFileTheora.h"

#include <new>

namespace {

Timer* videoDemoTimer = nullptr;

}  // namespace

VideoFile* VideoFile::newInstance(std::string path) {
    VideoFile* video = new (std::nothrow) VideoFileTheora(path);
    if (video == nullptr) {
        LOG_FATAL("Could not allocate memory for video file:'%s'", path.c_str());
        return nullptr;
    }
    // Only the file extension is checked; load() reads the contents. The caller owns the returned
    // video.
    if (!video->isSupported()) {
        delete video;
        return nullptr;
    }
    return video;
}

void VideoFile::setTimer(Timer* timer) {
    videoDemoTimer = timer;
}

Timer* VideoFile::getTimer() {
    return videoDemoTimer;
}

VideoFile::VideoFile(std::string path) : Image(std::move(path)) {}

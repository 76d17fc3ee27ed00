#include "graphics/video/VideoFileTheora.h"

#include "Logger.h"
#include "base/SystemTime.h"
#include "graphics/Texture.h"
#include "time/Timer.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Frame times are exact multiples of 1 / fps while the asked time comes through single
// precision: a picture this close after the asked time counts as due.
constexpr double DUE_TOLERANCE = 0.001;
// Going back by more than this starts decoding from the beginning; a smaller step back keeps
// the picture until the time catches up with it.
constexpr double RESTART_DISTANCE = 0.5;
constexpr uint64_t SLOW_DECODE_MS = 1000;
constexpr int WAIT_STEP_MS = 10;

}  // namespace

VideoFileTheora::VideoFileTheora(std::string path) : VideoFile(std::move(path)) {}

VideoFileTheora::~VideoFileTheora() {
    if (texture != nullptr) {
        LOG_DEBUG("Deconstructing video and texture. file:'%s', texture:0x%p", getFilePath().c_str(), static_cast<void*>(texture));
        delete texture;
        texture = nullptr;
    }
    codec.reset();
}

bool VideoFileTheora::isSupported() {
    std::string extension = getFileExtensionLowerCase();
    return extension == "ogv" || extension == "ogg";
}

double VideoFileTheora::demoTime() const {
    Timer* timer = getTimer();
    return timer != nullptr ? timer->getTimeInSeconds() : 0.0;
}

bool VideoFileTheora::load() {
    setLoadedModifiedTime(lastModified());
    const char* path = getFilePath().c_str();
    if (!isFile()) {
        LOG_ERROR("Not a file. file:'%s'", path);
        setFailure("not a file");
        return false;
    }
    if (!isSupported()) {
        LOG_ERROR("File type not supported. file:'%s'", path);
        setFailure("not an Ogg Theora video (.ogv)");
        return false;
    }
    if (!loadRaw()) {
        LOG_ERROR("Could not load file. file:'%s'", path);
        setFailure("could not read the file");
        return false;
    }

    // Everything back to a new video's state, but the texture: quads made earlier point to it.
    codec.reset();
    startTime = 0.0f;
    pauseTime = 0.0f;
    loopLength = 0.0f;
    state = STOPPED;
    fps = 0.0;
    speed = 1.0;
    lastFrame = 0;
    useAudio = false;
    loop = false;
    lap = 0.0;
    restartPending = false;
    playable = false;
    codecType = THEORA;
    codec.reset(new (std::nothrow) Codec());
    if (codec == nullptr) {
        LOG_FATAL("Could not allocate memory for video. file:'%s'", path);
        return false;
    }

    bool started = loadVideoTheoraFrame(0.0, false);
    TheoraDecoder* decoder = codec->decoder.get();
    std::string failure;
    if (started && (!decoder->isInitialized() || !decoder->hasVideoStream())) {
        LOG_ERROR("Could not initialize video! '%s'", path);
        failure = decoder->getError();
        if (failure.empty()) {
            failure = "no usable video stream";
        }
        LOG_ERROR("Could not read video. file:'%s', reason:'%s'", path, failure.c_str());
    } else if (started && codec->frame == nullptr) {
        failure = decoder->getError().empty() ? "no picture in the stream" : decoder->getError();
        LOG_ERROR("Could not read video. file:'%s', reason:'%s'", path, failure.c_str());
    } else if (started) {
        fps = decoder->getFps();
        loopLength = static_cast<float>(decoder->getDuration());
        if (!videoRefreshFrame()) {
            failure = "error creating texture";
        }
    } else {
        failure = "could not start decoding";
    }
    if (!started || !failure.empty()) {
        LOG_ERROR("Could not load video '%s'!", path);
        codec->decoder.reset();
        setFailure("could not read the video (" + failure + "); encode it as Ogg Theora");
        return false;
    }

    LOG_INFO("Loaded video '%s'! dimensions:%dx%d, fps:%.2f, audio:%s, video:%s", path, width, height, fps,
             decoder->hasAudioStream() ? "true" : "false", decoder->hasVideoStream() ? "true" : "false");
    playable = true;
    setError(false);
    return true;
}

void VideoFileTheora::dropDecoder() {
    if (codec != nullptr) {
        codec->decoder.reset();
    }
}

void VideoFileTheora::syncDecoderPause() {
    if (codec != nullptr && codec->decoder != nullptr) {
        codec->decoder->setPaused(state == PAUSED);
    }
}

bool VideoFileTheora::loadVideoTheoraFrame(double t, bool restart) {
    const char* path = getFilePath().c_str();
    frameChanged = false;
    Codec& current = *codec;
    if (current.frame != nullptr) {
        double ahead = current.frame->time - t;
        if (ahead > RESTART_DISTANCE || (restart && ahead > DUE_TOLERANCE)) {
            // The stream cannot seek: going back means decoding again from the start.
            current.decoder.reset();
            current.frame.reset();
        }
    }
    if (current.decoder == nullptr) {
        LOG_DEBUG("Start decode again '%s'", path);
        current.decoder = std::make_unique<TheoraDecoder>();
        if (!current.decoder->start(getFilePath())) {
            LOG_ERROR("Could not decode file! '%s'", path);
            current.decoder.reset();
            // Once is enough: trying again every frame would only repeat the message.
            playable = false;
            return false;
        }
        syncDecoderPause();
    }
    TheoraDecoder& decoder = *current.decoder;
    decoder.setDecodeTime(t);

    // The picture due at t is the last one at or before it; one after it may be taken only
    // when nothing is shown yet.
    std::unique_ptr<TheoraDecoder::Frame> due;
    Timer* timer = getTimer();
    uint64_t waitStart = SystemTime::getTimeInMillis();
    bool slow = false;
    bool pausedTimer = false;
    while (true) {
        double next = 0.0;
        if (decoder.nextFrameTime(next)) {
            if (next <= t + DUE_TOLERANCE) {
                decoder.recycle(std::move(due));
                due = decoder.takeFrame();
                double interval = decoder.getFps() > 0.0 ? 1.0 / decoder.getFps() : 0.0;
                if (due->time + interval > t + DUE_TOLERANCE) {
                    break;
                }
                continue;
            }
            if (due == nullptr && current.frame == nullptr) {
                due = decoder.takeFrame();
            }
            break;
        }
        if (!decoder.frameMayCome()) {
            // The end of the stream, or the picture shown lies after t (a small step back):
            // the picture stays.
            break;
        }
        decoder.waitForFrame(WAIT_STEP_MS);
        uint64_t waited = SystemTime::getTimeInMillis() - waitStart;
        if (waited > SLOW_DECODE_MS && !slow) {
            slow = true;
            LOG_INFO("Tried to decode video over %d ms. Slowness... video:%s", static_cast<int>(waited), path);
            if (timer != nullptr && !timer->isPause()) {
                // Frozen instead of jumping ahead: the demo resumes where the wait began.
                timer->update();
                timer->setTimeInSeconds(std::max(0.0, timer->getTimeInSeconds() - static_cast<double>(waited) / 1000.0));
                timer->pause(true);
                pausedTimer = true;
            }
        }
    }
    if (pausedTimer) {
        timer->pause(false);
    }

    std::string warning = decoder.takeWarning();
    if (!warning.empty()) {
        LOG_WARNING("Video stream damaged, %s. file:'%s'", warning.c_str(), path);
    }
    if (loopLength <= 0.0f && !decoder.isDecoding()) {
        loopLength = static_cast<float>(decoder.getDuration());
    }
    if (due != nullptr) {
        decoder.recycle(std::move(current.frame));
        current.frame = std::move(due);
        frameChanged = true;
    }
    return true;
}

bool VideoFileTheora::videoRefreshFrame() {
    const TheoraDecoder::Frame& frame = *codec->frame;
    bool created = texture == nullptr;
    if (created) {
        texture = Texture::newInstance();
    }
    bool uploaded = false;
    if (texture != nullptr) {
        if (textureReady && texture->getWidth() == frame.width && texture->getHeight() == frame.height) {
            uploaded = texture->update(frame.rgb.data());
        } else {
            texture->setFormat(TextureFormat::RGB);
            texture->setDataType(TextureDataType::UNSIGNED_BYTE);
            uploaded = texture->create(frame.width, frame.height, frame.rgb.data());
            textureReady = uploaded;
        }
    }
    if (!uploaded) {
        LOG_ERROR("Could not load image, error creating texture. file:'%s' width:%d, height:%d, texture:0x%p", getFilePath().c_str(),
                  frame.width, frame.height, static_cast<void*>(texture));
        if (created) {
            // Nobody points to it yet.
            delete texture;
            texture = nullptr;
        }
        return false;
    }
    width = frame.width;
    height = frame.height;
    return true;
}

// Scripts hand in NaN for a missing or non-numeric argument; it is as invalid as a negative
// value and would poison every time computed from it.
void VideoFileTheora::setSpeed(double speed_) {
    if (!(speed_ >= 0.0) || std::isinf(speed_)) {
        LOG_ERROR("Invalid value given! video:'%s', invalidSpeedValue:%f", getFilePath().c_str(), speed_);
        return;
    }
    speed = speed_;
}

void VideoFileTheora::setFps(double fps_) {
    if (!(fps_ >= 0.0) || std::isinf(fps_)) {
        LOG_ERROR("Invalid value given! video:'%s', invalidFpsValue:%f", getFilePath().c_str(), fps_);
        return;
    }
    fps = fps_;
}

void VideoFileTheora::setLoop(bool loop_) {
    loop = loop_;
}

void VideoFileTheora::play() {
    state = PLAYING;
    syncDecoderPause();
}

void VideoFileTheora::setStartTime(float seconds) {
    if (!(seconds >= 0.0f) || std::isinf(seconds)) {
        LOG_ERROR("Invalid value given! video:'%s', invalidStartTimeValue:%f", getFilePath().c_str(), static_cast<double>(seconds));
        return;
    }
    startTime = seconds;
}

void VideoFileTheora::setTime(float seconds) {
    if (state != PLAYING) {
        LOG_WARNING("You can't rewind video '%s' when it's not playing!", getFilePath().c_str());
        return;
    }
    if (!std::isfinite(seconds)) {
        LOG_ERROR("Invalid value given! video:'%s', invalidTimeValue:%f", getFilePath().c_str(), static_cast<double>(seconds));
        return;
    }
    startTime = static_cast<float>(demoTime()) - seconds;
}

void VideoFileTheora::stop() {
    state = STOPPED;
    startTime = 0.0f;
    syncDecoderPause();
}

void VideoFileTheora::pause() {
    float now = static_cast<float>(demoTime());
    if (state == PLAYING) {
        state = PAUSED;
        pauseTime = now;
    } else {
        state = PLAYING;
        startTime += now - pauseTime;
        pauseTime = 0.0f;
    }
    syncDecoderPause();
}

void VideoFileTheora::draw() {
    if (!playable || codec == nullptr) {
        return;
    }
    // In double precision: a float holds demo times past a few hours only to the millisecond.
    double t = demoTime() - static_cast<double>(startTime);
    if (t < 0.0) {
        if (state == PLAYING && codec->decoder != nullptr) {
            // Started again from the beginning once the start time is reached.
            dropDecoder();
        }
        return;
    }
    double videoTime = speed * t;
    if (!std::isfinite(videoTime)) {
        return;
    }
    if (state == PLAYING && loop && loopLength > 0.0f) {
        double laps = std::floor(videoTime / loopLength);
        videoTime -= laps * loopLength;
        if (laps != lap) {
            lap = laps;
            restartPending = true;
        }
    }
    uint32_t frameNumber = lastFrame;
    if (state == PLAYING) {
        // Counted like the pictures are picked: one due within the tolerance is due now, so
        // picture n shows from n / fps on whatever the rounding of the demo time.
        double number = fps * (videoTime + DUE_TOLERANCE);
        // Far beyond any stream's length the number saturates rather than wrapping.
        frameNumber = number >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(number);
    }
    if (frameNumber == lastFrame) {
        return;
    }
    lastFrame = frameNumber;
    bool restart = restartPending;
    restartPending = false;
    if (loadVideoTheoraFrame(videoTime, restart) && frameChanged && codec->frame != nullptr) {
        videoRefreshFrame();
    }
}

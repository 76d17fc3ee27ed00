#pragma once
// Decodes an Ogg Theora file to RGB pictures on a worker thread, into a bounded queue the
// main thread takes them from in order.
//
// The worker runs only just ahead of the time the player asks for: it stops while the newest
// picture it made lies after the decode time (setDecodeTime), looking again every 10 ms, and
// while paused (setPaused), looking every 1 ms; it is also held back by the queue's bound
// (the requested count, and at most QUEUE_BYTES of pictures, at least two). Any change the
// main thread makes wakes it at once.
//
// Threads: everything here is called on the main thread; the worker shares the queue and the
// flags under one lock. stop() (and the destructor) always ends the worker: it is woken and
// the file reading stops at the next page, so stopping never waits on more than one picture.

#include "graphics/video/TheoraStream.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TheoraDecoder {
public:
    static constexpr unsigned MAX_QUEUED_FRAMES = 65535;
    static constexpr size_t QUEUE_BYTES = 256u * 1024u * 1024u;

    struct Frame {
        std::vector<uint8_t> rgb;  // width x height x 3 bytes, bottom row first
        int width = 0;
        int height = 0;
        int64_t number = 0;
        double time = 0.0;  // seconds: number / the stream's frame rate
    };

    TheoraDecoder() = default;
    ~TheoraDecoder();
    TheoraDecoder(const TheoraDecoder&) = delete;
    TheoraDecoder& operator=(const TheoraDecoder&) = delete;

    // Opens the file and starts the worker; false when the file cannot be opened (getError()).
    bool start(const std::string& path, unsigned maxQueuedFrames = MAX_QUEUED_FRAMES);
    void stop();

    // Whether the headers were read and are usable (settled once isDecoding() is false or a
    // picture arrived).
    bool isInitialized() const;
    bool hasVideoStream() const;
    bool hasAudioStream() const;
    // Whether the worker may still queue pictures.
    bool isDecoding() const;
    // True while a picture is queued or the worker is making one: false when decoding ended,
    // and false when the newest picture lies after the decode time (nothing more comes until
    // the decode time moves on).
    bool frameMayCome() const;
    // Waits at most `milliseconds` for a picture or the end of decoding.
    void waitForFrame(int milliseconds);

    void setDecodeTime(double seconds);
    void setPaused(bool paused);
    bool isPaused() const;

    // The time of the next queued picture; false when none is queued.
    bool nextFrameTime(double& time) const;
    std::unique_ptr<Frame> takeFrame();
    // Hands a picture taken earlier back for reuse of its memory.
    void recycle(std::unique_ptr<Frame> frame);
    size_t queuedFrames() const;

    // From the headers; 0 until isInitialized().
    int getWidth() const;
    int getHeight() const;
    double getFps() const;
    // Seconds from the stream's last page or, once decoding reached the end, from the last
    // picture; 0 while unknown.
    double getDuration() const;
    // Why the stream could not be read, or what ended it early; empty when all went well.
    std::string getError() const;
    // A note about damaged pictures the worker skipped, given once; empty otherwise.
    std::string takeWarning();

private:
    void run();
    bool waitUntilWanted(std::unique_lock<std::mutex>& lock);

    std::unique_ptr<TheoraStream> stream;
    std::thread worker;
    std::atomic<bool> stopRequested{false};

    mutable std::mutex mutex;
    std::condition_variable workerWake;
    std::condition_variable frameReady;
    std::deque<std::unique_ptr<Frame>> queue;
    std::vector<std::unique_ptr<Frame>> spare;
    size_t capacity = 2;
    unsigned maxFrames = MAX_QUEUED_FRAMES;
    double decodeTime = 0.0;
    double newestTime = -1.0;
    bool produced = false;
    bool paused = false;
    bool decoding = false;
    bool initialized = false;
    bool video = false;
    bool audio = false;
    int width = 0;
    int height = 0;
    double fps = 0.0;
    double duration = 0.0;
    std::string error;
    std::string warning;
};

/*
 * Decodes a Theora video on a worker thread into a short queue of RGB pictures that the caller
 * takes in order. start() opens the file and launches run(), which reads the headers, publishes
 * the video's properties and then decodes until the stream ends, fails or is stopped. The caller
 * moves the clock with setDecodeTime(), and the worker stays about one picture ahead of it, within
 * the queue's capacity. The mutex guards the state both threads touch; workerWake wakes the
 * worker, frameReady the caller. Taken pictures can come back through recycle() so their memory is
 * used again.
 */
#include "graphics/video/TheoraDecoder.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

namespace {

// Pictures kept for reuse: a 1080p picture is 6 MB, too much to allocate anew each frame.
constexpr size_t SPARE_FRAMES = 3;

}  // namespace

// The worker uses this object's members, so it has to be joined before they go; destroying a
// std::thread that is still joinable would also end the program.
TheoraDecoder::~TheoraDecoder() {
    stop();
}

bool TheoraDecoder::start(const std::string& path, unsigned maxQueuedFrames) {
    // The old worker holds a reference to the stream, so it has to be finished before the stream
    // is replaced.
    stop();
    stream = std::make_unique<TheoraStream>();
    stream->setCancelFlag(&stopRequested);
    if (!stream->openFile(path)) {
        std::lock_guard<std::mutex> lock(mutex);
        error = stream->getError();
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // At least 1, or the queue would count as full while empty and nothing would ever be
        // decoded.
        maxFrames = std::max(1u, std::min(maxQueuedFrames, MAX_QUEUED_FRAMES));
        // A decoder started again begins like a new one.
        queue.clear();
        decodeTime = 0.0;
        newestTime = -1.0;
        produced = false;
        initialized = video = audio = false;
        width = height = 0;
        fps = duration = 0.0;
        error.clear();
        warning.clear();
        // Set before the thread exists, so a waitForFrame() right after start() waits instead of
        // taking the decoder for finished.
        decoding = true;
    }
    // stop() left this true; the new worker would quit at its first waitUntilWanted().
    stopRequested = false;
    try {
        worker = std::thread(&TheoraDecoder::run, this);
    } catch (const std::system_error& failure) {
        std::lock_guard<std::mutex> lock(mutex);
        decoding = false;
        error = std::string("could not start the decoding thread: ") + failure.what();
        return false;
    }
    return true;
}

// Blocks until the worker has left run(), including a picture it is in the middle of. It can be
// called without a worker or twice. Pictures already queued stay and can still be taken.
void TheoraDecoder::stop() {
    stopRequested = true;
    {
        // Taken so a worker between its check and its wait cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(mutex);
    }
    workerWake.notify_all();
    if (worker.joinable()) {
        worker.join();
    }
    std::lock_guard<std::mutex> lock(mutex);
    decoding = false;
}

// Returns true, with the lock held, when another picture should be decoded, and false on a stop.
// With pictures every 0.04 s and a decode time of 1.0, the one at 1.0 does not satisfy newestTime
// > decodeTime, so the one at 1.04 is decoded too, and then the worker rests. The waits are timed
// and the conditions tested again each round, so a spurious or missed wake-up does no harm.
bool TheoraDecoder::waitUntilWanted(std::unique_lock<std::mutex>& lock) {
    while (!stopRequested) {
        if (paused) {
            workerWake.wait_for(lock, std::chrono::milliseconds(1));
        } else if (queue.size() >= capacity || (produced && newestTime > decodeTime)) {
            workerWake.wait_for(lock, std::chrono::milliseconds(10));
        } else {
            return true;
        }
    }
    return false;
}

void TheoraDecoder::run() {
    TheoraStream& source = *stream;
    bool ready = source.readHeaders();
    size_t frameBytes = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        initialized = ready;
        video = source.hasVideo();
        audio = source.hasAudio();
        if (ready) {
            width = source.getWidth();
            height = source.getHeight();
            fps = source.getFps();
            duration = source.getDuration();
            frameBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
            // At least two pictures, even when QUEUE_BYTES holds fewer of this size, but never
            // more than maxFrames: with maxFrames at 1 the capacity is 1.
            capacity = std::min<size_t>(maxFrames, std::max<size_t>(2, QUEUE_BYTES / frameBytes));
        }
    }

    int64_t lastNumber = -1;
    std::string failure;
    // An exception that leaves a thread's function ends the whole program, so running out of
    // memory is turned into an error text here.
    try {
        while (ready) {
            std::unique_ptr<Frame> frame;
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (!waitUntilWanted(lock)) {
                    break;
                }
                if (!spare.empty()) {
                    frame = std::move(spare.back());
                    spare.pop_back();
                }
            }
            if (frame == nullptr) {
                frame = std::make_unique<Frame>();
            }
            // A spare can come from an earlier video of another size; for an equal size this
            // allocates nothing.
            frame->rgb.resize(frameBytes);
            int64_t number = 0;
            // Decoded without the lock, so the caller's getters and takeFrame() do not wait for a
            // whole picture.
            if (!source.readFrame(frame->rgb.data(), number)) {
                break;
            }
            // Read without the lock: while the worker runs, it is the only thread that writes
            // width, height and fps.
            frame->width = width;
            frame->height = height;
            frame->number = number;
            frame->time = static_cast<double>(number) / fps;
            lastNumber = number;
            {
                std::lock_guard<std::mutex> lock(mutex);
                newestTime = frame->time;
                produced = true;
                queue.push_back(std::move(frame));
            }
            frameReady.notify_all();
        }
    } catch (const std::bad_alloc&) {
        failure = "out of memory for a picture of " + std::to_string(width) + "x" + std::to_string(height);
    }

    {
        // A deliberate stop leaves error as it was, so it is not reported as a failure.
        std::lock_guard<std::mutex> lock(mutex);
        decoding = false;
        if (!failure.empty()) {
            error = failure;
        } else if (!stopRequested) {
            error = source.getError();
        }
        // Only a video read to its real end may set the length, since a stop or an error would
        // make it too short. If the last number is 249 at 25 pictures a second, the duration is
        // 250 / 25 = 10 s.
        if (ready && !stopRequested && failure.empty() && source.getError().empty() && lastNumber >= 0 && duration <= 0.0) {
            // No page near the end told the length: the last picture does.
            duration = static_cast<double>(lastNumber + 1) / fps;
        }
        if (source.getDamagedPackets() > 0) {
            warning = std::to_string(source.getDamagedPackets()) + " damaged picture(s) skipped";
        }
    }
    // Wakes a waiting caller even though no picture came, because decoding has just become false.
    frameReady.notify_all();
}

bool TheoraDecoder::isInitialized() const {
    std::lock_guard<std::mutex> lock(mutex);
    return initialized;
}

bool TheoraDecoder::hasVideoStream() const {
    std::lock_guard<std::mutex> lock(mutex);
    return video;
}

bool TheoraDecoder::hasAudioStream() const {
    std::lock_guard<std::mutex> lock(mutex);
    return audio;
}

bool TheoraDecoder::isDecoding() const {
    std::lock_guard<std::mutex> lock(mutex);
    return decoding;
}

// Mirrors the worker's own test: false means that waiting is pointless until the decode time moves
// on, or for good once decoding has ended.
bool TheoraDecoder::frameMayCome() const {
    std::lock_guard<std::mutex> lock(mutex);
    return !queue.empty() || (decoding && (!produced || newestTime <= decodeTime));
}

void TheoraDecoder::waitForFrame(int milliseconds) {
    std::unique_lock<std::mutex> lock(mutex);
    // Also returns when decoding ends, so a caller does not sit out the full time after the last
    // picture.
    frameReady.wait_for(lock, std::chrono::milliseconds(milliseconds), [this]() { return !queue.empty() || !decoding; });
}

void TheoraDecoder::setDecodeTime(double seconds) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        decodeTime = seconds;
    }
    workerWake.notify_all();
}

void TheoraDecoder::setPaused(bool paused_) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        paused = paused_;
    }
    workerWake.notify_all();
}

bool TheoraDecoder::isPaused() const {
    std::lock_guard<std::mutex> lock(mutex);
    return paused;
}

// Looks at the oldest picture without taking it; time is left unchanged when the queue is empty.
bool TheoraDecoder::nextFrameTime(double& time) const {
    std::lock_guard<std::mutex> lock(mutex);
    if (queue.empty()) {
        return false;
    }
    time = queue.front()->time;
    return true;
}

// Passes ownership to the caller, or returns null at once when nothing is queued. The worker is
// woken because a place in the queue became free.
std::unique_ptr<TheoraDecoder::Frame> TheoraDecoder::takeFrame() {
    std::unique_ptr<Frame> frame;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (queue.empty()) {
            return frame;
        }
        frame = std::move(queue.front());
        queue.pop_front();
    }
    workerWake.notify_all();
    return frame;
}

// Null is accepted. Beyond SPARE_FRAMES the picture is simply freed. The worker is not woken,
// since it never waits for a spare and allocates one itself.
void TheoraDecoder::recycle(std::unique_ptr<Frame> frame) {
    if (frame == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (spare.size() < SPARE_FRAMES) {
        spare.push_back(std::move(frame));
    }
}

size_t TheoraDecoder::queuedFrames() const {
    std::lock_guard<std::mutex> lock(mutex);
    return queue.size();
}

int TheoraDecoder::getWidth() const {
    std::lock_guard<std::mutex> lock(mutex);
    return width;
}

int TheoraDecoder::getHeight() const {
    std::lock_guard<std::mutex> lock(mutex);
    return height;
}

double TheoraDecoder::getFps() const {
    std::lock_guard<std::mutex> lock(mutex);
    return fps;
}

double TheoraDecoder::getDuration() const {
    std::lock_guard<std::mutex> lock(mutex);
    return duration;
}

std::string TheoraDecoder::getError() const {
    std::lock_guard<std::mutex> lock(mutex);
    return error;
}

// Swapping empties the stored text, so a warning is handed out once.
std::string TheoraDecoder::takeWarning() {
    std::lock_guard<std::mutex> lock(mutex);
    std::string taken;
    taken.swap(warning);
    return taken;
}

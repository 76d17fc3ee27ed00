/*
 * Turns the pages of an Ogg file into RGB pictures of its first Theora stream. openFile() comes
 * first, then readHeaders(), which sets up the decoder, then readFrame() until it returns false.
 * Bytes pass from the file through a sync state as pages, through the stream state as packets, and
 * through the decoder as colour planes. All page reading goes through readPage(), so that is where
 * cancelling takes effect. Once the headers are read, false with an empty error means that the
 * input ended or reading was cancelled.
 */
#include "graphics/video/TheoraStream.h"

#include "Settings.h"
#include "io/FileContents.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr long READ_CHUNK = 64 * 1024;
// How much of the file's end is searched for the last video page.
constexpr long TAIL_BYTES = 256 * 1024;

// The length is tested first so that a short page body is not read past its end.
bool startsWith(const ogg_page& page, const char* signature, size_t length) {
    return page.body_len >= static_cast<long>(length) && memcmp(page.body, signature, length) == 0;
}

bool isTheoraStart(const ogg_page& page) {
    return startsWith(page, "\x80theora", 7);
}

// The first packet of the streams a video carries its sound in.
bool isAudioStart(const ogg_page& page) {
    // The FLAC literal is split because "\x7fF" would be read as one longer hex escape.
    return startsWith(page, "\x01vorbis", 7) || startsWith(page, "OpusHead", 8) || startsWith(page, "Speex   ", 8) ||
           startsWith(page, "\x7f" "FLAC", 5);
}

std::string sizeText(uint32_t width, uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

// Puts all members but `stream` into a state the destructor can clear, even if no file is ever
// opened. `stream` needs the serial number, so readHeaders() sets it up.
TheoraStream::TheoraStream() {
    ogg_sync_init(&sync);
    th_info_init(&info);
    th_comment_init(&comment);
    memset(&firstPacket, 0, sizeof(firstPacket));
}

TheoraStream::~TheoraStream() {
    if (decoder != nullptr) {
        th_decode_free(decoder);
    }
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    // Without a video page `stream` was never initialised and must not be cleared.
    if (streamReady) {
        ogg_stream_clear(&stream);
    }
    ogg_sync_clear(&sync);
    if (file != nullptr) {
        fclose(file);
    }
}

bool TheoraStream::openFile(const std::string& path) {
    uint64_t size = 0;
    std::string reason;
    int descriptor = openRegularFile(path, size, reason);
    file = descriptor >= 0 ? fdopen(descriptor, "rb") : nullptr;
    if (file == nullptr) {
        // A failed fdopen() leaves the descriptor with us, so it is closed here; errno is read
        // first because close() may change it. After success fclose() closes both.
        if (descriptor >= 0) {
            reason = strerror(errno);
            close(descriptor);
        }
        error = "could not open the file '" + path + "': " + (reason.empty() ? std::string("it does not exist") : reason);
        return false;
    }
    return true;
}

double TheoraStream::getFps() const {
    // The denominator is still 0 before the headers are read.
    if (info.fps_denominator == 0) {
        return 0.0;
    }
    return static_cast<double>(info.fps_numerator) / static_cast<double>(info.fps_denominator);
}

// Serves pages from the bytes buffered in `state` and reads the file only when they hold no whole
// page. Sets `error` only when memory runs out, so callers cannot tell the end of the file from a
// cancel by it.
bool TheoraStream::readPage(ogg_sync_state& state, ogg_page& page) {
    while (!cancelled()) {
        int result = ogg_sync_pageout(&state, &page);
        if (result == 1) {
            return true;
        }
        if (result < 0) {
            // Bytes that are no page were skipped; look for the next one.
            continue;
        }
        char* buffer = ogg_sync_buffer(&state, READ_CHUNK);
        if (buffer == nullptr) {
            error = "out of memory reading the file";
            return false;
        }
        size_t got = fread(buffer, 1, static_cast<size_t>(READ_CHUNK), file);
        ogg_sync_wrote(&state, static_cast<long>(got));
        if (got == 0) {
            return false;
        }
    }
    return false;
}

// Returns false only for an oversized packet; a rejected page counts as handled, so reading goes
// on with the next one.
bool TheoraStream::pageIn(ogg_page& page) {
    if (ogg_stream_pagein(&stream, &page) != 0) {
        // A page out of order or damaged beyond its checksum: its data is lost.
        return true;
    }
    // The difference is the data not yet handed out as packets. A packet that never ends would
    // grow it page after page, so memory use is bounded here.
    if (stream.body_fill - stream.body_returned > MAX_PACKET_BYTES) {
        error = "a video packet is larger than " + std::to_string(MAX_PACKET_BYTES / (1024 * 1024)) + " MB";
        return false;
    }
    return true;
}

bool TheoraStream::readHeaders() {
    if (file == nullptr) {
        return false;
    }
    int headers = 0;
    ogg_page page;
    while (readPage(sync, page)) {
        if (ogg_page_bos(&page) != 0) {
            if (!videoFound && isTheoraStart(page)) {
                videoFound = true;
                serial = ogg_page_serialno(&page);
                if (ogg_stream_init(&stream, serial) != 0) {
                    error = "out of memory reading the file";
                    return false;
                }
                streamReady = true;
            } else if (isAudioStart(page)) {
                audioFound = true;
            }
        } else if (!videoFound) {
            // Every stream starts before any stream has data: none of them is a video.
            break;
        }
        // The video's own start page gets past this test too, since it carries the first header
        // packet.
        if (!videoFound || ogg_page_serialno(&page) != serial) {
            continue;
        }
        if (!pageIn(page)) {
            return false;
        }
        ogg_packet packet;
        int result;
        while ((result = ogg_stream_packetout(&stream, &packet)) != 0) {
            if (result < 0) {
                continue;
            }
            // Positive means a header was consumed, negative a bad one, and 0 that the headers are
            // complete and this packet is already the first picture.
            int header = th_decode_headerin(&info, &comment, &setup, &packet);
            if (header > 0) {
                headers++;
                continue;
            }
            if (header < 0) {
                error = "damaged video header " + std::to_string(headers + 1);
                return false;
            }
            // The packet cannot be put back, so it is kept for nextPacket(). Only the struct is
            // copied; its bytes stay in `stream`, so no page may go in before it is used.
            firstPacket = packet;
            firstPacketPending = true;
            if (!checkHeader()) {
                return false;
            }
            decoder = th_decode_alloc(&info, setup);
            if (decoder == nullptr) {
                error = "the video headers are not usable";
                return false;
            }
            readDuration();
            return true;
        }
    }
    // A reason set by readPage() is more exact and is kept.
    if (error.empty()) {
        if (cancelled()) {
            error = "cancelled";
        } else if (!videoFound) {
            error = audioFound ? "no video stream (only sound)" : "no Ogg Theora video stream";
        } else {
            error = "the file ends inside the video headers";
        }
    }
    return false;
}

bool TheoraStream::checkHeader() {
    if (info.pixel_fmt != TH_PF_420 && info.pixel_fmt != TH_PF_422 && info.pixel_fmt != TH_PF_444) {
        error = "unknown pixel format " + std::to_string(static_cast<int>(info.pixel_fmt));
        return false;
    }
    const uint64_t frameWidth = info.frame_width;
    const uint64_t frameHeight = info.frame_height;
    // The stricter of both area limits wins. 8192x8192 passes the side test but has 67108864
    // pixels, over the 35651584 of MAX_PIXELS.
    const uint64_t maxPixels = std::min(MAX_PIXELS, Settings::limits.maxImagePixels);
    if (frameWidth == 0 || frameHeight == 0 || frameWidth > MAX_SIDE || frameHeight > MAX_SIDE ||
        frameWidth * frameHeight > maxPixels) {
        error = "frame size " + sizeText(info.frame_width, info.frame_height) + " is outside 1x1 to " + sizeText(MAX_SIDE, MAX_SIDE) +
                " (at most " + std::to_string(maxPixels) + " pixels, limits.maxImagePixels)";
        return false;
    }
    // Summed in 64 bits: in 32 bits an offset of 4294967295 plus a width of 2 would wrap to 1 and
    // pass.
    if (info.pic_width == 0 || info.pic_height == 0 || static_cast<uint64_t>(info.pic_x) + info.pic_width > frameWidth ||
        static_cast<uint64_t>(info.pic_y) + info.pic_height > frameHeight) {
        error = "picture " + sizeText(info.pic_width, info.pic_height) + " at " + std::to_string(info.pic_x) + "," +
                std::to_string(info.pic_y) + " does not lie inside the frame " + sizeText(info.frame_width, info.frame_height);
        return false;
    }
    // readDuration() divides by the rate made from these two.
    if (info.fps_numerator == 0 || info.fps_denominator == 0) {
        error = "no frame rate (" + std::to_string(info.fps_numerator) + "/" + std::to_string(info.fps_denominator) + ")";
        return false;
    }
    return true;
}

void TheoraStream::readDuration() {
    // A page's granule position names its last picture; the last video page near the end of
    // the file gives the picture count without decoding up to it.
    long resume = ftell(file);
    if (resume < 0 || fseek(file, 0, SEEK_END) != 0) {
        return;
    }
    long size = ftell(file);
    if (size < 0 || fseek(file, std::max(0l, size - TAIL_BYTES), SEEK_SET) != 0) {
        fseek(file, resume, SEEK_SET);
        return;
    }
    // A sync state of its own keeps the bytes already buffered in `sync`. The search may begin in
    // the middle of a page; libogg skips to the next whole one.
    ogg_sync_state tail;
    ogg_sync_init(&tail);
    int64_t lastFrame = -1;
    ogg_page page;
    while (readPage(tail, page)) {
        ogg_int64_t granule = ogg_page_granulepos(&page);
        // A granule position of -1 marks a page on which no packet ends.
        if (ogg_page_serialno(&page) == serial && granule >= 0) {
            lastFrame = std::max<int64_t>(lastFrame, th_granule_frame(decoder, granule));
        }
    }
    ogg_sync_clear(&tail);
    // A failed search only leaves the duration unknown, so its error must not fail the headers.
    error.clear();
    // Reading must go on right behind the bytes held in `sync`; the seek also clears the
    // end-of-file mark.
    fseek(file, resume, SEEK_SET);
    if (lastFrame >= 0) {
        // Frames count from 0: a last frame of 299 at 30 fps gives 300 / 30 = 10 seconds.
        duration = static_cast<double>(lastFrame + 1) / getFps();
    }
}

bool TheoraStream::nextPacket(ogg_packet& packet) {
    // Goes out before any further page is put in, while its bytes are still valid.
    if (firstPacketPending) {
        packet = firstPacket;
        firstPacketPending = false;
        return true;
    }
    while (true) {
        int result = ogg_stream_packetout(&stream, &packet);
        if (result > 0) {
            return true;
        }
        if (result < 0) {
            // Pages went missing: the pictures in them are lost.
            continue;
        }
        ogg_page page;
        // No whole packet is left, so pages are read until one belongs to the video.
        do {
            if (!readPage(sync, page)) {
                return false;
            }
        } while (ogg_page_serialno(&page) != serial);
        if (!pageIn(page)) {
            return false;
        }
    }
}

bool TheoraStream::readFrame(uint8_t* rgb, int64_t& frameNumber) {
    if (decoder == nullptr) {
        return false;
    }
    ogg_packet packet;
    while (nextPacket(packet)) {
        ogg_int64_t granule = -1;
        int result = th_decode_packetin(decoder, &packet, &granule);
        // TH_DUPFRAME repeats the picture before; it is converted and numbered like any other.
        if (result != 0 && result != TH_DUPFRAME) {
            // The picture is lost; the next one still has its own place in time.
            damagedPackets++;
            lastFrameNumber++;
            continue;
        }
        th_ycbcr_buffer planes;
        if (th_decode_ycbcr_out(decoder, planes) != 0) {
            damagedPackets++;
            lastFrameNumber++;
            continue;
        }
        // Cuts the visible picture out of the coded frame, whose sides are multiples of 16: 1080
        // rows are stored as 1088.
        PictureRegion region;
        region.x = static_cast<int>(info.pic_x);
        region.y = static_cast<int>(info.pic_y);
        region.width = static_cast<int>(info.pic_width);
        region.height = static_cast<int>(info.pic_height);
        convertYuvToRgb(planes, info.pixel_fmt, region, rgb);
        // The decoder's own count follows the pages' granule positions; a damaged one must not
        // send a picture back in time.
        int64_t number = granule >= 0 ? th_granule_frame(decoder, granule) : -1;
        // Numbers strictly rise: after 7, a decoder count of 5 or none gives 8, while 12 is taken
        // as it is.
        lastFrameNumber = std::max(number, lastFrameNumber + 1);
        frameNumber = lastFrameNumber;
        return true;
    }
    return false;
}

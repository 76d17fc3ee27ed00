#pragma once
// Reads an Ogg file and decodes its first Theora stream picture by picture, on libogg and
// libtheora, on the calling thread (TheoraDecoder runs it on a worker). Other streams (the
// video's music, if any) are noted and their pages dropped unread.
//
// Every file may be broken. The header's sizes are checked before the decoder allocates
// anything for them; a damaged picture packet is skipped; a page that fails its checksum is
// dropped by libogg; reading stops at the end of the file. Nothing here can loop without
// reading further into the file, and a long read can be cancelled between pages.

#include "graphics/video/YuvToRgb.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

class TheoraStream {
public:
    // Largest picture side and area accepted (8K UHD fits); anything above is refused as a
    // damaged or hostile header before the decoder sizes its buffers from it.
    static constexpr uint32_t MAX_SIDE = 8192;
    static constexpr uint64_t MAX_PIXELS = 8192ull * 4352ull;
    // A packet still growing past this is refused: no picture of the sizes above needs it.
    static constexpr long MAX_PACKET_BYTES = 64l * 1024 * 1024;

    TheoraStream();
    ~TheoraStream();
    TheoraStream(const TheoraStream&) = delete;
    TheoraStream& operator=(const TheoraStream&) = delete;

    // Opens the file for reading; false (with getError()) when it cannot be opened.
    bool openFile(const std::string& path);
    // Reads up to the first picture: finds the streams and reads and checks the Theora headers.
    // False when the file has no usable Theora stream (getError() says why).
    bool readHeaders();
    // Reading stops at the next page once `cancel` is set.
    void setCancelFlag(const std::atomic<bool>* cancel_) { cancel = cancel_; }

    // Decodes the next picture into `rgb` (getWidth() x getHeight() x 3 bytes, bottom row
    // first) with its frame number (from 0, counted at the stream's frame rate). False at the
    // end of the stream, or when reading failed (getError() is then set).
    bool readFrame(uint8_t* rgb, int64_t& frameNumber);

    bool hasVideo() const { return videoFound; }
    bool hasAudio() const { return audioFound; }
    bool isReady() const { return decoder != nullptr; }
    int getWidth() const { return static_cast<int>(info.pic_width); }
    int getHeight() const { return static_cast<int>(info.pic_height); }
    th_pixel_fmt getPixelFormat() const { return info.pixel_fmt; }
    double getFps() const;
    // The stream's length in seconds, from the frame number on the last of its pages near the
    // end of the file; 0 when none was found. Read by readHeaders().
    double getDuration() const { return duration; }
    // Picture packets the decoder rejected (skipped, the picture before stays).
    unsigned getDamagedPackets() const { return damagedPackets; }
    const std::string& getError() const { return error; }

private:
    bool readPage(ogg_sync_state& state, ogg_page& page);
    bool nextPacket(ogg_packet& packet);
    bool pageIn(ogg_page& page);
    bool checkHeader();
    void readDuration();
    bool cancelled() const { return cancel != nullptr && cancel->load(); }

    FILE* file = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    ogg_sync_state sync;
    ogg_stream_state stream;
    bool streamReady = false;
    int serial = 0;
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    // The first picture packet, met while reading the headers; it points into `stream`,
    // valid until the next page goes in.
    ogg_packet firstPacket;
    bool firstPacketPending = false;
    bool videoFound = false;
    bool audioFound = false;
    int64_t lastFrameNumber = -1;
    unsigned damagedPackets = 0;
    double duration = 0.0;
    std::string error;
};

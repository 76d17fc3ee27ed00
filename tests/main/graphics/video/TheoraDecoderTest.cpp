// Our Theora decoder on clips made by ffmpeg's libtheora encoder: pictures numbered and timed,
// the right way up and cropped to the picture region in every pixel format, held back by the
// decode time and the pause flag, and files broken byte by byte read without a crash or hang.

#include "graphics/video/TheoraDecoder.h"
#include "main/audio/AudioFixtures.h"
#include "main/graphics/video/VideoClips.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Picture {
    int64_t number = 0;
    double time = 0.0;
    int shownNumber = -1;  // from the colour of the picture's middle
    int topGreen = 0;
    int bottomGreen = 0;
    std::array<int, 3> corners[4];  // top-left, top-right, bottom-left, bottom-right
};

struct Decoded {
    bool finished = false;  // decoding ended by itself in time
    bool initialized = false;
    bool video = false;
    bool audio = false;
    int width = 0;
    int height = 0;
    double fps = 0.0;
    double duration = 0.0;
    std::string error;
    std::string warning;
    std::vector<Picture> pictures;
};

std::array<int, 3> rgbAt(const TheoraDecoder::Frame& frame, int x, int yFromTop) {
    // The decoder's rows are bottom row first.
    size_t row = static_cast<size_t>(frame.height - 1 - yFromTop);
    const uint8_t* pixel = frame.rgb.data() + (row * static_cast<size_t>(frame.width) + static_cast<size_t>(x)) * 3;
    return {pixel[0], pixel[1], pixel[2]};
}

Picture describe(const TheoraDecoder::Frame& frame) {
    Picture picture;
    picture.number = frame.number;
    picture.time = frame.time;
    std::array<int, 3> top = rgbAt(frame, frame.width / 2, frame.height / 4);
    std::array<int, 3> bottom = rgbAt(frame, frame.width / 2, frame.height * 3 / 4);
    picture.shownNumber = videotest::frameNumber(top[0], top[2]);
    picture.topGreen = top[1];
    picture.bottomGreen = bottom[1];
    picture.corners[0] = rgbAt(frame, 0, 0);
    picture.corners[1] = rgbAt(frame, frame.width - 1, 0);
    picture.corners[2] = rgbAt(frame, 0, frame.height - 1);
    picture.corners[3] = rgbAt(frame, frame.width - 1, frame.height - 1);
    return picture;
}

// Decodes the whole file as fast as the worker goes, for at most 30 seconds.
Decoded decodeAll(const std::string& path) {
    Decoded decoded;
    TheoraDecoder decoder;
    if (!decoder.start(path)) {
        decoded.error = decoder.getError();
        decoded.finished = true;
        return decoded;
    }
    decoder.setDecodeTime(1e9);
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        std::unique_ptr<TheoraDecoder::Frame> frame = decoder.takeFrame();
        if (frame != nullptr) {
            decoded.pictures.push_back(describe(*frame));
            decoder.recycle(std::move(frame));
            continue;
        }
        if (!decoder.frameMayCome()) {
            decoded.finished = true;
            break;
        }
        decoder.waitForFrame(10);
    }
    decoded.initialized = decoder.isInitialized();
    decoded.video = decoder.hasVideoStream();
    decoded.audio = decoder.hasAudioStream();
    decoded.width = decoder.getWidth();
    decoded.height = decoder.getHeight();
    decoded.fps = decoder.getFps();
    decoded.duration = decoder.getDuration();
    decoded.error = decoder.getError();
    decoded.warning = decoder.takeWarning();
    return decoded;
}

bool waitFor(const std::function<bool()>& condition) {
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class TheoraDecoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new test::TempDir();
        videotest::makeClip(dir->file("420.ogv"), {});
        videotest::Clip clip;
        clip.pixelFormat = "yuv422p";
        videotest::makeClip(dir->file("422.ogv"), clip);
        clip.pixelFormat = "yuv444p";
        videotest::makeClip(dir->file("444.ogv"), clip);
        clip = {};
        clip.withAudio = true;
        videotest::makeClip(dir->file("sound.ogv"), clip);
        audiotest::makeSine(dir->file("song.ogg"), 1.0);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static std::string path(const std::string& name) { return dir->file(name); }

    static test::TempDir* dir;
};

test::TempDir* TheoraDecoderTest::dir = nullptr;

TEST_F(TheoraDecoderTest, EveryPixelFormatGivesNumberedTimedPicturesCroppedAndUpright) {
    for (const char* format : {"420", "422", "444"}) {
        SCOPED_TRACE(format);
        Decoded decoded = decodeAll(path(std::string(format) + ".ogv"));
        ASSERT_TRUE(decoded.finished);
        EXPECT_TRUE(decoded.initialized && decoded.video) << decoded.error;
        EXPECT_FALSE(decoded.audio);
        EXPECT_EQ(decoded.error, "");
        EXPECT_EQ(decoded.warning, "");
        // 40 x 24 is coded as 48 x 32: only the picture region comes out.
        EXPECT_EQ(decoded.width, 40);
        EXPECT_EQ(decoded.height, 24);
        EXPECT_DOUBLE_EQ(decoded.fps, 25.0);
        EXPECT_DOUBLE_EQ(decoded.duration, 4.0);
        ASSERT_EQ(decoded.pictures.size(), 100u);
        for (size_t n = 0; n < decoded.pictures.size(); n++) {
            const Picture& picture = decoded.pictures[n];
            EXPECT_EQ(picture.number, static_cast<int64_t>(n));
            EXPECT_DOUBLE_EQ(picture.time, static_cast<double>(n) / 25.0);
            EXPECT_EQ(picture.shownNumber, static_cast<int>(n)) << picture.corners[0][0] << "," << picture.corners[0][2];
            EXPECT_NEAR(picture.topGreen, videotest::TOP_GREEN, 6) << "picture " << n;
            EXPECT_NEAR(picture.bottomGreen, videotest::BOTTOM_GREEN, 6) << "picture " << n;
        }
        // The corners are the picture's own, not the coded frame's padding.
        const Picture& last = decoded.pictures.back();
        for (int corner = 0; corner < 4; corner++) {
            int green = corner < 2 ? videotest::TOP_GREEN : videotest::BOTTOM_GREEN;
            EXPECT_NEAR(last.corners[corner][0], 210, 12) << "corner " << corner;
            EXPECT_NEAR(last.corners[corner][1], green, 12) << "corner " << corner;
            EXPECT_NEAR(last.corners[corner][2], 210, 12) << "corner " << corner;
        }
    }
}

TEST_F(TheoraDecoderTest, SoundStreamsAreNotedAndSkipped) {
    Decoded withSound = decodeAll(path("sound.ogv"));
    EXPECT_TRUE(withSound.initialized && withSound.video && withSound.audio) << withSound.error;
    EXPECT_EQ(withSound.pictures.size(), 100u);

    Decoded soundOnly = decodeAll(path("song.ogg"));
    EXPECT_TRUE(soundOnly.finished);
    EXPECT_FALSE(soundOnly.initialized);
    EXPECT_FALSE(soundOnly.video);
    EXPECT_TRUE(soundOnly.audio);
    EXPECT_EQ(soundOnly.error, "no video stream (only sound)");
    EXPECT_TRUE(soundOnly.pictures.empty());
}

TEST_F(TheoraDecoderTest, DecodingRunsJustAheadOfTheDecodeTimeAndStopsWhilePaused) {
    TheoraDecoder decoder;
    ASSERT_TRUE(decoder.start(path("420.ogv")));
    // Time 0: picture 0 and the one after it, then nothing more however long we wait.
    ASSERT_TRUE(waitFor([&]() { return decoder.queuedFrames() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(decoder.queuedFrames(), 2u);

    decoder.setDecodeTime(1.0);
    // Pictures 0 to 26: the newest (1.04 s) lies after the decode time.
    ASSERT_TRUE(waitFor([&]() { return decoder.queuedFrames() == 27; })) << decoder.queuedFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(decoder.queuedFrames(), 27u);

    decoder.setPaused(true);
    decoder.setDecodeTime(2.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(decoder.queuedFrames(), 27u);
    EXPECT_TRUE(decoder.isDecoding());

    decoder.setPaused(false);
    ASSERT_TRUE(waitFor([&]() { return decoder.queuedFrames() == 52; })) << decoder.queuedFrames();
    double next = -1.0;
    ASSERT_TRUE(decoder.nextFrameTime(next));
    EXPECT_DOUBLE_EQ(next, 0.0);

    // Everything taken and the decode time moved back: nothing comes that a caller could wait for.
    while (decoder.takeFrame() != nullptr) {
    }
    decoder.setDecodeTime(1.5);
    EXPECT_FALSE(decoder.frameMayCome());
    EXPECT_TRUE(decoder.isDecoding());
    decoder.setDecodeTime(2.5);
    EXPECT_TRUE(decoder.frameMayCome());
}

TEST_F(TheoraDecoderTest, StoppingEndsTheWorkerWhereverItWaits) {
    // Held by a full queue, by the decode time, by the pause flag, or just started.
    for (int round = 0; round < 4; round++) {
        SCOPED_TRACE(round);
        auto decoder = std::make_unique<TheoraDecoder>();
        ASSERT_TRUE(decoder->start(path("420.ogv"), 3));
        if (round == 0) {
            decoder->setDecodeTime(1e9);
            ASSERT_TRUE(waitFor([&]() { return decoder->queuedFrames() == 3; }));
        } else if (round == 1) {
            ASSERT_TRUE(waitFor([&]() { return decoder->queuedFrames() == 2; }));
        } else if (round == 2) {
            decoder->setPaused(true);
        }
        decoder->stop();
        EXPECT_FALSE(decoder->isDecoding());
        decoder.reset();
    }
}

TEST_F(TheoraDecoderTest, BrokenFilesEndWithAReasonAndNeverHang) {
    const std::string clip = test::readFile(path("420.ogv"));
    const size_t ident = videotest::theoraHeaderOffset(clip);
    ASSERT_NE(ident, std::string::npos);
    ASSERT_EQ(clip.compare(0, 4, "OggS"), 0);
    // Where the first page (the identification header alone) ends, and where pictures begin.
    const size_t secondPage = clip.find("OggS", 4);
    ASSERT_NE(secondPage, std::string::npos);

    // Bytes of the identification header (offsets from its first byte): frame size in
    // macroblocks at 10, picture size at 14, offsets at 20, frame rate at 22, pixel format in 41.
    auto header = [&](const std::function<void(std::string&, size_t)>& change) {
        std::string bytes = clip;
        change(bytes, ident);
        videotest::fixOggChecksums(bytes);
        return bytes;
    };
    auto setBytes = [](std::string& bytes, size_t at, std::initializer_list<int> values) {
        for (int value : values) {
            bytes[at++] = static_cast<char>(value);
        }
    };
    // Every 97th byte of the picture pages' bodies flipped (the pages after the first two of
    // pictures). Page headers stay whole: a flipped lacing value would lose packets silently,
    // which is the container's damage, not the pictures'.
    auto damageData = [&](bool fixChecksums) {
        std::string bytes = clip;
        const auto* data = reinterpret_cast<const unsigned char*>(clip.data());
        size_t page = clip.find("OggS", secondPage + 4);
        page = clip.find("OggS", page + 4);
        size_t sinceLastFlip = 0;
        while (page != std::string::npos && page + 27 <= clip.size()) {
            size_t segments = data[page + 26];
            size_t body = page + 27 + segments;
            size_t bodySize = 0;
            for (size_t i = 0; i < segments && page + 27 + i < clip.size(); i++) {
                bodySize += data[page + 27 + i];
            }
            for (size_t at = body; at < body + bodySize && at < clip.size(); at++) {
                if (++sinceLastFlip == 97) {
                    bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
                    sinceLastFlip = 0;
                }
            }
            page = clip.find("OggS", body + bodySize);
        }
        if (fixChecksums) {
            videotest::fixOggChecksums(bytes);
        }
        return bytes;
    };

    struct Case {
        const char* name;
        std::string bytes;
        bool initialized;
        // Part of the reason given, when the file is refused.
        const char* error;
    };
    const Case cases[] = {
        {"empty", "", false, "no Ogg Theora video stream"},
        {"text", "this is not a video at all\n", false, "no Ogg Theora video stream"},
        {"cut inside the first page", clip.substr(0, 20), false, "no Ogg Theora video stream"},
        {"cut after the identification header", clip.substr(0, secondPage), false, "ends inside the video headers"},
        {"cut inside the setup header", clip.substr(0, secondPage + 300), false, "ends inside the video headers"},
        {"frame of 65535 x 65535 macroblocks",
         header([&](std::string& b, size_t at) { setBytes(b, at + 10, {0xff, 0xff, 0xff, 0xff, 0x0f, 0xff, 0xf0, 0x0f, 0xff, 0xf0, 0, 0}); }),
         false, "frame size 1048560x1048560"},
        {"picture wider than the frame", header([&](std::string& b, size_t at) { setBytes(b, at + 14, {0x00, 0x01, 0x00}); }), false,
         ""},
        {"picture offset outside the frame", header([&](std::string& b, size_t at) { setBytes(b, at + 20, {0x30}); }), false, ""},
        {"no frame rate", header([&](std::string& b, size_t at) { setBytes(b, at + 22, {0, 0, 0, 0}); }), false, ""},
        {"reserved pixel format", header([&](std::string& b, size_t at) { b[at + 41] = static_cast<char>((b[at + 41] & ~0x18) | 0x08); }),
         false, ""},
        {"damaged header kind", header([&](std::string& b, size_t at) { b[at + 7] = 9; }), false, "damaged video header 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = dir->write("broken.ogv", c.bytes);
        Decoded decoded = decodeAll(file);
        ASSERT_TRUE(decoded.finished);
        EXPECT_EQ(decoded.initialized, c.initialized);
        EXPECT_TRUE(decoded.pictures.empty());
        EXPECT_NE(decoded.error, "");
        EXPECT_NE(decoded.error.find(c.error), std::string::npos) << decoded.error;
    }

    // Broken after the headers: what can be decoded is, in order, up to where the file ends.
    struct Playable {
        const char* name;
        std::string bytes;
        size_t atLeast;
        size_t atMost;
        bool warns;
    };
    const Playable playable[] = {
        {"cut in the middle", clip.substr(0, clip.size() / 2), 5, 99, false},
        {"picture data damaged", damageData(true), 1, 100, true},
        {"page checksums wrong", damageData(false), 1, 99, false},
        {"garbage between pages", clip.substr(0, clip.size() / 2) + std::string(5000, 'x') + clip.substr(clip.size() / 2), 80, 100,
         false},
    };
    for (const Playable& c : playable) {
        SCOPED_TRACE(c.name);
        std::string file = dir->write("broken.ogv", c.bytes);
        Decoded decoded = decodeAll(file);
        ASSERT_TRUE(decoded.finished);
        EXPECT_TRUE(decoded.initialized) << decoded.error;
        EXPECT_GE(decoded.pictures.size(), c.atLeast);
        EXPECT_LE(decoded.pictures.size(), c.atMost);
        for (size_t i = 1; i < decoded.pictures.size(); i++) {
            EXPECT_GT(decoded.pictures[i].number, decoded.pictures[i - 1].number);
        }
        // Whether libtheora notices flipped bits depends on where they land in the encoder's
        // output (which varies from run to run); a picture that was skipped is always reported.
        if (c.warns && decoded.pictures.size() < c.atMost) {
            EXPECT_NE(decoded.warning.find("damaged picture(s) skipped"), std::string::npos) << decoded.warning;
        }
    }
}

}  // namespace

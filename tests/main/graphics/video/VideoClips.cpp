/*
 * Makes test clips whose pictures can be told apart, and reads or alters them afterwards. makeClip
 * has ffmpeg compute a picture's colour from its index and frameNumber undoes the same formula, so
 * the two must change together. The byte tools work on the finished file: theoraHeaderOffset finds
 * a place to change, and fixOggChecksums then makes the pages match their checksums again.
 */
#include "main/graphics/video/VideoClips.h"

#include "main/audio/AudioFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace videotest {

void makeClip(const std::string& path, const Clip& clip) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    double seconds = static_cast<double>(clip.frames) / clip.fps;
    std::string size = std::to_string(clip.width) + "x" + std::to_string(clip.height);
    // Commas inside the geq expressions are escaped, since a bare comma would end the filter.
    std::string pictures = "color=c=black:s=" + size + ":r=" + std::to_string(clip.fps) + ":d=" + std::to_string(seconds) +
                           ",format=rgb24,geq=r='30+20*mod(N\\,10)':g='if(lt(Y\\,H/2)\\,200\\,40)':b='30+20*mod(floor(N/10)\\,10)'";
    std::vector<std::string> command{"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", pictures};
    if (clip.withAudio) {
        command.insert(command.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + std::to_string(seconds), "-c:a",
                                       "libvorbis"});
    }
    command.insert(command.end(), {"-frames:v", std::to_string(clip.frames), "-c:v", "libtheora", "-q:v", "10", "-pix_fmt",
                                   clip.pixelFormat, path});
    test::ProcessResult result = test::runProcess(command, "/", {}, 120);
    // A failed assertion returns from this function only; the caller runs on.
    ASSERT_EQ(result.exitCode, 0) << result.output;
}

int frameNumber(int red, int blue) {
    // Red 91 and blue 70 give 3.05 and 2.0, so picture 23.
    double low = (red - 30) / 20.0;
    double high = (blue - 30) / 20.0;
    // The encoder's rounding moves a colour by a few steps at most; half a step is a different picture.
    if (std::fabs(low - std::round(low)) > 0.4 || std::fabs(high - std::round(high)) > 0.4 || low < -0.4 || high < -0.4 || low > 9.4 || high > 9.4) {
        return -1;
    }
    return static_cast<int>(std::round(low)) + 10 * static_cast<int>(std::round(high));
}

void fixOggChecksums(std::string& bytes) {
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    size_t page = bytes.find("OggS");
    while (page != std::string::npos && page + 27 <= bytes.size()) {
        size_t segments = data[page + 26];
        size_t headerSize = 27 + segments;
        if (page + headerSize > bytes.size()) {
            return;
        }
        size_t bodySize = 0;
        // The segment table's entries add up to the body size.
        for (size_t i = 0; i < segments; i++) {
            bodySize += data[page + 27 + i];
        }
        if (page + headerSize + bodySize > bytes.size()) {
            return;
        }
        // The checksum is defined over the page with its own field zero, so the old value must go
        // first.
        for (int i = 0; i < 4; i++) {
            data[page + 22 + i] = 0;
        }
        uint32_t crc = audiotest::oggCrc(data + page, headerSize + bodySize);
        for (int i = 0; i < 4; i++) {
            data[page + 22 + i] = static_cast<unsigned char>(crc >> (8 * i));
        }
        page = bytes.find("OggS", page + headerSize + bodySize);
    }
}

size_t theoraHeaderOffset(const std::string& bytes) {
    return bytes.find(std::string("\x80theora", 7));
}

}  // namespace videotest

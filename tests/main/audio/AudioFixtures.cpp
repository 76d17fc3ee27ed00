/*
 * Drives the sox program to make and decode test songs, and alters bytes of Ogg files held in
 * memory. Songs are named by path and go through sox; the two editing functions take and return a
 * whole file as a string, so the caller's copy stays as it was. An edit overwrites bytes in place,
 * which leaves the page sizes unchanged, and then redoes the checksum of the page it touched.
 */
#include "main/audio/AudioFixtures.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace audiotest {

// The assertion below leaves only this function: after a failed run the caller goes on, with the
// test already marked as failed.
void sox(const std::vector<std::string>& arguments, const std::string& directory) {
    std::vector<std::string> command{"sox"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    test::ProcessResult result = test::runProcess(command, directory, {}, 60);
    ASSERT_EQ(result.exitCode, 0) << result.output;
}

void makeSine(const std::string& path, double seconds, int rate, int channels, double frequency) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Half scale: full-scale sines make sox clip and warn.
    sox({"-n", "-r", std::to_string(rate), "-c", std::to_string(channels), path, "synth", std::to_string(seconds), "sine",
         std::to_string(frequency), "gain", "-6"},
        "/");
}

std::string decodeWithSox(const std::string& path) {
    std::string raw = path + ".raw";
    sox({"-D", path, "-t", "raw", "-e", "signed", "-b", "16", "-L", raw}, "/");
    return test::readFile(raw);
}

uint32_t oggCrc(const unsigned char* data, size_t size) {
    uint32_t crc = 0;
    for (size_t i = 0; i < size; i++) {
        crc ^= static_cast<uint32_t>(data[i]) << 24;
        for (int bit = 0; bit < 8; bit++) {
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
        }
    }
    return crc;
}

namespace {

// Redoes the checksum of the page starting at `page` after its bytes were changed.
void resealPage(std::string& bytes, size_t page) {
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    if (page + 27 > bytes.size()) {
        throw std::runtime_error("not an ogg page");
    }
    // Byte 26 counts the length bytes after the 27-byte header, and their sum is the body size:
    // with two of them, 255 and 10, the header takes 29 bytes and the body 265.
    size_t segments = data[page + 26];
    size_t headerSize = 27 + segments;
    size_t bodySize = 0;
    for (size_t i = 0; i < segments; i++) {
        bodySize += data[page + 27 + i];
    }
    // An Ogg checksum is taken with its own four bytes at zero; the old value left in would spoil
    // it.
    std::memset(data + page + 22, 0, 4);
    uint32_t crc = oggCrc(data + page, headerSize + bodySize);
    for (int i = 0; i < 4; i++) {
        data[page + 22 + i] = static_cast<unsigned char>(crc >> (8 * i));
    }
}

}  // namespace

std::string withLastGranule(const std::string& ogg, int64_t granule) {
    std::string bytes = ogg;
    size_t page = bytes.rfind("OggS");
    if (page == std::string::npos || page + 27 > bytes.size()) {
        throw std::runtime_error("not an ogg file");
    }
    uint64_t value = static_cast<uint64_t>(granule);
    for (int i = 0; i < 8; i++) {
        bytes[page + 6 + i] = static_cast<char>(static_cast<unsigned char>(value >> (8 * i)));
    }
    resealPage(bytes, page);
    return bytes;
}

std::string withSampleRate(const std::string& ogg, uint32_t rate) {
    std::string bytes = ogg;
    // The identification header: packet type 1, "vorbis", version (4 bytes), channels (1 byte),
    // then the rate, little-endian.
    size_t header = bytes.find(std::string("\x01vorbis", 7));
    if (bytes.rfind("OggS", 0) != 0 || header == std::string::npos || header + 16 > bytes.size()) {
        throw std::runtime_error("not an ogg vorbis file");
    }
    // Type, name, version and channels take 1 + 6 + 4 + 1 bytes, so the rate is at offset 12 and
    // ends at 16.
    for (int i = 0; i < 4; i++) {
        bytes[header + 12 + i] = static_cast<char>(static_cast<unsigned char>(rate >> (8 * i)));
    }
    resealPage(bytes, 0);
    return bytes;
}

}  // namespace audiotest

/*
 * Builds PNG files in memory as byte strings, without an image library. makePng() puts a filter
 * byte before each row, wraps the rows in an uncompressed zlib stream and frames the parts as
 * chunks with checksums. Sizes, rows and palette are written as given, with no check that they
 * agree.
 */
#include "support/PngFiles.h"

namespace test {

namespace {

uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; bit++) {
            // The subtraction gives a mask of all ones when the low bit is set and 0 otherwise, so
            // the polynomial is applied without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

uint32_t adler32(const std::string& bytes) {
    uint32_t a = 1;
    uint32_t b = 0;
    for (unsigned char byte : bytes) {
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

void putBigEndian(std::string& out, uint32_t value) {
    out += static_cast<char>((value >> 24) & 0xFF);
    out += static_cast<char>((value >> 16) & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

void putChunk(std::string& out, const std::string& kind, const std::string& payload) {
    putBigEndian(out, static_cast<uint32_t>(payload.size()));
    // The length above counts the payload alone, while the checksum covers the kind as well.
    std::string body = kind + payload;
    out += body;
    putBigEndian(out, crc32(body));
}

// A zlib stream of stored deflate blocks.
std::string zlibStored(const std::string& raw) {
    std::string out = "\x78\x01";
    size_t offset = 0;
    // A stored block's length has 16 bits, so 70000 bytes become blocks of 65535 and 4465. The
    // body runs once even for empty input, because the stream needs a final block.
    do {
        size_t length = raw.size() - offset;
        if (length > 65535) {
            length = 65535;
        }
        bool last = offset + length == raw.size();
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(length & 0xFF);
        out += static_cast<char>((length >> 8) & 0xFF);
        out += static_cast<char>(~length & 0xFF);
        out += static_cast<char>((~length >> 8) & 0xFF);
        out += raw.substr(offset, length);
        offset += length;
    } while (offset < raw.size());
    putBigEndian(out, adler32(raw));
    return out;
}

std::string header(uint32_t width, uint32_t height, int bitDepth, int colourType) {
    std::string ihdr;
    putBigEndian(ihdr, width);
    putBigEndian(ihdr, height);
    ihdr += static_cast<char>(bitDepth);
    ihdr += static_cast<char>(colourType);
    ihdr += std::string(3, '\0');
    return ihdr;
}

}  // namespace

std::string makePng(const PngPicture& picture) {
    std::string raw;
    for (const auto& row : picture.rows) {
        // Filter type 0: the row's bytes follow unchanged.
        raw += '\0';
        raw.append(row.begin(), row.end());
    }
    std::string out = "\x89PNG\r\n\x1a\n";
    putChunk(out, "IHDR", header(picture.width, picture.height, picture.bitDepth, picture.colourType));
    if (picture.colourType == 3) {
        putChunk(out, "PLTE", std::string(picture.palette.begin(), picture.palette.end()));
    }
    putChunk(out, "IDAT", zlibStored(raw));
    putChunk(out, "IEND", "");
    return out;
}

std::string makeSolidPng(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    std::vector<uint8_t> row;
    for (uint32_t x = 0; x < width; x++) {
        row.insert(row.end(), {r, g, b, a});
    }
    picture.rows.assign(height, row);
    return makePng(picture);
}

// The data holds 16 zero bytes whatever size the header claims, yet the checksums are right, so a
// decoder gets as far as judging the size. A 100 x 100 picture of 8-bit RGBA would need 100 * (1 +
// 400) = 40100 bytes.
std::string makePngWithHugeHeader(uint32_t width, uint32_t height) {
    std::string out = "\x89PNG\r\n\x1a\n";
    putChunk(out, "IHDR", header(width, height, 8, 6));
    putChunk(out, "IDAT", zlibStored(std::string(16, '\0')));
    putChunk(out, "IEND", "");
    return out;
}

}  // namespace test

#pragma once
// Music fixtures made at test time with sox, and the tools to break them on purpose.

#include <cstdint>
#include <string>
#include <vector>

namespace audiotest {

// Runs sox with the arguments in `directory`; fails the calling test when sox fails.
void sox(const std::vector<std::string>& arguments, const std::string& directory);

// A sine song at `path`: `seconds` long, `rate` Hz, `channels` channels, `frequency` Hz.
void makeSine(const std::string& path, double seconds, int rate = 44100, int channels = 2, double frequency = 440.0);

// The PCM sox decodes from an Ogg file: signed 16-bit little-endian, interleaved, undithered.
std::string decodeWithSox(const std::string& path);

// The Ogg file with the granule position of its last page replaced (page checksum redone):
// the header then claims a different length than the audio has.
std::string withLastGranule(const std::string& ogg, int64_t granule);

// The Ogg Vorbis file with the sample rate in its identification header replaced (checksum
// redone): the same audio claiming another rate.
std::string withSampleRate(const std::string& ogg, uint32_t rate);

// The ogg page checksum (CRC-32, polynomial 0x04c11db7, no reflection).
uint32_t oggCrc(const unsigned char* data, size_t size);

}  // namespace audiotest

// The test suite's way of running a fuzz target without libFuzzer: every file of the seed corpus,
// then a fixed number of mutations of them (bit flips, cut ends, repeated and removed chunks,
// spliced files, interesting numbers), from a fixed seed, so a failure repeats exactly. Each
// input that fails can be written out (FUZZ_REPLAY_KEEP=<folder>) and run alone.
//
//     fuzz_<target>_replay <corpus folder> [mutations] [seed]

#include "FuzzTarget.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Random {
    uint64_t state;
    uint64_t next() {
        // xorshift64*: small, fast and the same on every machine.
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 2685821657736338717ULL;
    }
    size_t below(size_t bound) { return bound == 0 ? 0 : static_cast<size_t>(next() % bound); }
};

std::vector<Bytes> readCorpus(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    // Directory order differs between machines; the mutations must not.
    std::sort(files.begin(), files.end());
    std::vector<Bytes> corpus;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return corpus;
}

Bytes mutate(const std::vector<Bytes>& corpus, Random& random) {
    Bytes bytes = corpus[random.below(corpus.size())];
    int steps = 1 + static_cast<int>(random.below(4));
    for (int step = 0; step < steps; step++) {
        switch (random.below(7)) {
        case 0:  // flip a bit
            if (!bytes.empty()) {
                bytes[random.below(bytes.size())] ^= static_cast<uint8_t>(1u << random.below(8));
            }
            break;
        case 1:  // cut the end
            bytes.resize(random.below(bytes.size() + 1));
            break;
        case 2: {  // repeat a chunk
            if (bytes.empty()) {
                break;
            }
            size_t at = random.below(bytes.size());
            size_t length = 1 + random.below(std::min<size_t>(bytes.size() - at, 256));
            Bytes chunk(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
            size_t times = 1 + random.below(64);
            size_t into = random.below(bytes.size() + 1);
            for (size_t i = 0; i < times; i++) {
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(into), chunk.begin(), chunk.end());
            }
            break;
        }
        case 3: {  // remove a chunk
            if (bytes.empty()) {
                break;
            }
            size_t at = random.below(bytes.size());
            size_t length = 1 + random.below(bytes.size() - at);
            bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
            break;
        }
        case 4: {  // splice another file in
            const Bytes& other = corpus[random.below(corpus.size())];
            size_t keep = random.below(bytes.size() + 1);
            size_t from = random.below(other.size() + 1);
            bytes.resize(keep);
            bytes.insert(bytes.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
            break;
        }
        case 5: {  // an interesting number over four bytes
            static const uint32_t numbers[] = {0, 1, 0x7f, 0x80, 0xff, 0x7fff, 0x8000, 0xffff, 0x7fffffff, 0x80000000, 0xffffffff};
            if (bytes.size() >= 4) {
                uint32_t value = numbers[random.below(std::size(numbers))];
                size_t at = random.below(bytes.size() - 3);
                for (int i = 0; i < 4; i++) {
                    bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
                }
            }
            break;
        }
        default: {  // random bytes
            size_t at = random.below(bytes.size() + 1);
            size_t length = 1 + random.below(16);
            for (size_t i = 0; i < length; i++) {
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(random.next()));
            }
            break;
        }
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder> [mutations] [seed]\n", argv[0]);
        return 2;
    }
    std::vector<Bytes> corpus = readCorpus(argv[1]);
    if (corpus.empty()) {
        std::fprintf(stderr, "%s: the corpus folder '%s' has no files\n", argv[0], argv[1]);
        return 2;
    }
    long mutations = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000;
    Random random{argc > 3 ? std::strtoull(argv[3], nullptr, 10) | 1 : 0x9e3779b97f4a7c15ULL};
    const char* keep = std::getenv("FUZZ_REPLAY_KEEP");

    auto started = std::chrono::steady_clock::now();
    size_t largest = 0;
    for (const Bytes& bytes : corpus) {
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    for (long i = 0; i < mutations; i++) {
        Bytes bytes = mutate(corpus, random);
        largest = std::max(largest, bytes.size());
        if (keep != nullptr) {
            // Written before the run: after a crash the last file is the input that caused it.
            std::ofstream(std::filesystem::path(keep) / "last-input", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s: %zu corpus files and %ld mutations (largest %zu bytes) in %.2f s, no failure\n", argv[0], corpus.size(),
                mutations, largest, seconds);
    return 0;
}

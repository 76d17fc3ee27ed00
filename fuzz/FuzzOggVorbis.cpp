// Songs from any bytes: an Ogg Vorbis stream decoded whole, refused, or kept as far as it goes.
#include "FuzzQuiet.h"
#include "FuzzTarget.h"
#include "audio/AudioFileOgg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silenceLogger();
    AudioFileOgg song("fuzz.ogg");
    song.decodeMemory(data, size);
    return 0;
}

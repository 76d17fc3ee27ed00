/*
 * Ties the abstract service to its SDL implementation in one place.
 */
#include "audio/Audio.h"

#include "audio/AudioSdl.h"

Audio& Audio::getInstance() {
    static AudioSdl instance;
    return instance;
}

/*
 * Compares a stream's rate and channels with the mix format; any unknown (zero) field means no
 * resampling.
 */
#include "engine/session/audio_format.h"

bool NeedsResampling(const AudioLayout& stream, const AudioLayout& mix) {
    if (stream.sampleRate == 0 || stream.channels == 0 || mix.sampleRate == 0 || mix.channels == 0)
        return false;
    return stream.sampleRate != mix.sampleRate || stream.channels != mix.channels;
}

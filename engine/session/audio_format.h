#pragma once
// The audio renderer plays one format, the device's mix format; everything the gain transform
// hands it must already be in that format, because nothing may be converted after the transform.
#include <cstdint>

struct AudioLayout {
    std::uint32_t sampleRate = 0; // Hz, 0 unknown
    std::uint32_t channels = 0;   // 0 unknown
};

// The mix format of a shared-mode render device when the device cannot be asked.
inline constexpr AudioLayout kFallbackMixLayout{48000, 2};

// A stream needs the platform's resampler in front of the gain transform when its rate or
// channel count differs from the mix format. A stream that does not tell its layout, or a mix
// format that is unknown, gives the resampler nothing to convert between: the stream goes as it is.
bool NeedsResampling(const AudioLayout& stream, const AudioLayout& mix);

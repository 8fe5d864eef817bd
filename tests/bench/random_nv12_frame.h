#pragma once
// A random NV12 frame in a buffer of 16-line coded height, as decoders hand them over, for the
// conversion benchmarks.
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/video/nv12_convert.h"

struct RandomNv12Frame {
    std::vector<std::uint8_t> buffer;
    Nv12Source source;

    RandomNv12Frame(int width, int height) {
        const std::size_t coded = (static_cast<std::size_t>(height) + 15) / 16 * 16;
        buffer.resize(static_cast<std::size_t>(width) * coded * 3 / 2);
        std::mt19937 random(1);
        for (auto& b : buffer)
            b = static_cast<std::uint8_t>(random());
        const Aperture aperture{0, 0, width, height};
        source = {buffer.data(), *InferNv12Layout(buffer.size(), aperture), aperture, UsesBt709(aperture)};
    }
};

/*
 * Turns stored video pictures upright. A rotation from the platform or from the track header's
 * matrix is reduced to one of four quarter turns, and RotateBgra copies each BGRA pixel to its
 * turned place.
 */
#include "engine/video/frame_rotation.h"

#include <cstring>

namespace {

constexpr std::int32_t kOne = 1 << 16;

std::uint32_t PixelAt(const std::uint8_t* src, int width, int x, int y) {
    std::uint32_t pixel;
    std::memcpy(&pixel, src + (static_cast<std::size_t>(y) * width + x) * 4, 4);
    return pixel;
}

} // namespace

int NormalizedRotation(std::int64_t degrees) {
    // Brings any angle into 0..359, negative ones too: -90 % 360 is -90, plus 360 gives 270; 450
    // gives 90; 45 stays 45 and so becomes 0.
    const std::int64_t turned = ((degrees % 360) + 360) % 360;
    return turned == 90 || turned == 180 || turned == 270 ? static_cast<int>(turned) : 0;
}

int RotationFromTrackMatrix(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    if (a == 0 && d == 0 && b == kOne && c == -kOne)
        return 90;
    if (b == 0 && c == 0 && a == -kOne && d == -kOne)
        return 180;
    if (a == 0 && d == 0 && b == -kOne && c == kOne)
        return 270;
    return 0;
}

// Walks the destination row by row, so that writes are sequential; each pixel comes from where
// the turn takes it.
void RotateBgra(const std::uint8_t* src, int width, int height, int degrees, std::uint8_t* dst) {
    const int outWidth = RotatedWidth(width, height, degrees);
    const int outHeight = RotatedHeight(width, height, degrees);
    auto* out = reinterpret_cast<std::uint8_t*>(dst);
    for (int y = 0; y < outHeight; ++y) {
        for (int x = 0; x < outWidth; ++x) {
            int sx = x, sy = y;
            if (degrees == 90) {
                // For 90 the output is height pixels wide, and its pixel (x, y) comes from source
                // column y, row height - 1 - x. With a 4 x 2 source, the top-left output pixel is
                // the source's bottom-left.
                sx = y;
                sy = height - 1 - x;
            } else if (degrees == 180) {
                sx = width - 1 - x;
                sy = height - 1 - y;
            } else if (degrees == 270) {
                sx = width - 1 - y;
                sy = x;
            }
            const std::uint32_t pixel = PixelAt(src, width, sx, sy);
            std::memcpy(out + (static_cast<std::size_t>(y) * outWidth + x) * 4, &pixel, 4);
        }
    }
}

#pragma once
// Videos filmed on phones are stored on their side with a rotation to apply when shown: the MP4
// track header's matrix, which the platform may report as MF_MT_VIDEO_ROTATION. The picture is
// turned upright after conversion.
#include <cstdint>

// 0, 90, 180 or 270: the clockwise turn that shows the stored picture upright; anything else is 0.
int NormalizedRotation(std::int64_t degrees);

// The clockwise turn an MP4 track header's matrix (a, b, c, d in 16.16 fixed point) applies;
// 0 for any matrix that is not a plain quarter turn (mirrors and shears are not turned).
int RotationFromTrackMatrix(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);

// The picture's size once turned.
inline int RotatedWidth(int width, int height, int degrees) { return degrees % 180 == 0 ? width : height; }
inline int RotatedHeight(int width, int height, int degrees) { return degrees % 180 == 0 ? height : width; }

// Turns a BGRA picture (width x height, rows top-down, no padding) clockwise by degrees (90, 180
// or 270) into dst, which holds the same number of pixels, RotatedWidth wide.
void RotateBgra(const std::uint8_t* src, int width, int height, int degrees, std::uint8_t* dst);

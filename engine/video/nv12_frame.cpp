/*
 * Works out an NV12 buffer's stride and padded height from its size. The media type's stride is
 * tried first, when the size agrees with it; otherwise strides and heights near the aperture's are
 * searched. A layout is kept only if the aperture's last luma and chroma bytes lie inside the
 * buffer.
 */
#include "engine/video/nv12_frame.h"

namespace {

bool StrideFits(std::size_t luma, std::size_t height, std::size_t width) {
    // The luma plane must split into whole rows of this height, each between the aperture's width
    // and kMaxStridePadding bytes more.
    if (height == 0 || luma % height != 0)
        return false;
    const std::size_t stride = luma / height;
    return stride >= width && stride <= width + kMaxStridePadding;
}

std::optional<std::size_t> InferHeight(std::size_t luma, const Aperture& a) {
    const std::size_t w = static_cast<std::size_t>(a.width);
    const std::size_t h = static_cast<std::size_t>(a.height);
    // The height rounded up to a multiple of 16 is tried first (1080 gives 1088). After that, each
    // height from the aperture's own up to kMaxHeightPadding rows more is tried, and the first
    // that fits wins.
    const std::size_t rounded = (h + 15) / 16 * 16;
    if (StrideFits(luma, rounded, w))
        return rounded;
    for (std::size_t height = h; height <= h + kMaxHeightPadding; ++height) {
        if (StrideFits(luma, height, w))
            return height;
    }
    return std::nullopt;
}

// Both planes must hold the aperture's last pixel, computed without overflow.
bool ApertureInside(std::size_t size, const Nv12Layout& l, const Aperture& a) {
    const std::size_t x = static_cast<std::size_t>(a.x), y = static_cast<std::size_t>(a.y);
    const std::size_t w = static_cast<std::size_t>(a.width), h = static_cast<std::size_t>(a.height);
    if (l.stride < x + w || l.height < y + h)
        return false;
    const std::size_t lastLuma = l.stride * (y + h - 1) + (x + w - 1);
    // Chroma has half as many rows, and (x + w - 1) | 1 is the second byte of the U, V pair that
    // holds the last column.
    const std::size_t lastChroma = l.lumaSize + l.stride * ((y + h - 1) / 2) + ((x + w - 1) | 1);
    return lastLuma < size && lastChroma < size;
}

} // namespace

std::optional<Nv12Layout> InferNv12Layout(std::size_t bufferSize, const Aperture& a) {
    if (a.width <= 0 || a.height <= 0 || a.x < 0 || a.y < 0 || bufferSize < 6)
        return std::nullopt;
    // The buffer is 3/2 of the luma plane; a size that is not a multiple of 3 truncates here and
    // is then caught by the divisibility check.
    const std::size_t luma = bufferSize * 2 / 3;
    const auto height = InferHeight(luma, a);
    if (!height)
        return std::nullopt;
    const Nv12Layout layout{luma / *height, *height, luma};
    if (!ApertureInside(bufferSize, layout, a))
        return std::nullopt;
    return layout;
}

std::optional<Nv12Layout> Nv12LayoutFromStride(std::size_t bufferSize, std::size_t stride, const Aperture& a) {
    if (stride == 0 || a.width <= 0 || a.height <= 0 || a.x < 0 || a.y < 0 || bufferSize % 3 != 0)
        return std::nullopt;
    const std::size_t luma = bufferSize / 3 * 2;
    if (luma % stride != 0)
        return std::nullopt;
    const std::size_t height = luma / stride;
    const std::size_t shown = static_cast<std::size_t>(a.y) + static_cast<std::size_t>(a.height);
    if (stride > static_cast<std::size_t>(a.x) + static_cast<std::size_t>(a.width) + kMaxStridePadding ||
        height < shown || height > shown + kMaxHeightPadding)
        return std::nullopt;
    const Nv12Layout layout{stride, height, luma};
    if (!ApertureInside(bufferSize, layout, a))
        return std::nullopt;
    return layout;
}

std::optional<Nv12Layout> ChooseNv12Layout(std::size_t bufferSize, std::size_t strideHint, const Aperture& a) {
    if (auto fromHint = Nv12LayoutFromStride(bufferSize, strideHint, a))
        return fromHint;
    return InferNv12Layout(bufferSize, a);
}

Aperture ApertureFromMediaType(const std::optional<CodedSize>& coded, const std::optional<Aperture>& displayArea) {
    const CodedSize size = coded.value_or(CodedSize{});
    Aperture aperture{0, 0, static_cast<int>(size.width), static_cast<int>(size.height)};
    if (displayArea && displayArea->width >= 1 && displayArea->height >= 1)
        aperture = *displayArea;
    // The fallback is used only when the coded size is unknown or zero and no display area gave a
    // size.
    if (size.width == 0 || size.height == 0) {
        if (aperture.width == 0 || aperture.height == 0)
            aperture = {0, 0, 1920, 1088};
    }
    return aperture;
}

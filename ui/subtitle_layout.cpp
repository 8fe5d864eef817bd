#include "ui/subtitle_layout.h"

#include <algorithm>

namespace {

// About 5 % of the picture's height, as players size subtitles by default; below 10 pixels no
// text is legible, and far above a screen's 5 % it covers the picture.
constexpr int kHeightPercent = 5;
constexpr int kMinFontHeight = 10;
constexpr int kMaxFontHeight = 160;
// The text stays this share of the picture away from its sides and bottom edge.
constexpr int kSideMarginPercent = 4;
constexpr int kBottomMarginPercent = 5;

bool IsRightToLeftLetter(char16_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

bool IsLeftToRightLetter(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        return true;
    // Latin, Greek, Cyrillic, Armenian and every script from Devanagari on (CJK included),
    // except the right-to-left blocks and the punctuation and symbol blocks.
    return (c >= 0x00C0 && c <= 0x058F && c != 0x00D7 && c != 0x00F7) || (c >= 0x0900 && c <= 0x1FFF) ||
           (c >= 0x2C00 && c <= 0x2DFF) || (c >= 0x3040 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFB1C);
}

} // namespace

SubtitlePlacement PlaceSubtitles(const LayoutRect& picture) {
    SubtitlePlacement out;
    if (picture.width <= 0 || picture.height < 2 * kMinFontHeight)
        return out;
    out.fontHeight = std::clamp(picture.height * kHeightPercent / 100, kMinFontHeight, kMaxFontHeight);
    out.outline = std::max(1, out.fontHeight / 14);
    const int side = picture.width * kSideMarginPercent / 100;
    const int bottom = picture.height * kBottomMarginPercent / 100;
    out.area = {picture.x + side, picture.y, std::max(picture.width - 2 * side, 1), picture.height - bottom};
    return out;
}

bool ReadsRightToLeft(std::u16string_view text) {
    for (const char16_t c : text) {
        if (IsRightToLeftLetter(c))
            return true;
        if (IsLeftToRightLetter(c))
            return false;
    }
    return false;
}

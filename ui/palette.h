#pragma once
// The colours of every painted part in one place: the product's own dark colours, or, when the
// user has switched on a high-contrast theme, the system's colours for the same roles, so that
// the bars, the title bar, the panel, the OSD, the tooltip and the music view follow the theme
// the user chose to be able to see the screen.
#include <cstdint>

// 0x00BBGGRR, as COLORREF.
inline constexpr std::uint32_t PaletteRgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16);
}

enum class PaletteRole {
    BarBackground,      // control bar and title bar
    Glyph,              // button glyphs and bright texts on the bars
    Accent,             // the played part, active buttons
    Idle,               // inactive glyphs, group headers, secondary texts
    Loop,               // loop markers
    LoopPoint,          // a single loop point
    LoopRange,          // the looped stretch of the seek bar
    Track,              // the seek bar's unplayed track
    Boost,              // the volume slider beyond 100 %
    Knee,               // the 100 % mark
    Label,              // the time labels
    ThumbFill,          // the seek thumb and the artwork's note
    ItemText,           // file names
    CloseGlyph,         // the close button's glyph
    PanelBackground,
    PanelHeader,
    CurrentBackground,  // the current row
    CurrentText,
    OsdBackground,
    OsdText,
    StatusText,         // the picture's status line
    TipBackground,
    TipBorder,
    TipText,
    MusicBackground,    // the music view's background (a gradient in the product's colours)
    BadgeFill,
    BadgeText,
    Count,
};

// The theme's colours for the roles, read from the system (GetSysColor).
struct SystemColours {
    std::uint32_t window = 0;
    std::uint32_t windowText = 0;
    std::uint32_t highlight = 0;
    std::uint32_t highlightText = 0;
    std::uint32_t buttonFace = 0;
    std::uint32_t grayText = 0;
};

std::uint32_t ProductColour(PaletteRole role);
std::uint32_t PaletteColour(PaletteRole role, bool highContrast, const SystemColours& system);

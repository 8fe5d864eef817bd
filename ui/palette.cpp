#include "ui/palette.h"

#include <array>

namespace {

constexpr std::array<std::uint32_t, static_cast<std::size_t>(PaletteRole::Count)> kProduct = {
    PaletteRgb(13, 14, 20),    // BarBackground
    PaletteRgb(220, 230, 245), // Glyph
    PaletteRgb(38, 160, 255),  // Accent
    PaletteRgb(118, 130, 150), // Idle
    PaletteRgb(255, 140, 40),  // Loop
    PaletteRgb(210, 160, 110), // LoopPoint
    PaletteRgb(120, 78, 40),   // LoopRange
    PaletteRgb(56, 58, 68),    // Track
    PaletteRgb(232, 152, 42),  // Boost
    PaletteRgb(150, 156, 162), // Knee
    PaletteRgb(210, 214, 218), // Label
    PaletteRgb(255, 255, 255), // ThumbFill
    PaletteRgb(205, 210, 216), // ItemText
    PaletteRgb(220, 225, 228), // CloseGlyph
    PaletteRgb(16, 19, 25),    // PanelBackground
    PaletteRgb(20, 24, 32),    // PanelHeader
    PaletteRgb(24, 52, 82),    // CurrentBackground
    PaletteRgb(150, 190, 255), // CurrentText
    PaletteRgb(12, 14, 17),    // OsdBackground
    PaletteRgb(126, 214, 138), // OsdText
    PaletteRgb(220, 225, 228), // StatusText
    PaletteRgb(38, 42, 50),    // TipBackground
    PaletteRgb(96, 102, 114),  // TipBorder
    PaletteRgb(238, 240, 242), // TipText
    PaletteRgb(10, 10, 14),    // MusicBackground
    PaletteRgb(46, 52, 64),    // BadgeFill
    PaletteRgb(170, 190, 220), // BadgeText
};

// Which system colour stands for each role in a high-contrast theme: surfaces take the window or
// button face, text the window text, what is active or current the highlight, what is inactive
// the grey text.
std::uint32_t SystemColourFor(PaletteRole role, const SystemColours& s) {
    switch (role) {
    case PaletteRole::BarBackground:
        return s.buttonFace;
    case PaletteRole::PanelBackground:
    case PaletteRole::PanelHeader:
    case PaletteRole::OsdBackground:
    case PaletteRole::TipBackground:
    case PaletteRole::MusicBackground:
        return s.window;
    case PaletteRole::Accent:
    case PaletteRole::Loop:
    case PaletteRole::LoopPoint:
    case PaletteRole::LoopRange:
    case PaletteRole::Boost:
    case PaletteRole::CurrentBackground:
    case PaletteRole::BadgeFill:
        return s.highlight;
    case PaletteRole::CurrentText:
    case PaletteRole::BadgeText:
        return s.highlightText;
    case PaletteRole::Idle:
    case PaletteRole::Track:
    case PaletteRole::Knee:
        return s.grayText;
    default:
        return s.windowText;
    }
}

} // namespace

std::uint32_t ProductColour(PaletteRole role) {
    const auto index = static_cast<std::size_t>(role);
    return index < kProduct.size() ? kProduct[index] : 0;
}

std::uint32_t PaletteColour(PaletteRole role, bool highContrast, const SystemColours& system) {
    return highContrast ? SystemColourFor(role, system) : ProductColour(role);
}

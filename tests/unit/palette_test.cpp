// The palette: the product's colours as they always were, and in a high-contrast theme only the
// system's colours, each role taking the one that keeps its meaning.
#include <gtest/gtest.h>

#include <set>

#include "ui/palette.h"

namespace {

// Two of the six values are the same black, so the set built from them below holds five distinct
// colours.
const SystemColours kTheme{PaletteRgb(0, 0, 0),     PaletteRgb(255, 255, 255), PaletteRgb(26, 235, 255),
                           PaletteRgb(0, 0, 0),     PaletteRgb(1, 1, 1),       PaletteRgb(63, 242, 63)};

// Without high contrast the roles take fixed product colours, none of which is among the theme's
// values.
TEST(Palette, ProductColoursUnlessHighContrast) {
    EXPECT_EQ(PaletteColour(PaletteRole::BarBackground, false, kTheme), PaletteRgb(13, 14, 20));
    EXPECT_EQ(PaletteColour(PaletteRole::Accent, false, kTheme), PaletteRgb(38, 160, 255));
    EXPECT_EQ(PaletteColour(PaletteRole::PanelBackground, false, kTheme), PaletteRgb(16, 19, 25));
    // Each entry pairs a role with the SystemColours field it must take in high contrast, and the
    // reason.
    const struct {
        PaletteRole role;
        std::uint32_t system;
        const char* why;
    } cases[] = {
        {PaletteRole::BarBackground, kTheme.buttonFace, "the bars are buttons' surface"},
        {PaletteRole::PanelBackground, kTheme.window, "the panel is a window's surface"},
        {PaletteRole::OsdBackground, kTheme.window, "so is the OSD"},
        {PaletteRole::Glyph, kTheme.windowText, "glyphs are text"},
        {PaletteRole::ItemText, kTheme.windowText, "file names are text"},
        {PaletteRole::Accent, kTheme.highlight, "the played part is highlighted"},
        {PaletteRole::CurrentBackground, kTheme.highlight, "the current row is selected"},
        {PaletteRole::CurrentText, kTheme.highlightText, "on its highlight"},
        {PaletteRole::Idle, kTheme.grayText, "inactive is grey text"},
        {PaletteRole::Track, kTheme.grayText, "the unplayed track"},
    };
    // The last argument true turns high contrast on.
    for (const auto& c : cases)
        EXPECT_EQ(PaletteColour(c.role, true, kTheme), c.system) << c.why;
    const std::set<std::uint32_t> allowed{kTheme.window,        kTheme.windowText, kTheme.highlight,
                                          kTheme.highlightText, kTheme.buttonFace, kTheme.grayText};
    // Every role index from 0 up to Count is cast back to a role, so roles missing from the table
    // above must still take one of the theme's colours.
    for (int r = 0; r < static_cast<int>(PaletteRole::Count); ++r)
        EXPECT_EQ(allowed.count(PaletteColour(static_cast<PaletteRole>(r), true, kTheme)), 1u) << "role " << r;
}

} // namespace

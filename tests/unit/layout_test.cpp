/*
 * Pins the window layout arithmetic with worked numbers. ComputeLayout turns a client size and
 * visibility flags into picture and playlist-panel rectangles and says whether the music view
 * shows. ControlBarStrip gives the bottom control area. PlaceSubtitles sizes and places subtitle
 * text inside the picture rectangle, and ReadsRightToLeft chooses the subtitle text direction. The
 * cases fix a 36-pixel top offset in a window, a 66-pixel bottom strip when the bars show, and a
 * 300-pixel panel.
 */
#include <gtest/gtest.h>

#include "ui/layout.h"
#include "ui/subtitle_layout.h"

namespace {

struct LayoutCase {
    const char* name;
    LayoutInput in;
    LayoutRect picture;
    LayoutRect panel;
    bool musicShown;
};

// The defaults describe a windowed client with the controls shown and a valid current item that
// has video.
LayoutInput Input(int w, int h, bool panel = false, bool fullscreen = false, bool controls = true,
                  bool hasVideo = true, bool currentValid = true) {
    return {w, h, panel, fullscreen, controls, hasVideo, currentValid};
}

// In a window, 621 high minus the 36-pixel top offset and the 66-pixel strip leaves 519. The panel
// stays 300 wide even when the client is narrower, so a 200-wide client puts it at x -100 while
// the picture width clamps at 0. The panel takes the picture's height and sits at its right edge,
// and is 0 wide when hidden. The music view shows only when the current item is valid and has no
// video.
TEST(Layout, Cases) {
    const LayoutCase cases[] = {
        {"windowed", Input(984, 621), {0, 36, 984, 519}, {984, 36, 0, 519}, false},
        {"panel shown: picture 300 narrower, panel as tall", Input(984, 621, true), {0, 36, 684, 519},
         {684, 36, 300, 519}, false},
        {"fullscreen, bars hidden", Input(1280, 800, false, true, false), {0, 0, 1280, 800}, {1280, 0, 0, 800},
         false},
        {"fullscreen, bars shown", Input(1280, 800, false, true, true), {0, 0, 1280, 734}, {1280, 0, 0, 734},
         false},
        {"fullscreen with panel", Input(1280, 800, true, true, false), {0, 0, 980, 800}, {980, 0, 300, 800},
         false},
        {"height below the bars gives zero", Input(500, 80), {0, 36, 500, 0}, {500, 36, 0, 0}, false},
        {"zero client", Input(0, 0, true), {0, 36, 0, 0}, {-300, 36, 300, 0}, false},
        {"narrower than the panel", Input(200, 300, true), {0, 36, 0, 198}, {-100, 36, 300, 198}, false},
        {"audio item shows the music view", Input(984, 621, false, false, true, false, true), {0, 36, 984, 519},
         {984, 36, 0, 519}, true},
        {"no current item shows the video window", Input(984, 621, false, false, true, false, false),
         {0, 36, 984, 519}, {984, 36, 0, 519}, false},
    };
    // Besides the exact rectangles, every case must give a non-negative picture size and report
    // the panel as shown exactly when it was requested.
    for (const auto& c : cases) {
        const LayoutResult r = ComputeLayout(c.in);
        EXPECT_EQ(r.picture, c.picture) << c.name;
        EXPECT_EQ(r.panel, c.panel) << c.name;
        EXPECT_EQ(r.musicShown, c.musicShown) << c.name;
        EXPECT_EQ(r.panelShown, c.in.playlistVisible) << c.name;
        EXPECT_GE(r.picture.width, 0) << c.name;
        EXPECT_GE(r.picture.height, 0) << c.name;
    }
}

// The strip's top is 621 - 66 = 555.
TEST(Layout, ControlBarStripIsTheBottom66Pixels) {
    EXPECT_EQ(ControlBarStrip(984, 621), (LayoutRect{0, 555, 984, 66}));
}

} // namespace

// Subtitles follow the picture, not the window: about 5 % of its height, inside its sides, above
// its bottom edge; a picture too small for legible text carries none.
TEST(SubtitlePlacementTable, FollowsThePicture) {
    // Font height is about 5 % of the picture height: 554 gives 27 and 1080 gives 54. The area is
    // inset equally on both sides; the 1920-wide picture at x 100 loses 76 on each side. The area
    // ends 5 % above the bottom: 4320 high ends at 4104. A picture 19 high or 0 wide gets no font
    // and an empty area.
    struct Case {
        LayoutRect picture;
        int fontHeight, outline;
        LayoutRect area;
    } cases[] = {
        {{0, 36, 992, 554}, 27, 1, {39, 36, 914, 527}},
        {{100, 0, 1920, 1080}, 54, 3, {176, 0, 1768, 1026}},
        {{0, 0, 3840, 4320}, 160, 11, {153, 0, 3534, 4104}},
        {{0, 0, 160, 120}, 10, 1, {6, 0, 148, 114}},
        {{0, 0, 160, 19}, 0, 0, {}},
        {{0, 0, 0, 500}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const SubtitlePlacement place = PlaceSubtitles(c.picture);
        EXPECT_EQ(place.fontHeight, c.fontHeight) << c.picture.width << "x" << c.picture.height;
        EXPECT_EQ(place.outline, c.outline) << c.picture.width << "x" << c.picture.height;
        EXPECT_EQ(place.area, c.area) << c.picture.width << "x" << c.picture.height;
    }
}

// Direction follows the first letter with a strong direction; digits, dashes and punctuation are
// skipped. So Arabic after "- 123" reads right to left, Latin before Arabic reads left to right,
// and CJK counts as left to right. Text with no strong letter, including empty text, reads left to
// right.
TEST(SubtitlePlacementTable, ReadingDirection) {
    struct Case {
        std::u16string text;
        bool rightToLeft;
    } cases[] = {
        {u"Hello", false},
        {u"\u05E9\u05DC\u05D5\u05DD", true},            // Hebrew
        {u"- 123 \u0645\u0631\u062D\u0628\u0627", true}, // Arabic after digits and a dash
        {u"\u00C9t\u00E9 \u0645", false},               // Latin first
        {u"\u4F60\u597D", false},                         // CJK
        {u"... 42 !", false},                            // nothing strong
        {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadsRightToLeft(c.text), c.rightToLeft);
}

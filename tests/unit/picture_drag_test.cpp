/*
 * Checks the window-drag helpers: whether the cursor has moved far enough to start a drag, the
 * movement between two points, and where a maximised frame is placed on restoring so that the
 * grabbed point stays under the cursor.
 */
#include <gtest/gtest.h>

#include "ui/picture_drag.h"

namespace {

// The cases fit a straight-line distance over 4: (3, 3) is about 4.24 and starts, (2, 3) about
// 3.61 does not.
TEST(PictureDrag, StartsOnlyBeyondFourPixels) {
    struct Case {
        ScreenPoint cursor;
        bool starts;
    } cases[] = {
        {{100, 100}, false}, {{104, 100}, false}, {{100, 96}, false}, {{105, 100}, true},
        {{103, 103}, true},  {{102, 103}, false}, {{97, 97}, true},   {{100, 200}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DragThresholdExceeded({100, 100}, c.cursor), c.starts) << c.cursor.x << "," << c.cursor.y;
}

// These points lie 4e9 apart on each axis, beyond the range of int.
TEST(PictureDrag, FarPointsDoNotOverflow) {
    EXPECT_TRUE(DragThresholdExceeded({-2000000000, -2000000000}, {2000000000, 2000000000}));
}

TEST(PictureDrag, DeltaIsTheCursorMovement) {
    const ScreenPoint d = DragDelta({10, 20}, {7, 31});
    EXPECT_EQ(d.x, -3);
    EXPECT_EQ(d.y, 11);
}

// The cases fit keeping the cursor's share of the width, so 1500 of 2000 over 1000 gives 1500 -
// 750, and its depth up to the last restored row (900 - 599 = 301). A cursor outside the frame
// keeps its own point as the origin.
TEST(PictureDrag, RestoredFrameKeepsTheGrabPoint) {
    const struct {
        const char* name;
        ScreenPoint cursor;
        int maxLeft, maxTop, maxWidth, restoredWidth, restoredHeight;
        FrameOrigin expected;
    } cases[] = {
        {"three quarters across", {1500, 200}, 0, 0, 2000, 1000, 600, {750, 0}},
        {"at the left edge", {0, 10}, 0, 0, 2000, 1000, 600, {0, 0}},
        {"deeper than the restored frame is tall", {400, 900}, 0, 0, 2000, 1000, 600, {200, 301}},
        {"a monitor to the right", {2500, 300}, 2000, 100, 1000, 800, 500, {2100, 100}},
        {"a cursor outside the frame", {-50, -50}, 0, 0, 2000, 1000, 600, {-50, -50}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RestoredFrameUnderCursor(c.cursor, c.maxLeft, c.maxTop, c.maxWidth, c.restoredWidth,
                                           c.restoredHeight),
                  c.expected)
            << c.name;
}

} // namespace

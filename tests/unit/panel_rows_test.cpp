// The playlist panel's rows: group order, numbering, hit testing and the wheel's limits.
#include <gtest/gtest.h>

#include <vector>

#include "playlist/playlist_state.h"
#include "ui/panel_rows.h"

namespace {

// Header rows are marked by these constants inside the same vector that holds playlist indices.
constexpr int V = kVideosHeaderRow;
constexpr int M = kMusicHeaderRow;

// audio flags each playlist item by kind, and current is the index passed to BuildPanelRows.
struct RowsCase {
    const char* name;
    std::vector<bool> audio;
    int current;
    std::vector<int> rows;
};

// The current item's group leads, and videos lead when nothing is current. Items keep list order
// within a group, an empty group gets no header, and an index past the end counts as none.
TEST(PanelRows, GroupOfTheCurrentItemComesFirst) {
    const RowsCase cases[] = {
        {"empty list", {}, -1, {}},
        {"nothing current: videos first", {false, true, false}, -1, {V, 0, 2, M, 1}},
        {"video current", {false, true, false}, 2, {V, 0, 2, M, 1}},
        {"audio current: music first", {false, true, false}, 1, {M, 1, V, 0, 2}},
        {"only audio, nothing current", {true, true}, -1, {M, 0, 1}},
        {"only audio, one current", {true, true}, 0, {M, 0, 1}},
        {"only video, one current", {false, false}, 1, {V, 0, 1}},
        {"current past the end counts as none", {true, false}, 5, {V, 1, M, 0}},
        {"interleaved kinds keep list order", {true, false, true, false, true}, 4, {M, 0, 2, 4, V, 1, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildPanelRows(c.audio, c.current), c.rows) << c.name;
}

// The kind comes from each path's extension in any case, so b.MP3 is audio and the extensionless c
// falls with the videos. The test sets the globals and empties them again at the end.
TEST(PanelRows, LivePlaylistUsesTheItemExtensions) {
    playlist = {u"C:\\a.mp4", u"C:\\b.MP3", u"C:\\c", u"C:\\d.flac"};
    currentIndex = 3;
    EXPECT_EQ(BuildPanelRows(), (std::vector<int>{M, 1, 3, V, 0, 2}));
    currentIndex = 0;
    EXPECT_EQ(BuildPanelRows(), (std::vector<int>{V, 0, 2, M, 1, 3}));
    playlist.clear();
    currentIndex = -1;
    EXPECT_TRUE(BuildPanelRows().empty());
}

// Rows 0 and 4 are headers; numbers count from 1 after each header, and GroupSize counts the items
// up to the next header.
TEST(PanelRows, NumberingRestartsInEachGroup) {
    const std::vector<int> rows{M, 1, 4, 5, V, 0, 2};
    struct Case {
        int row;
        int number;
    };
    const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {5, 1}, {6, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(GroupNumber(rows, c.row), c.number) << "row " << c.row;
    EXPECT_EQ(GroupSize(rows, 0), 3) << "music header";
    EXPECT_EQ(GroupSize(rows, 4), 2) << "videos header";
}

// The cases fit a 34-pixel header above 30-pixel rows, shifted up by scroll rows. For example, y
// 154 at scroll 0 gives row (154 - 34) / 30 = 4, item 1, while header rows and rows past the end
// give -1.
TEST(PanelRows, HitTest) {
    const std::vector<int> rows{V, 0, 2, M, 1};
    struct Case {
        int y;
        int scroll;
        int item;
    };
    const Case cases[] = {
        {0, 0, -1},   {33, 0, -1},  {34, 0, -1},  {63, 0, -1},  {64, 0, 0},   {93, 0, 0},
        {94, 0, 2},   {124, 0, -1}, {154, 0, 1},  {183, 0, 1},  {184, 0, -1}, {500, 0, -1},
        {10, 2, -1},  {34, 1, 0},   {34, 2, 2},   {64, 2, -1},  {94, 2, 1},   {124, 2, -1},
        {34, 4, 1},   {64, 4, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PanelHitTest(rows, c.y, c.scroll), c.item) << "y " << c.y << " scroll " << c.scroll;
    EXPECT_EQ(PanelHitTest({}, 50, 0), -1) << "empty list";
}

// Each call moves one row whatever the delta's size: positive scrolls up, and zero or negative
// scrolls down. The result stays within 0 to rowCount - 1, and 0 when there are no rows, as 9 with
// 3 rows gives 2.
TEST(PanelRows, WheelMovesOneRowAndClamps) {
    struct Case {
        int scroll;
        int delta;
        int rowCount;
        int next;
    };
    const Case cases[] = {
        {0, -120, 5, 1}, {0, 0, 5, 1},     {3, -360, 5, 4}, {4, -120, 5, 4}, {4, 120, 5, 3},
        {0, 120, 5, 0},  {2, 1, 5, 1},     {0, -120, 0, 0}, {0, 120, 0, 0},  {9, -120, 3, 2},
        {9, 120, 3, 2},  {0, -120, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WheelScroll(c.scroll, c.delta, c.rowCount), c.next)
            << "scroll " << c.scroll << " delta " << c.delta << " rows " << c.rowCount;
}

// The cases fit 34 + (row - scroll) * 30: row 3 at scroll 1 starts at 94, and row 0 at scroll 2
// starts at -26, above the panel.
TEST(PanelRows, RowTopFollowsTheScroll) {
    EXPECT_EQ(PanelRowTop(0, 0), 34);
    EXPECT_EQ(PanelRowTop(3, 1), 94);
    EXPECT_EQ(PanelRowTop(0, 2), -26);
    panelScroll = 7;
    ResetPanelScroll();
    EXPECT_EQ(panelScroll, 0);
}

} // namespace

namespace {

// The cases fit clamping the scroll to 0 through rowCount minus the visible rows, with at least
// one row counted as visible. For example, 41 rows with 17 visible allow at most 24, and 10 rows
// with none visible keep 3.
TEST(PanelRows, ScrollAfterTheListChanges) {
    const struct {
        int scroll, rowCount, visibleRows, expected;
    } cases[] = {
        {30, 2, 17, 0},  // a long list replaced by one file
        {30, 41, 17, 24}, // the list shrank: its last rows fill the panel
        {5, 41, 17, 5},   // still within the rows: kept
        {0, 0, 17, 0},    // empty
        {3, 10, 0, 3},    // a panel too small for a row still shows one
        {-2, 10, 5, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScrollAfterListChange(c.scroll, c.rowCount, c.visibleRows), c.expected)
            << c.scroll << " " << c.rowCount << " " << c.visibleRows;
    // Only whole rows below the header count; the 29 spare pixels add none, and 10 pixels give
    // none.
    EXPECT_EQ(PanelVisibleRows(kPanelHeaderHeight + 3 * kPanelRowHeight + 29), 3);
    EXPECT_EQ(PanelVisibleRows(10), 0);
}

} // namespace

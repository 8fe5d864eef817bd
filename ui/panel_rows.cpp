/*
 * Builds the panel's display rows from item kinds, together with the arithmetic on them. Items are
 * split into audio and video groups, each led by a negative header marker, and the current item's
 * group comes first. Hit testing, row tops and visible counts convert between client y and row
 * index through the header band height and the fixed row height, offset by panelScroll.
 * FitPanelScrollToRows keeps the last rows in rowsSeen and clamps panelScroll only when those rows
 * change.
 */
#include "ui/panel_rows.h"

#include <algorithm>

#include "playlist/media_types.h"
#include "playlist/playlist_state.h"

int panelScroll = 0;

namespace {

std::vector<int> rowsSeen;

} // namespace

void ResetPanelScroll() { panelScroll = 0; }

namespace {

void AppendGroup(std::vector<int>& rows, const std::vector<bool>& audioKinds, bool audio) {
    const int count = static_cast<int>(audioKinds.size());
    bool headed = false;
    for (int i = 0; i < count; ++i) {
        if (audioKinds[i] != audio)
            continue;
        // The header is pushed only before a group's first item, so a kind with no items adds
        // nothing; items keep playlist order.
        if (!headed)
            rows.push_back(audio ? kMusicHeaderRow : kVideosHeaderRow);
        headed = true;
        rows.push_back(i);
    }
}

} // namespace

std::vector<int> BuildPanelRows(const std::vector<bool>& audioKinds, int currentIndex) {
    const bool currentValid = currentIndex >= 0 && currentIndex < static_cast<int>(audioKinds.size());
    // Example: kinds {video, audio, video} with current 1 give {-2, 1, -1, 0, 2}, music first.
    const bool firstAudio = currentValid && audioKinds[currentIndex];
    std::vector<int> rows;
    AppendGroup(rows, audioKinds, firstAudio);
    AppendGroup(rows, audioKinds, !firstAudio);
    return rows;
}

std::vector<int> BuildPanelRows() {
    std::vector<bool> kinds;
    kinds.reserve(playlist.size());
    for (const auto& path : playlist)
        kinds.push_back(IsAudioItem(path));
    return BuildPanelRows(kinds, currentIndex);
}

int PanelHitTest(const std::vector<int>& rows, int y, int scroll) {
    if (y < kPanelHeaderHeight)
        return -1;
    // Example: y 100 with scroll 2 gives (100 - 34) / 30 = 2, plus 2, so row 4.
    const int row = (y - kPanelHeaderHeight) / kPanelRowHeight + scroll;
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return -1;
    // Header rows hold negative markers, so a hit on one returns -1.
    return rows[row] >= 0 ? rows[row] : -1;
}

int WheelScroll(int scroll, int wheelDelta, int rowCount) {
    const int next = scroll + (wheelDelta <= 0 ? 1 : -1);
    // The upper bound rowCount - 1 lets the last row be scrolled up to the top; with 10 rows,
    // scroll 9 stays 9 on a further scroll down.
    return std::clamp(next, 0, std::max(rowCount - 1, 0));
}

int ScrollAfterListChange(int scroll, int rowCount, int visibleRows) {
    // Example: 12 rows with 5 visible turn scroll 10 into 7; a visibleRows below 1 counts as 1.
    return std::clamp(scroll, 0, std::max(rowCount - std::max(visibleRows, 1), 0));
}

void FitPanelScrollToRows(const std::vector<int>& rows, int visibleRows) {
    if (rows == rowsSeen)
        return;
    rowsSeen = rows;
    panelScroll = ScrollAfterListChange(panelScroll, static_cast<int>(rows.size()), visibleRows);
}

int PanelVisibleRows(int clientHeight) {
    return std::max(clientHeight - kPanelHeaderHeight, 0) / kPanelRowHeight;
}

int PanelRowTop(int row, int scroll) { return kPanelHeaderHeight + (row - scroll) * kPanelRowHeight; }

int GroupNumber(const std::vector<int>& rows, int row) {
    int number = 0;
    // Counts back from the row to its header. In {-2, 1, -1, 0, 2}, row 4 counts rows 4 and 3,
    // giving 2; row must be an item row.
    for (int r = row; r >= 0 && rows[r] >= 0; --r)
        ++number;
    return number;
}

int GroupSize(const std::vector<int>& rows, int row) {
    int size = 0;
    for (int r = row + 1; r < static_cast<int>(rows.size()) && rows[r] >= 0; ++r)
        ++size;
    return size;
}

/*
 * Pure geometry for dragging the window by its picture, all in screen pixels: whether a move has
 * gone far enough to start, the offset for each move step, and where a maximised frame lands when
 * a drag restores it.
 */
#include "ui/picture_drag.h"

#include <algorithm>

bool DragThresholdExceeded(ScreenPoint start, ScreenPoint cursor) {
    const long long dx = static_cast<long long>(cursor.x) - start.x;
    const long long dy = static_cast<long long>(cursor.y) - start.y;
    if (dx > 4 || dx < -4 || dy > 4 || dy < -4)
        return true; // also keeps the squares below from overflowing
    // Example: dx 3 and dy 3 give 18, which is more than 16, so the drag starts; dx 4 and dy 0
    // give exactly 16, so it does not.
    return dx * dx + dy * dy > kDragStartSquaredDistance;
}

ScreenPoint DragDelta(ScreenPoint last, ScreenPoint cursor) { return {cursor.x - last.x, cursor.y - last.y}; }

FrameOrigin RestoredFrameUnderCursor(ScreenPoint cursor, int maxLeft, int maxTop, int maxWidth, int restoredWidth,
                                     int restoredHeight) {
    const long long grabX = std::clamp<long long>(static_cast<long long>(cursor.x) - maxLeft, 0, std::max(maxWidth, 1));
    // Example: maxLeft 0, maxWidth 1920, cursor.x 960 and restoredWidth 800 give shareX 400, so
    // the frame's left is 560; a width of zero or less puts the cursor at the frame's middle
    // instead.
    const long long shareX = maxWidth > 0 ? grabX * restoredWidth / maxWidth : restoredWidth / 2;
    const long long grabY =
        std::clamp<long long>(static_cast<long long>(cursor.y) - maxTop, 0, std::max(restoredHeight - 1, 0));
    return {static_cast<int>(cursor.x - shareX), static_cast<int>(cursor.y - grabY)};
}

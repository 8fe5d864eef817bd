#pragma once
// Moving the window by dragging the picture: a press arms the drag, and only a move of more than
// 4 pixels from the press point starts it, so a click or double-click never nudges the window.
#include "ui/shell_state.h"

inline constexpr int kDragStartSquaredDistance = 16;

bool DragThresholdExceeded(ScreenPoint start, ScreenPoint cursor);

// The window offset for one move step while dragging.
ScreenPoint DragDelta(ScreenPoint last, ScreenPoint cursor);

// Where a maximised window goes when a drag of its picture restores it, as the system caption
// does: the restored frame (restoredWidth x restoredHeight) keeps the grab point at the same share
// of its width as in the maximised frame, and at the same distance from its top (at most its
// height less one), so the cursor stays on the picture it grabbed.
struct FrameOrigin {
    int left = 0;
    int top = 0;
    bool operator==(const FrameOrigin&) const = default;
};
FrameOrigin RestoredFrameUnderCursor(ScreenPoint cursor, int maxLeft, int maxTop, int maxWidth, int restoredWidth,
                                     int restoredHeight);

/*
 * Handles the picture windows' messages, which means painting and turning mouse input into
 * commands and window drags. Painting draws the music view, the engine's video, or a black fill
 * with centred status text. A left press arms a drag in shell.videoDragState. A move past the
 * threshold then captures the mouse and moves the main window by screen-space deltas. A release, a
 * lost capture or a double-click returns the state to idle. Every message goes through
 * PictureWindowProc, which runs the dispatch inside CallNoThrow with 0 as its fallback result.
 */
#include "ui/main_window_win.h"
#include "ui/palette_win.h"

#include <shellapi.h>

#include "base/no_throw.h"
#include "base/wide_win.h"
#include "engine/engine_state.h"
#include "engine/engine_win.h"
#include "playlist/playlist_win.h"
#include "ui/accessible/accessible_win.h"
#include "ui/commands_win.h"
#include "ui/frame_win.h"
#include "ui/picture_drag.h"
#include "ui/transport_win.h"
#include "ui/shell_state.h"
#include "ui/subtitles_win.h"
#include "diag/ui_text_win.h"

namespace {

// Pixels kept clear on the left and right of the status text, so wrapped lines never reach the
// window's sides.
constexpr int kStatusTextMargin = 30;

// The drag uses screen coordinates because the window moves under the cursor, so client
// coordinates from the message would shift with every step.
ScreenPoint CursorNow() {
    POINT p{};
    GetCursorPos(&p);
    return {p.x, p.y};
}

} // namespace

void PaintStatusText(HDC dc, const RECT& client, std::u16string_view windowClass) {
    if (engine.statusText.empty())
        return;
    constexpr UINT kFlags = DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX;
    RECT area{client.left + kStatusTextMargin, client.top, client.right - kStatusTextMargin, client.bottom};
    // DT_VCENTER alone does not centre wrapped text, so measure the lines and centre them.
    RECT measured = area;
    // The DT_CALCRECT pass draws nothing; it only sets measured's height for the text wrapped at
    // this width.
    DrawTextW(dc, Wide(engine.statusText), static_cast<int>(engine.statusText.size()), &measured,
              kFlags | DT_CALCRECT);
    const int textHeight = measured.bottom - measured.top;
    // Example: a client 400 pixels high with 40 pixels of text puts the box at 180 to 220.
    area.top = client.top + (client.bottom - client.top - textHeight) / 2;
    area.bottom = area.top + textHeight;
    SetTextColor(dc, UiColour(PaletteRole::StatusText));
    SetBkMode(dc, TRANSPARENT);
    DrawUiText(dc, windowClass, engine.statusText, &area, kFlags);
}

namespace {

void PaintPicture(HWND window) {
    PAINTSTRUCT ps;
    // EndPaint runs even when BeginPaint gives no DC, so the two calls stay paired.
    HDC dc = BeginPaint(window, &ps);
    if (dc && window == ui.music) {
        PaintMusicView(window, dc);
    } else if (dc) {
        // The engine's picture is tried only on the video window. When the engine paints nothing,
        // the whole client is filled black, and on the video window the status text goes on top.
        const bool pictureShown = window == ui.video && PaintEnginePicture(dc, window);
        if (!pictureShown) {
            RECT client;
            GetClientRect(window, &client);
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            if (window == ui.video)
                PaintStatusText(dc, client, u"JaskelMFVideo");
        }
    }
    EndPaint(window, &ps);
}

void ArmDrag() {
    // No drag is armed in fullscreen, so the picture there never moves the window.
    if (shell.isFullscreen)
        return;
    shell.videoDragState = 1;
    shell.videoDragStart = CursorNow();
}

// A maximised window is restored before it moves, as dragging its caption would do; the restored
// frame is put under the cursor, which keeps its place on the picture.
void RestoreForDrag(ScreenPoint cursor) {
    if (!ui.main || !IsZoomed(ui.main))
        return;
    RECT maximised{};
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowRect(ui.main, &maximised) || !GetWindowPlacement(ui.main, &placement))
        return;
    const RECT& normal = placement.rcNormalPosition;
    const int width = normal.right - normal.left, height = normal.bottom - normal.top;
    // The maximised rectangle and the normal size are read before restoring, because afterwards
    // the window rectangle is the restored one.
    ShowWindow(ui.main, SW_RESTORE);
    const FrameOrigin origin = RestoredFrameUnderCursor(cursor, maximised.left, maximised.top,
                                                        maximised.right - maximised.left, width, height);
    // Only the position changes; SWP_NOSIZE keeps the restored size, and the window is neither
    // activated nor reordered.
    SetWindowPos(ui.main, nullptr, origin.left, origin.top, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
}

void ContinueDrag(HWND window, WPARAM keys) {
    if (!(keys & MK_LBUTTON) || shell.videoDragState == 0)
        return;
    const ScreenPoint cursor = CursorNow();
    if (shell.videoDragState == 1) {
        // Below the threshold the state stays 1, so a later move from the same press can still
        // start the drag.
        if (!DragThresholdExceeded(shell.videoDragStart, cursor))
            return;
        shell.videoDragState = 2;
        // Capture keeps moves arriving after the cursor leaves the picture, which happens during a
        // fast drag.
        SetCapture(window);
        if (ui.osd)
            ShowWindow(ui.osd, SW_HIDE);
        // The step that starts the drag does not move the window; videoDragLast is set here so the
        // next move's delta counts from this point.
        RestoreForDrag(cursor);
        shell.videoDragLast = cursor;
        return;
    }
    const ScreenPoint delta = DragDelta(shell.videoDragLast, cursor);
    RECT frame;
    if (ui.main && GetWindowRect(ui.main, &frame)) {
        SetWindowPos(ui.main, nullptr, frame.left + delta.x, frame.top + delta.y, 0, 0,
                     SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
    }
    shell.videoDragLast = cursor;
}

void EndDrag() {
    const bool moving = shell.videoDragState == 2;
    shell.videoDragState = 0;
    // Capture is only taken in state 2, so a press that never passed the threshold has no capture
    // to release.
    if (moving)
        ReleaseCapture();
}

void OpenContextMenuAt(HWND window, LPARAM lParam) {
    // The coordinates are cast through short so that negative client positions stay negative
    // before the conversion to screen coordinates.
    POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ClientToScreen(window, &point);
    ShowContextMenu(point.x, point.y);
}

LRESULT DispatchPictureMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        PaintPicture(window);
        return 0;
    case WM_ERASEBKGND:
        // Returning 1 skips the default erase, since the paint fills the whole client itself.
        return 1;
    case WM_MOUSEMOVE:
        NoteMouseActivity();
        ContinueDrag(window, wParam);
        return 0;
    case WM_RBUTTONUP: OpenContextMenuAt(window, lParam); return 0;
    case WM_MBUTTONDOWN: ToggleFullscreen(); return 0;
    case WM_MOUSEWHEEL:
        // Only the wheel's sign counts: each message steps the volume by 0.03, up for a positive
        // delta and down otherwise.
        StepVolume(GET_WHEEL_DELTA_WPARAM(wParam) <= 0 ? -0.03f : +0.03f);
        RepaintAll();
        return 0;
    case WM_LBUTTONDOWN:
        ArmDrag();
        return 0;
    case WM_LBUTTONUP:
        EndDrag();
        return 0;
    case WM_CAPTURECHANGED:
        // Any loss of capture leaves the drag idle, including the loss that ReleaseCapture causes
        // in EndDrag.
        shell.videoDragState = 0;
        return 0;
    case WM_LBUTTONDBLCLK:
        // The double-click toggles play and pause and clears any armed drag.
        shell.videoDragState = 0;
        PlayPause();
        return 0;
    case WM_DROPFILES:
        // A single subtitle file dropped while a video plays is used for that video; anything else
        // goes to the playlist with the same drop handle.
        if (!TakeDroppedSubtitleFile(reinterpret_cast<HDROP>(wParam)))
            DropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_GETOBJECT:
        return AnswerGetObject(window, wParam, lParam);
    case WM_APP_VIDEO_FRAME:
        // A new video frame invalidates the window without erasing it, and the repaint then draws
        // the frame.
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK PictureWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallNoThrow<LRESULT>(0, [&] { return DispatchPictureMessage(window, message, wParam, lParam); });
}

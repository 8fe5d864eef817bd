/*
 * The main window's procedure and the code that lays out and repaints its children. Each message
 * goes first to the frame handler, and only the messages it leaves reach the switch. The switch
 * sends them to the small handlers here or on to the control bar, OSD, subtitle, open-result and
 * accessibility code. Creation stores the handle in ui.main, builds the children, registers drops
 * and starts the tick timer; each tick then polls the engine, queues bar repaints, hides the
 * controls, OSD and tooltip when due, and sends state notices. LayoutChildren places the picture,
 * music and panel children from ComputeLayout over the shared shell and engine state, and the
 * procedure runs the dispatch inside CallNoThrow with 0 as the fallback result.
 */
#include "ui/main_window_win.h"

#include <shellapi.h>

#include "base/no_throw.h"
#include "diag/state_notice.h"
#include "engine/engine_state.h"
#include "engine/engine_win.h"
#include "engine/mfplay_win.h"
#include "engine/open/open_worker_win.h"
#include "engine/session/session_engine_win.h"
#include "playlist/playlist_win.h"
#include "playlist/playlist_state.h"
#include "ui/accessible/accessible_win.h"
#include "ui/commands_win.h"
#include "ui/control_bar_win.h"
#include "ui/palette_win.h"
#include "ui/frame_win.h"
#include "ui/title_bar_win.h"
#include "ui/layout.h"
#include "ui/osd_win.h"
#include "ui/tooltip_win.h"
#include "ui/shell_state.h"
#include "ui/subtitles_win.h"
#include "subtitles/subtitle_reader_win.h"
#include "ui/transport_win.h"

// Optional callbacks; copyData is called for WM_COPYDATA only when it has been set.
WindowHooks windowHooks;

namespace {

// Turns origin-and-size into the edge form RECT uses: x 10 with width 100 gives left 10 and right
// 110.
RECT ToRect(const LayoutRect& r) {
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

// A null child is skipped, so layout works with whichever children exist; TRUE asks the moved
// child to repaint.
void MoveChild(HWND child, const LayoutRect& r) {
    if (child)
        MoveWindow(child, r.x, r.y, r.width, r.height, TRUE);
}

void ShowChild(HWND child, bool shown) {
    if (child)
        ShowWindow(child, shown ? SW_SHOW : SW_HIDE);
}

void OnCreate(HWND window) {
    ui.main = window;
    CreateChildWindows(window);
    // The music view takes no drops: audio files arrive through the picture or the panel.
    DragAcceptFiles(window, TRUE);
    if (ui.video)
        DragAcceptFiles(ui.video, TRUE);
    if (ui.panel)
        DragAcceptFiles(ui.panel, TRUE);
    // Starts the periodic tick handled in OnTick; OnDestroy kills it before shutting the engine
    // down.
    SetTimer(window, kTickTimerId, kTickMilliseconds, nullptr);
}

void OnDestroy(HWND window) {
    // The flag is set before the timer, hook and engine are torn down, so it already reads true
    // during shutdown and in the state notice sent below.
    shell.windowClosing.exchange(true);
    KillTimer(window, kTickTimerId);
    RemoveKeyboardHook();
    ShutDownEngine();
    NotifyStateChanged();
    // Ends the message loop only after the state notice has gone out.
    PostQuitMessage(0);
}

void OnSize(HWND window, WPARAM kind) {
    // Only a restore to normal size records the compact size; maximising and minimising leave it
    // as it was.
    if (kind == SIZE_RESTORED)
        UpdateCompactSize();
    HideTooltip();
    // Hover is cleared so that no control stays marked as hovered from the old layout.
    shell.hoverControl = -1;
    LayoutChildren(window);
    InvalidateRect(window, nullptr, FALSE);
}

void OnPaint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (dc) {
        // Only the title bar and control bar are painted here; the picture, music and panel
        // children handle their own paints.
        PaintTitleBar(window, dc);
        PaintControlBar(window, dc);
        ++shell.paintCount;
    }
    EndPaint(window, &ps);
}

void OnTick(HWND window) {
    // When EngineTick reports the end of the list, no repaint is queued on this tick.
    const bool endOfList = EngineTick();
    if (!endOfList && engine.paused)
        RepaintBarsIfChanged(window); // a seek that lands later, a loop point: paused, nothing moves else
    // While playing, only the control-bar strip is invalidated (plus the music view if it is
    // showing), so the time display moves without a full-window repaint.
    if (!endOfList && !engine.paused) {
        RECT client;
        GetClientRect(window, &client);
        const RECT strip = ToRect(ControlBarStrip(client.right, client.bottom));
        InvalidateRect(window, &strip, FALSE);
        if (ui.music && IsWindowVisible(ui.music))
            InvalidateRect(ui.music, nullptr, FALSE);
    }
    AutoHideControls();
    HideOsdWhenDue();
    NoteAccessibleChanges();
    ShowTooltipWhenDue();
    if (shell.mouseMode != 1)
        CheckLoop();
    NotifyStateChanged();
}

// Casting through short keeps the sign, so a point left of or above the client area, as under
// capture, reads as -1 rather than 65535 for a word of 0xFFFF.
POINT PointOf(LPARAM lParam) { return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

void OnLeftButtonDown(HWND window, LPARAM lParam) {
    HideTooltip();
    // Restarts the hover timing, so a tooltip needs a fresh hover after any press.
    shell.hoverStartTick = GetTickCount64();
    const POINT point = PointOf(lParam);
    // In fullscreen there is no title band, so every press goes to the control bar whatever its y.
    if (!shell.isFullscreen && point.y < kTitleBarHeight) {
        PressCaptionButton(window, point); // the rest of the band is the system's caption
        return;
    }
    OnControlBarButtonDown(window, point);
}

void OnRightButtonUp(HWND window, LPARAM lParam) {
    POINT point = PointOf(lParam);
    // ShowContextMenu takes screen coordinates, so the client point is converted first.
    ClientToScreen(window, &point);
    ShowContextMenu(point.x, point.y);
}

void OnWheel(WPARAM wParam) {
    // Only the sign of the delta counts: 120 and 240 each give +0.03, and zero or any negative
    // delta gives -0.03, one step per message.
    StepVolume(GET_WHEEL_DELTA_WPARAM(wParam) >= 1 ? +0.03f : -0.03f);
    RepaintAll();
}

void OnCopyData(HWND window, LPARAM lParam) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data != nullptr && windowHooks.copyData)
        windowHooks.copyData(window, *data);
}

void OnDpiChanged(HWND window, LPARAM lParam) {
    // lParam holds the system's suggested rectangle for the new DPI; the window is moved and sized
    // to it before the children are laid out again.
    const auto* suggested = reinterpret_cast<const RECT*>(lParam);
    if (suggested) {
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOACTIVATE | SWP_NOZORDER);
    }
    LayoutChildren(window);
    InvalidateRect(window, nullptr, TRUE);
}

// Shared by WM_MOUSELEAVE and by deactivation, so a hover ends either way.
void NoteMouseLeft() {
    shell.hoverControl = -1;
    HideTooltip();
}

} // namespace

namespace {

LRESULT DispatchMainMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT frameResult = 0;
    // When the frame handler claims a message, its result is returned and the switch never sees
    // it.
    if (HandleFrameMessage(window, message, wParam, lParam, frameResult))
        return frameResult;
    switch (message) {
    case WM_CREATE:
        OnCreate(window);
        return 0;
    case WM_DESTROY:
        OnDestroy(window);
        return 0;
    case WM_SIZE:
        OnSize(window, wParam);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            NoteMouseLeft();
        return DefWindowProcW(window, message, wParam, lParam); // keeps the system's focus handling
    case WM_PAINT:
        OnPaint(window);
        return 0;
    case WM_CLOSE:
        // Destroying directly runs OnDestroy, which posts the quit message.
        DestroyWindow(window);
        return 0;
    case WM_ERASEBKGND:
        // Reporting the background as erased leaves every pixel to the paint handlers, which
        // avoids a flash of background before each paint.
        return 1;
    case WM_COPYDATA:
        OnCopyData(window, lParam);
        return TRUE;
    case WM_TIMER:
        // Timers with any other id are ignored.
        if (wParam == kTickTimerId)
            OnTick(window);
        return 0;
    case WM_LBUTTONDOWN: OnLeftButtonDown(window, lParam); return 0;
    case WM_LBUTTONUP:
        // Button-up reaches the control bar only while a mouse mode is active, that is, non-zero.
        if (shell.mouseMode != 0)
            OnControlBarButtonUp(window);
        return 0;
    case WM_MOUSEMOVE:
        NoteMouseActivity();
        OnControlBarMouseMove(window, PointOf(lParam));
        return 0;
    case WM_CAPTURECHANGED: LoseMouseCapture(); return 0;
    case WM_MBUTTONDOWN: ToggleFullscreen(); return 0;
    case WM_RBUTTONUP: OnRightButtonUp(window, lParam); return 0;
    case WM_MOUSEWHEEL: OnWheel(wParam); return 0;
    case WM_COMMAND: DispatchCommand(LOWORD(wParam)); return 0;
    case WM_APP_SHOW_OSD: PlaceOsd(); return 0;
    case WM_APP_SUBTITLES: TakeSubtitleNewsMessage(lParam); return 0;
    case WM_DROPFILES:
        // A drop is offered as a subtitle first; only when that declines it is the drop handed to
        // DropFiles.
        if (!TakeDroppedSubtitleFile(reinterpret_cast<HDROP>(wParam)))
            DropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_MOUSELEAVE:
        NoteMouseLeft();
        return 0;
    case WM_GETOBJECT:
        return AnswerGetObject(window, wParam, lParam);
    case WM_DPICHANGED:
        OnDpiChanged(window, lParam);
        return 0;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
        if (RefreshUiPalette()) // a high-contrast theme switched on or off, or its colours changed
            RepaintAll();
        // break rather than return, so these messages still reach DefWindowProcW after the palette
        // check.
        break;
    case WM_APP_OPEN_RESULT:
        HandleOpenResult(wParam, lParam, CurrentIndexValid());
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallNoThrow<LRESULT>(0, [&] { return DispatchMainMessage(window, message, wParam, lParam); });
}

// Reads the client size and the shared shell and engine flags into a LayoutInput; ComputeLayout
// decides every rectangle.
void LayoutChildren(HWND main) {
    RECT client{};
    GetClientRect(main, &client);
    LayoutInput in;
    in.clientWidth = client.right;
    in.clientHeight = client.bottom;
    in.playlistVisible = shell.playlistVisible;
    in.isFullscreen = shell.isFullscreen;
    in.controlsShown = shell.controlsShown;
    in.hasVideo = engine.hasVideo;
    in.currentIndexValid = CurrentIndexValid();
    const LayoutResult layout = ComputeLayout(in);

    // The picture and the music view share one rectangle, and only one of them is shown.
    MoveChild(ui.video, layout.picture);
    MoveChild(ui.music, layout.picture);
    if (layout.musicShown && ui.music) {
        ShowChild(ui.video, false);
        ShowWindow(ui.music, SW_SHOW);
        // Raising the music view to the top of the z-order keeps it over the picture area.
        SetWindowPos(ui.music, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
        ShowChild(ui.music, false);
        ShowChild(ui.video, true);
    }
    MoveChild(ui.panel, layout.panel);
    ShowChild(ui.panel, layout.panelShown);
    // The MFPlay player is told to update its video for the new size; any other engine only gets
    // the video child invalidated.
    if (engine.engineKind == EngineKind::MFPlay) {
        if (mfplayPlayer)
            mfplayPlayer->UpdateVideo();
    } else if (ui.video) {
        InvalidateRect(ui.video, nullptr, FALSE);
    }
}

// Nothing is erased, and a hidden music view or a panel whose playlist is hidden is not
// invalidated.
void RepaintAll() {
    if (ui.main)
        InvalidateRect(ui.main, nullptr, FALSE);
    if (ui.video)
        InvalidateRect(ui.video, nullptr, FALSE);
    if (ui.music && IsWindowVisible(ui.music))
        InvalidateRect(ui.music, nullptr, FALSE);
    if (ui.panel && shell.playlistVisible)
        InvalidateRect(ui.panel, nullptr, FALSE);
}

void HideTooltip() {
    if (ui.tip && IsWindowVisible(ui.tip))
        ShowWindow(ui.tip, SW_HIDE);
    // -1 means that no control owns a tooltip.
    shell.tooltipControl = -1;
}

/*
 * Shows short on-screen messages over the picture. ShowOsd stores the text and hide time in the
 * shared osd state and posts WM_APP_SHOW_OSD to the main window. That handler calls PlaceOsd,
 * which sizes the window to the measured text, places it topmost at a fixed offset from the
 * picture's corner and announces the text for accessibility. The main window's tick calls
 * HideOsdWhenDue, and OsdWindowProc paints the background and one line of text.
 */
#include "ui/osd_win.h"
#include "ui/palette_win.h"

#include <windows.h>

#include "base/wide_win.h"
#include "diag/ui_text_win.h"
#include "ui/accessible/accessible_win.h"
#include "ui/gdi_win.h"
#include "ui/main_window_win.h"

OsdState osd;

namespace {

constexpr POINT kOsdOffset{16, 14}; // from the picture's top-left corner
// The window is the measured text plus 30 across and 16 down; the text starts 14 in from the left
// edge.
constexpr int kOsdPadX = 30;
constexpr int kOsdPadY = 16;
constexpr int kOsdTextInset = 14;

HFONT CreateOsdFont() { return CreateUiFont(24, 600); }

void PaintOsd(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (dc) {
        RECT client{};
        GetClientRect(window, &client);
        FillSolid(dc, client, UiColour(PaletteRole::OsdBackground));
        GdiObject<HFONT> font(CreateOsdFont());
        Selection selected(dc, font.Get());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, UiColour(PaletteRole::OsdText));
        RECT text = client;
        text.left += kOsdTextInset;
        DrawUiText(dc, u"JaskelMFOsd", osd.text, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
    EndPaint(window, &ps);
}

} // namespace

void ShowOsd(const std::u16string& text) {
    osd.text = text;
    // Each new message moves the hide time forward from now, so a burst of messages keeps the OSD
    // up.
    osd.hideTick = OsdHideTickFor(GetTickCount64());
    ++osd.count;
    // Posting rather than placing here leaves the window work to the main window's message
    // handler.
    if (ui.main)
        PostMessageW(ui.main, WM_APP_SHOW_OSD, 0, 0);
}

void PlaceOsd() {
    // Nothing is placed without both windows or with empty text.
    if (!ui.osd || !ui.video || osd.text.empty())
        return;
    GdiObject<HFONT> font(CreateOsdFont());
    const SIZE size = MeasureUiText(ui.osd, font.Get(), osd.text);
    POINT corner = kOsdOffset;
    ClientToScreen(ui.video, &corner);
    SetWindowPos(ui.osd, HWND_TOPMOST, corner.x, corner.y, size.cx + kOsdPadX, size.cy + kOsdPadY,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    InvalidateRect(ui.osd, nullptr, TRUE);
    AnnounceOsdText(ui.osd, osd.text);
}

void HideOsdWhenDue() {
    if (ui.osd && IsWindowVisible(ui.osd) && OsdDue(GetTickCount64(), osd.hideTick))
        ShowWindow(ui.osd, SW_HIDE);
}

LRESULT CALLBACK OsdWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PaintOsd(window);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

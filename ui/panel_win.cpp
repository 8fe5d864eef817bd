/*
 * The playlist panel window: painting, clicks, the context menu, the wheel and file drops. The
 * paint, click, menu and wheel handlers rebuild the display rows from the live playlist and fit
 * panelScroll to them before using them. Painting goes through a back buffer: a header band with
 * the item count, then each row below the band, drawn either as a group header with its size or as
 * a numbered item with the current one highlighted. Clicks and menu choices turn client y into an
 * item index through PanelHitTest.
 */
#include "ui/panel_win.h"
#include "ui/palette_win.h"

#include <windowsx.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/wide_win.h"
#include "diag/ui_text_win.h"
#include "i18n/i18n_win.h"
#include "playlist/playlist_model.h"
#include "playlist/playlist_state.h"
#include "playlist/playlist_win.h"
#include "ui/accessible/accessible_win.h"
#include "ui/gdi_win.h"
#include "ui/main_window_win.h"
#include "ui/panel_rows.h"
#include "ui/playback_info_win.h"

namespace {

constexpr std::u16string_view kPanelTextClass = u"JaskelMFPanel";
constexpr int kTitleInset = 12;
constexpr int kGroupInsetLeft = 12;
constexpr int kItemInsetLeft = 24;
constexpr int kRowInsetRight = 8;
constexpr UINT kLineFormat = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX;

void DrawLine(HDC dc, const std::wstring& text, RECT rect, COLORREF colour, UINT extra = 0) {
    SetTextColor(dc, colour);
    // The wide text is converted to UTF-16 for DrawUiText.
    DrawUiText(dc, kPanelTextClass, U16(text.c_str(), text.size()), &rect, kLineFormat | extra);
}

// Korean keeps the device context's default font; every other language gets the catalog's face.
HFONT CreatePanelFont() {
    if (std::strcmp(I18nLangCode(), "ko") == 0)
        return nullptr;
    return CreateUiFont(16, 600);
}

void DrawTitle(HDC dc, int width) {
    const RECT band{0, 0, width, kPanelHeaderHeight};
    FillSolid(dc, band, UiColour(PaletteRole::PanelHeader));
    RECT text = band;
    text.left += kTitleInset;
    // The title shows the item count in parentheses through the format string.
    DrawLine(dc, I18nFormat(L"재생 목록 (%d)", static_cast<int>(playlist.size())), text, UiColour(PaletteRole::Glyph));
}

void DrawGroupHeader(HDC dc, const std::vector<int>& rows, int row, RECT rect) {
    const wchar_t* word = I18nText(rows[row] == kVideosHeaderRow ? L"동영상" : L"음악");
    rect.left += kGroupInsetLeft;
    rect.right -= kRowInsetRight;
    // The group's label, followed by the number of items under it in parentheses, from GroupSize.
    DrawLine(dc, std::wstring(word) + L" (" + std::to_wstring(GroupSize(rows, row)) + L")", rect, UiColour(PaletteRole::Idle));
}

void DrawItemRow(HDC dc, const std::vector<int>& rows, int row, RECT rect) {
    const int item = rows[row];
    const bool current = item == currentIndex;
    if (current)
        FillSolid(dc, rect, UiColour(PaletteRole::CurrentBackground));
    const std::u16string name = DisplayName(playlist[item]);
    // The number is the 1-based position within the group, not the playlist index.
    const std::wstring text = std::to_wstring(GroupNumber(rows, row)) + L". " + Wide(name);
    rect.left += kItemInsetLeft;
    rect.right -= kRowInsetRight;
    DrawLine(dc, text, rect, current ? UiColour(PaletteRole::CurrentText) : UiColour(PaletteRole::ItemText), DT_END_ELLIPSIS);
}

// The rows as they stand now, with the scroll fitted to them if the list changed since last seen.
std::vector<int> CurrentRows(HWND window) {
    std::vector<int> rows = BuildPanelRows();
    RECT client{};
    GetClientRect(window, &client);
    FitPanelScrollToRows(rows, PanelVisibleRows(client.bottom));
    return rows;
}

void DrawRows(HDC dc, const RECT& client) {
    std::vector<int> rows = BuildPanelRows();
    FitPanelScrollToRows(rows, PanelVisibleRows(client.bottom));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const int top = PanelRowTop(r, panelScroll);
        // Rows scrolled above the band, or whose top lies past the bottom, are skipped; a row cut
        // off by the bottom edge is still drawn.
        if (top < kPanelHeaderHeight || top >= client.bottom)
            continue;
        const RECT rect{0, top, client.right, top + kPanelRowHeight};
        if (rows[r] < 0)
            DrawGroupHeader(dc, rows, r, rect);
        else
            DrawItemRow(dc, rows, r, rect);
    }
}

void PaintContent(HDC dc, const RECT& client) {
    HFONT font = CreatePanelFont();
    // The font is selected only when one was created, and the old font goes back before deletion,
    // since GDI must not delete a font still selected into a DC.
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    FillSolid(dc, client, UiColour(PaletteRole::PanelBackground));
    SetBkMode(dc, TRANSPARENT);
    DrawTitle(dc, client.right);
    DrawRows(dc, client);
    if (font) {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
}

// Painted off screen and copied in one go, so a repaint never flickers.
void PaintPanel(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client{};
    GetClientRect(window, &client);
    // A zero-size client area skips the buffer altogether.
    if (dc && client.right > 0 && client.bottom > 0) {
        BackBuffer buffer(dc, client);
        if (buffer.Ready()) {
            PaintContent(buffer.Dc(), client);
            buffer.CopyToTarget();
        }
    }
    EndPaint(window, &ps);
}

void ClickPanel(HWND window, LPARAM lParam) {
    const int item = PanelHitTest(CurrentRows(window), GET_Y_LPARAM(lParam), panelScroll);
    if (item >= 0)
        OpenItem(item); // also the current item: it restarts
}

UINT TrackPanelMenu(HWND window, LPARAM lParam, bool onItem) {
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return 0;
    // Play and Remove are greyed off an item; Clear is always offered.
    const UINT itemState = onItem ? MF_ENABLED : MF_GRAYED;
    AppendMenuW(menu, MF_STRING | itemState, kPanelMenuPlay, I18nText(L"재생"));
    AppendMenuW(menu, MF_STRING | itemState, kPanelMenuRemove, I18nText(L"목록에서 제거"));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kPanelMenuClear, I18nText(L"목록 지우기"));
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(window, &at);
    // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND, and 0 when
    // the menu is dismissed.
    const UINT command = static_cast<UINT>(
        TrackPopupMenu(menu, UiMenuTrackFlags(TPM_RETURNCMD | TPM_RIGHTBUTTON), at.x, at.y, 0, window, nullptr));
    DestroyMenu(menu);
    return command;
}

void RunPanelCommand(UINT command, int item) {
    if (command == kPanelMenuPlay && item >= 0) {
        OpenItem(item);
    } else if (command == kPanelMenuRemove && item >= 0) {
        RemoveItem(item);
        RepaintAll();
    } else if (command == kPanelMenuClear) {
        ClearPlaylist();
        // After a clear, the scroll returns to the top.
        ResetPanelScroll();
        RepaintAll();
    }
}

void ShowPanelMenu(HWND window, LPARAM lParam) {
    const int item = PanelHitTest(CurrentRows(window), GET_Y_LPARAM(lParam), panelScroll);
    RunPanelCommand(TrackPanelMenu(window, lParam, item >= 0), item);
}

void WheelPanel(HWND window, WPARAM wParam) {
    const int rowCount = static_cast<int>(CurrentRows(window).size());
    // Counted after fitting, so the wheel clamps against the current rows.
    panelScroll = WheelScroll(panelScroll, GET_WHEEL_DELTA_WPARAM(wParam), rowCount);
    InvalidateRect(window, nullptr, FALSE);
}

} // namespace

LRESULT CALLBACK PanelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        PaintPanel(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        ClickPanel(window, lParam);
        return 0;
    case WM_RBUTTONUP:
        ShowPanelMenu(window, lParam);
        return 0;
    case WM_MOUSEWHEEL:
        WheelPanel(window, wParam);
        return 0;
    case WM_GETOBJECT:
        return AnswerGetObject(window, wParam, lParam);
    case WM_DROPFILES:
        // Panel drops go straight to DropFiles, without the subtitle check the main window makes
        // first.
        DropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

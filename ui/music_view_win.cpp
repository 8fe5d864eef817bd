// The music view: what shows in place of the picture while an audio item plays.
#include <cstring>

#include "base/wide_win.h"
#include "diag/ui_text_win.h"
#include "engine/engine_state.h"
#include "engine/playback_controls_win.h"
#include "i18n/i18n_win.h"
#include "playlist/playlist_state.h"
#include "ui/control_bar_win.h"
#include "ui/palette_win.h"
#include "ui/gdi_win.h"
#include "ui/item_text.h"
#include "ui/main_window_win.h"
#include "ui/music_view.h"
#include "ui/shell_state.h"

namespace {

void PaintBackground(HDC dc, int width, int height) {
    // A high-contrast theme gets one flat fill in its colour; otherwise the gradient is drawn one
    // pixel row at a time, with MusicBackgroundRow giving each row's colour from y and the height.
    if (UiHighContrast()) {
        FillSolid(dc, RECT{0, 0, width, height}, UiColour(PaletteRole::MusicBackground));
        return;
    }
    for (int y = 0; y < height; ++y)
        FillSolid(dc, RECT{0, y, width, y + 1}, MusicBackgroundRow(y, height));
}

// The layout names the product's colours; a high-contrast theme puts the system's in their place.
unsigned ThemedColour(unsigned colour) {
    if (!UiHighContrast())
        return colour;
    // Outside high contrast, colours pass through unchanged. Inside it, a colour equal to the
    // product colour of Idle, BadgeFill or BadgeText takes that role's theme colour, and any other
    // colour falls back to Glyph.
    for (const PaletteRole role : {PaletteRole::Idle, PaletteRole::BadgeFill, PaletteRole::BadgeText}) {
        if (colour == ProductColour(role))
            return UiColour(role);
    }
    return UiColour(PaletteRole::Glyph);
}

void PaintNoteIcon(HDC dc, const EdgeRect& artwork, int size) {
    // The note's geometry is centred on the artwork's midpoint. Brush and pen share the ThumbFill
    // colour, so the shapes have no separate outline.
    const NoteIcon n = ComputeNoteIcon(size, (artwork.left + artwork.right) / 2, (artwork.top + artwork.bottom) / 2);
    GdiObject<HBRUSH> brush(CreateSolidBrush(UiColour(PaletteRole::ThumbFill)));
    GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, UiColour(PaletteRole::ThumbFill)));
    Selection selectedBrush(dc, brush.Get());
    Selection selectedPen(dc, pen.Get());
    Ellipse(dc, n.headLeft.left, n.headLeft.top, n.headLeft.right, n.headLeft.bottom);
    Ellipse(dc, n.headRight.left, n.headRight.top, n.headRight.right, n.headRight.bottom);
    Rectangle(dc, n.stemLeft.left, n.stemLeft.top, n.stemLeft.right, n.stemLeft.bottom);
    Rectangle(dc, n.stemRight.left, n.stemRight.top, n.stemRight.right, n.stemRight.bottom);
    // The layout gives the beam as eight flat numbers, read here as four x,y corners of one
    // polygon.
    const POINT beam[4] = {{n.beam[0], n.beam[1]}, {n.beam[2], n.beam[3]}, {n.beam[4], n.beam[5]},
                           {n.beam[6], n.beam[7]}};
    Polygon(dc, beam, 4);
}

void DrawMusicText(HDC dc, const std::u16string& text, const EdgeRect& box, int height, int weight,
                   unsigned colour, UINT format) {
    DrawFontLine(dc, u"JaskelMFMusic", text, box, height, weight, ThemedColour(colour), format);
}

int BadgeLabelWidth(HDC dc, const std::u16string& label) {
    // An empty label measures 0 without creating a font; any other label is measured in pixels
    // with the 16-pixel, weight-400 UI font.
    if (label.empty())
        return 0;
    GdiObject<HFONT> font(CreateUiFont(16, 400));
    Selection selected(dc, font.Get());
    SIZE size{};
    GetTextExtentPoint32W(dc, Wide(label), static_cast<int>(label.size()), &size);
    return size.cx;
}

MusicViewInput CurrentMusicInput(HDC dc, int width, int height) {
    // Indexes the playlist without a check, so the caller must have confirmed CurrentIndexValid
    // first, as PaintMusicView does.
    const std::u16string& path = playlist[static_cast<size_t>(currentIndex)];
    MusicViewInput in;
    in.width = width;
    in.height = height;
    in.displayName = DisplayName(path);
    in.extensionLabel = ExtensionLabel(path);
    // Both start at -1 in case GetTimes leaves them unset.
    double position = -1, duration = -1;
    GetTimes(position, duration);
    // ShownPosition picks between the playing position and shell.dragTarget, given whether
    // mouseMode is 1.
    in.position = ShownPosition(position, duration, shell.dragTarget, shell.mouseMode == 1);
    in.duration = duration;
    in.badgeLabelWidth = BadgeLabelWidth(dc, in.extensionLabel);
    return in;
}

void PaintItemView(HDC dc, int width, int height) {
    // The layout is computed once and then painted back to front: background, artwork, note, texts
    // and finally the badge.
    const MusicViewLayout l = ComputeMusicViewLayout(CurrentMusicInput(dc, width, height));
    PaintBackground(dc, width, height);
    FillRoundedGradient(dc, ToRect(l.artwork), l.artworkCorner);
    PaintNoteIcon(dc, l.artwork, l.noteSize);
    for (const MusicText& t : l.texts) {
        // Each text asks for an end ellipsis on its own, so only the texts the layout marks are
        // cut short.
        const UINT format = DT_TOP | DT_LEFT | (t.endEllipsis ? DT_END_ELLIPSIS : 0);
        DrawMusicText(dc, t.text, t.box, t.fontHeight, t.fontWeight, t.colour, format);
    }
    if (l.hasBadge) {
        FillSolid(dc, ToRect(l.badge.box), ThemedColour(l.badge.fill));
        DrawMusicText(dc, l.badge.label, l.badge.box, l.badge.fontHeight, l.badge.fontWeight, l.badge.colour,
                      DT_CENTER | DT_VCENTER);
    }
}

void PaintItemViewBuffered(HDC dc, const RECT& client) {
    // Sizes that MusicViewDrawable rejects, and a back buffer that cannot be made, both leave the
    // view unpainted.
    if (!MusicViewDrawable(client.right, client.bottom))
        return;
    BackBuffer buffer(dc, client);
    if (!buffer.Ready())
        return;
    PaintItemView(buffer.Dc(), client.right, client.bottom);
    buffer.CopyToTarget();
}

} // namespace

// Draws into the DC the caller passes in and never calls BeginPaint, so the caller owns the paint
// cycle.
void PaintMusicView(HWND window, HDC dc) {
    RECT client{};
    GetClientRect(window, &client);
    // The status text is drawn in the view's own font, except in Korean, which keeps the DC's.
    const bool ownFont = std::strcmp(I18nLangCode(), "ko") != 0;
    GdiObject<HFONT> font(ownFont ? CreateUiFont(16, 600) : nullptr);
    Selection selected(dc, font.Get());
    // A status text takes precedence over the item view: black background and the message alone.
    if (!engine.statusText.empty()) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        PaintStatusText(dc, client, u"JaskelMFMusic");
        return;
    }
    // No valid current item: plain black and nothing else.
    if (!CurrentIndexValid()) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return;
    }
    PaintItemViewBuffered(dc, client);
}

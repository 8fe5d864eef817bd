/*
 * Paints the control bar with GDI and turns mouse input over it into player actions.
 * PaintControlBar draws through a back buffer with PaintBar, which takes its geometry from
 * ComputeControlBarLayout and its state from the engine, transport and shell globals. PaintBar
 * records what it showed in lastPainted, so RepaintBarsIfChanged invalidates only when
 * CurrentBarShown differs from it. Every mouse handler recomputes the layout from the current
 * client size. A press picks a target, and shell.mouseMode holds an ongoing drag until the
 * button-up: 2 for volume, 3 for a held play button, and 1 for a seek drag that moves follow.
 */
#include "ui/control_bar_win.h"
#include "ui/palette_win.h"

#include <initializer_list>
#include <string>

#include "diag/ui_text_win.h"
#include "engine/engine_state.h"
#include "engine/engine_win.h"
#include "engine/playback_controls_win.h"
#include "i18n/i18n_win.h"
#include "playlist/playlist_model.h"
#include "playlist/playlist_win.h"
#include "ui/commands_win.h"
#include "ui/control_bar.h"
#include "ui/gdi_win.h"
#include "ui/frame_win.h"
#include "ui/layout.h"
#include "ui/main_window_win.h"
#include "ui/shell_state.h"
#include "ui/transport_state.h"
#include "ui/transport_win.h"

namespace {

constexpr std::u16string_view kTextClass = u"JaskelMFPlayer";

constexpr double kSilentVolume = 0.001;

RECT ToRect(const BarRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

void FillSolid(HDC dc, const BarRect& rect, COLORREF colour) {
    FillSolid(dc, ToRect(rect), colour);
}

// The brush is declared before both selections, so the selections are undone first and the brush
// is deleted only once it is no longer selected into dc. The same declaration order holds in the
// other fill helpers below.
void FillPolygon(HDC dc, std::initializer_list<POINT> points, COLORREF colour) {
    GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
    Selection pen(dc, GetStockObject(NULL_PEN));
    Selection fill(dc, brush.Get());
    Polygon(dc, points.begin(), static_cast<int>(points.size()));
}

void FillRoundBar(HDC dc, const RECT& r, int corner, COLORREF colour) {
    GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
    Selection pen(dc, GetStockObject(NULL_PEN));
    Selection fill(dc, brush.Get());
    RoundRect(dc, r.left, r.top, r.right, r.bottom, corner, corner);
}

void FillCircle(HDC dc, const BarRect& box, COLORREF colour) {
    GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
    Selection pen(dc, GetStockObject(NULL_PEN));
    Selection fill(dc, brush.Get());
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
}

// Each list is one connected 2-pixel stroke.
void StrokeLines(HDC dc, std::initializer_list<std::initializer_list<POINT>> strokes, COLORREF colour) {
    GdiObject<HPEN> pen(CreatePen(PS_SOLID, 2, colour));
    Selection selected(dc, pen.Get());
    for (const auto& stroke : strokes)
        Polyline(dc, stroke.begin(), static_cast<int>(stroke.size()));
}

// DT_CENTER, DT_VCENTER and DT_SINGLELINE are always added to format, and the transparent
// background mode keeps the bar colour behind the glyphs.
void DrawBarText(HDC dc, const std::u16string& text, RECT rect, COLORREF colour, UINT format) {
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    DrawUiText(dc, kTextClass, text, &rect, format | DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void DrawFontText(HDC dc, const std::u16string& text, const RECT& rect, int height, int weight,
                  COLORREF colour, UINT format = 0) {
    // A font is created for each call and deleted on return, after Selection has put the previous
    // font back.
    GdiObject<HFONT> font(CreateUiFont(height, weight));
    Selection selected(dc, font.Get());
    DrawBarText(dc, text, rect, colour, format);
}

struct Centre {
    int x;
    int y;
};

Centre CentreOf(const BarRect& r) {
    return {r.CentreX(), r.CentreY()};
}

} // namespace

namespace {

void PaintPlaylistGlyph(HDC dc, Centre c) {
    // The three bars are 19 pixels wide and 5 high, with 1-pixel gaps between them. They take the
    // accent colour while the playlist panel is visible.
    const COLORREF colour = shell.playlistVisible ? UiColour(PaletteRole::Accent) : UiColour(PaletteRole::Glyph);
    for (int y : {c.y - 8, c.y - 2, c.y + 4})
        FillRoundBar(dc, {c.x - 9, y, c.x + 10, y + 5}, 3, colour);
}

void PaintRepeatGlyph(HDC dc, Centre c) {
    // Any repeat mode other than 0 lights the glyph. Two horizontal strokes, angled ends and two
    // arrowheads form the loop, and RepeatMode::One adds a bold "1" in the middle.
    const COLORREF colour = transport.repeatMode != 0 ? UiColour(PaletteRole::Accent) : UiColour(PaletteRole::Idle);
    const int x = c.x, y = c.y;
    StrokeLines(dc,
                {{{x - 7, y - 7}, {x + 6, y - 7}},
                 {{x + 6, y + 7}, {x - 7, y + 7}},
                 {{x + 6, y - 7}, {x + 10, y - 3}},
                 {{x - 7, y + 7}, {x - 11, y + 3}}},
                colour);
    FillPolygon(dc, {{x + 4, y - 12}, {x + 4, y - 2}, {x + 11, y - 7}}, colour);
    FillPolygon(dc, {{x - 5, y + 12}, {x - 5, y + 2}, {x - 12, y + 7}}, colour);
    if (transport.repeatMode == static_cast<int>(RepeatMode::One))
        DrawFontText(dc, u"1", {x - 8, y - 8, x + 8, y + 8}, 12, 700, colour);
}

void PaintAbGlyph(HDC dc, Centre c) {
    // Checked in this order: an active loop wins, then either point being set, and otherwise the
    // idle colour.
    COLORREF colour = UiColour(PaletteRole::Idle);
    if (transport.loopActive)
        colour = UiColour(PaletteRole::Loop);
    else if (transport.loopStart >= 0 || transport.loopEnd >= 0)
        colour = UiColour(PaletteRole::LoopPoint);
    DrawFontText(dc, u"A-B", {c.x - 22, c.y - 11, c.x + 22, c.y + 11}, 16, 700, colour);
}

void PaintStepGlyphs(HDC dc, const ControlBarLayout& l) {
    if (!l.prevButton.Empty()) {
        const Centre c = CentreOf(l.prevButton);
        // A 2-pixel bar and a triangle pointing left; the next glyph below is its mirror image.
        FillSolid(dc, RECT{c.x - 9, c.y - 8, c.x - 7, c.y + 8}, UiColour(PaletteRole::Glyph));
        FillPolygon(dc, {{c.x - 6, c.y}, {c.x + 7, c.y - 8}, {c.x + 7, c.y + 8}}, UiColour(PaletteRole::Glyph));
    }
    if (!l.nextButton.Empty()) {
        const Centre c = CentreOf(l.nextButton);
        FillSolid(dc, RECT{c.x + 7, c.y - 8, c.x + 9, c.y + 8}, UiColour(PaletteRole::Glyph));
        FillPolygon(dc, {{c.x + 6, c.y}, {c.x - 7, c.y - 8}, {c.x - 7, c.y + 8}}, UiColour(PaletteRole::Glyph));
    }
}

void PaintJumpGlyphs(HDC dc, const ControlBarLayout& l) {
    if (!l.back10Button.Empty()) {
        const Centre c = CentreOf(l.back10Button);
        // Two triangles side by side pointing left, a double arrow; forward uses the mirrored
        // shape.
        FillPolygon(dc, {{c.x - 1, c.y - 7}, {c.x - 1, c.y + 7}, {c.x - 9, c.y}}, UiColour(PaletteRole::Glyph));
        FillPolygon(dc, {{c.x + 8, c.y - 7}, {c.x + 8, c.y + 7}, {c.x, c.y}}, UiColour(PaletteRole::Glyph));
    }
    if (!l.forward10Button.Empty()) {
        const Centre c = CentreOf(l.forward10Button);
        FillPolygon(dc, {{c.x + 1, c.y - 7}, {c.x + 1, c.y + 7}, {c.x + 9, c.y}}, UiColour(PaletteRole::Glyph));
        FillPolygon(dc, {{c.x - 8, c.y - 7}, {c.x - 8, c.y + 7}, {c.x, c.y}}, UiColour(PaletteRole::Glyph));
    }
}

void PaintPlayGlyph(HDC dc, Centre c) {
    // A 34-pixel rounded square filled with the gradient. The glyph shows the action a press would
    // take: the play triangle while paused, and two 4-pixel pause bars while playing.
    FillRoundedGradient(dc, {c.x - 17, c.y - 17, c.x + 17, c.y + 17}, 14);
    if (engine.paused) {
        FillPolygon(dc, {{c.x - 5, c.y - 8}, {c.x - 5, c.y + 8}, {c.x + 8, c.y}}, UiColour(PaletteRole::ThumbFill));
        return;
    }
    FillSolid(dc, RECT{c.x - 6, c.y - 8, c.x - 2, c.y + 8}, UiColour(PaletteRole::ThumbFill));
    FillSolid(dc, RECT{c.x + 2, c.y - 8, c.x + 6, c.y + 8}, UiColour(PaletteRole::ThumbFill));
}

void PaintSpeedGlyph(HDC dc, Centre c) {
    const RECT box{c.x - 22, c.y - 14, c.x + 22, c.y + 14};
    {
        GdiObject<HPEN> pen(CreatePen(PS_SOLID, 2, UiColour(PaletteRole::Glyph)));
        Selection selectedPen(dc, pen.Get());
        Selection hollow(dc, GetStockObject(NULL_BRUSH));
        RoundRect(dc, box.left, box.top, box.right, box.bottom, 8, 8);
    }
    // DT_NOCLIP lets a label wider than the box still show in full.
    DrawFontText(dc, FormatSpeedLabel(engine.speed), box, 15, 600, UiColour(PaletteRole::Glyph), DT_NOCLIP);
}

void PaintButtons(HDC dc, const ControlBarLayout& l) {
    // The playlist, play and fullscreen glyphs are drawn without an Empty check; the other glyphs
    // are drawn only when their button is not dropped.
    PaintPlaylistGlyph(dc, CentreOf(l.playlistButton));
    if (!l.repeatButton.Empty())
        PaintRepeatGlyph(dc, CentreOf(l.repeatButton));
    if (!l.abButton.Empty())
        PaintAbGlyph(dc, CentreOf(l.abButton));
    PaintStepGlyphs(dc, l);
    PaintJumpGlyphs(dc, l);
    PaintPlayGlyph(dc, CentreOf(l.playButton));
    if (!l.speedButton.Empty())
        PaintSpeedGlyph(dc, CentreOf(l.speedButton));
}

void PaintSeekBar(HDC dc, const BarRect& bar, double pos, double dur) {
    // Layers are painted bottom to top: the track, then the loop range, then the played part over
    // it, then the thumb, and the A and B markers last so they stay visible.
    const SeekBarParts parts = ComputeSeekBarParts(bar, pos, dur, transport.loopStart, transport.loopEnd);
    FillSolid(dc, parts.track, UiColour(PaletteRole::Track));
    if (parts.loopRange)
        FillSolid(dc, *parts.loopRange, UiColour(PaletteRole::LoopRange));
    if (parts.played)
        FillSolid(dc, *parts.played, UiColour(PaletteRole::Accent));
    if (parts.thumb)
        FillCircle(dc, *parts.thumb, UiColour(PaletteRole::ThumbFill));
    for (const auto& marker : {parts.markerA, parts.markerB}) {
        if (marker)
            FillSolid(dc, *marker, UiColour(PaletteRole::Loop));
    }
}

void PaintTimeLabels(HDC dc, const ControlBarLayout& l, double pos, double dur) {
    // The labels keep the device context's own font.
    DrawBarText(dc, FormatBarTime(pos), ToRect(l.elapsedLabel), UiColour(PaletteRole::Label), 0);
    DrawBarText(dc, FormatBarTime(dur), ToRect(l.durationLabel), UiColour(PaletteRole::Label), 0);
}

void PaintMuteGlyph(HDC dc, Centre c) {
    const int x = c.x, y = c.y;
    FillPolygon(
        dc, {{x - 8, y - 4}, {x - 3, y - 4}, {x + 2, y - 9}, {x + 2, y + 9}, {x - 3, y + 4}, {x - 8, y + 4}},
        UiColour(PaletteRole::Glyph));
    // The cross also shows when the volume is not muted but is at or below kSilentVolume;
    // otherwise a single sound-wave arc is drawn.
    if (engine.muted || engine.volume <= kSilentVolume)
        StrokeLines(dc, {{{x + 6, y - 6}, {x + 12, y + 6}}, {{x + 12, y - 6}, {x + 6, y + 6}}}, UiColour(PaletteRole::Glyph));
    else
        StrokeLines(dc, {{{x + 6, y - 5}, {x + 8, y - 2}, {x + 8, y + 2}, {x + 6, y + 5}}}, UiColour(PaletteRole::Glyph));
}

void PaintVolumeSlider(HDC dc, const BarRect& slider) {
    // While muted, the level is drawn at 0 whatever the stored volume is. The volume itself and
    // the engine kind still decide whether the boost part and the knee mark appear.
    const double sliderPos = engine.muted ? 0.0 : GainToSlider(engine.volume);
    const VolumeSliderParts parts = ComputeVolumeSliderParts(slider, sliderPos, engine.muted, engine.volume,
                                                             engine.engineKind == EngineKind::Session);
    FillSolid(dc, parts.track, UiColour(PaletteRole::Track));
    FillSolid(dc, parts.level, UiColour(PaletteRole::Accent));
    if (parts.boost)
        FillSolid(dc, *parts.boost, UiColour(PaletteRole::Boost));
    if (parts.kneeMark)
        FillSolid(dc, *parts.kneeMark, UiColour(PaletteRole::Knee));
}

void PaintFullscreenGlyph(HDC dc, Centre c) {
    const int x = c.x, y = c.y;
    StrokeLines(dc,
                {{{x - 8, y - 4}, {x - 8, y - 8}, {x - 4, y - 8}},
                 {{x + 8, y - 4}, {x + 8, y - 8}, {x + 4, y - 8}},
                 {{x - 8, y + 4}, {x - 8, y + 8}, {x - 4, y + 8}},
                 {{x + 8, y + 4}, {x + 8, y + 8}, {x + 4, y + 8}}},
                UiColour(PaletteRole::Glyph));
}

// The state shown by the latest paint; RepaintBarsIfChanged compares against it.
BarShown lastPainted;

void PaintBar(HDC dc, int width, int height) {
    // Recorded before drawing, so a repaint requested while this paint runs still sees a
    // difference only if the state changes again.
    lastPainted = CurrentBarShown();
    const ControlBarLayout l = ComputeControlBarLayout(width, height);
    // Only the strip at the bottom is filled. Everything painted below lies within it, which is
    // also the rectangle the back buffer covers.
    FillSolid(dc, RECT{0, height - kControlBarHeight, width, height}, UiColour(PaletteRole::BarBackground));
    PaintButtons(dc, l);
    // Times are read once, so the seek bar and the labels show the same position and duration.
    double enginePos = -1, dur = -1;
    GetTimes(enginePos, dur);
    const double pos = ShownPosition(); // the drag position while the seek bar is held
    PaintSeekBar(dc, l.seekBar, pos, dur);
    PaintTimeLabels(dc, l, pos, dur);
    if (!l.muteButton.Empty())
        PaintMuteGlyph(dc, CentreOf(l.muteButton));
    if (!l.volumeSlider.Empty())
        PaintVolumeSlider(dc, l.volumeSlider);
    PaintFullscreenGlyph(dc, CentreOf(l.fullscreenButton));
}

// Keeps the caller's clip region and puts it back; Narrow intersects it with a region.
class ClipKeeper {
  public:
    explicit ClipKeeper(HDC dc) : dc_(dc), saved_(CreateRectRgn(0, 0, 0, 0)) {
        // GetClipRgn returns 1 only when dc has a clip region; 0 (no region) or a failed
        // CreateRectRgn leaves hadClip_ false.
        hadClip_ = saved_.Get() && GetClipRgn(dc, saved_.Get()) == 1;
    }
    // Puts back the saved region, or removes clipping entirely when there was none before.
    ~ClipKeeper() { SelectClipRgn(dc_, hadClip_ ? saved_.Get() : nullptr); }
    ClipKeeper(const ClipKeeper&) = delete;
    ClipKeeper& operator=(const ClipKeeper&) = delete;
    // With an earlier clip, the region is intersected with it; without one, the region becomes the
    // clip as it is.
    void Narrow(HRGN region) const { ExtSelectClipRgn(dc_, region, hadClip_ ? RGN_AND : RGN_COPY); }

  private:
    HDC dc_;
    GdiObject<HRGN> saved_;
    bool hadClip_ = false;
};

// A memory device context, deleted after everything selected into it is put back.
} // namespace

// Builds the snapshot compared against lastPainted. Its position comes from ShownPosition, so
// moving a seek drag counts as a change even while the engine position stays put.
BarShown CurrentBarShown() {
    double enginePos = -1, dur = -1;
    GetTimes(enginePos, dur);
    BarShown shown;
    shown.position = ShownPosition();
    shown.duration = dur;
    shown.paused = engine.paused;
    shown.muted = engine.muted;
    shown.volume = engine.volume;
    shown.speed = engine.speed;
    shown.repeatMode = transport.repeatMode;
    shown.loopStart = transport.loopStart;
    shown.loopEnd = transport.loopEnd;
    shown.loopActive = transport.loopActive;
    return shown;
}

void RepaintBarsIfChanged(HWND main) {
    // A null window or unchanged state does nothing, so calling this after every action costs
    // nothing when nothing visible moved.
    if (main == nullptr || CurrentBarShown() == lastPainted)
        return;
    RECT client{};
    GetClientRect(main, &client);
    const LayoutRect band = ControlBarStrip(client.right, client.bottom);
    const RECT strip{band.x, band.y, band.x + band.width, band.y + band.height};
    // Only the control-bar strip is invalidated, with FALSE so the background is not erased first.
    InvalidateRect(main, &strip, FALSE);
    // The music view is invalidated as a whole, and only while it exists and is visible.
    if (ui.music && IsWindowVisible(ui.music))
        InvalidateRect(ui.music, nullptr, FALSE);
}

void PaintControlBar(HWND main, HDC dc) {
    // In fullscreen with the controls hidden there is no bar to paint.
    if (shell.isFullscreen && !shell.controlsShown)
        return;
    RECT client{};
    GetClientRect(main, &client);
    // A minimised or zero-size client area has no strip to paint.
    if (client.right <= 0 || client.bottom <= 0)
        return;
    // The buffer covers only the bar strip; PaintBar still draws in full client coordinates.
    BackBuffer buffer(dc, RECT{0, client.bottom - kControlBarHeight, client.right, client.bottom});
    if (!buffer.Ready()) {
        PaintBar(dc, client.right, client.bottom); // no memory for the buffer: draw in place
        return;
    }
    PaintBar(buffer.Dc(), client.right, client.bottom);
    buffer.CopyToTarget();
}

void FillRoundedGradient(HDC dc, const RECT& rect, int corner) {
    const int height = rect.bottom - rect.top;
    if (height <= 0 || rect.right <= rect.left)
        return;
    // kept restores the caller's clip when the function returns, including the early return for
    // high contrast.
    ClipKeeper kept(dc);
    // Clip regions are in device units, the rectangle in logical ones.
    POINT corners[2] = {{rect.left, rect.top}, {rect.right + 1, rect.bottom + 1}};
    LPtoDP(dc, corners, 2);
    GdiObject<HRGN> round(
        CreateRoundRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y, corner, corner));
    kept.Narrow(round.Get());
    // Clipping is already narrowed, so in high contrast the solid accent fill still gets rounded
    // corners.
    if (UiHighContrast()) {
        FillSolid(dc, rect, UiColour(PaletteRole::Accent));
        return;
    }
    // One 1-pixel row at a time. For a height of 34, row 0 gets g = 0, which is RGB(0, 208, 255),
    // and row 33 gets g = 255, which is RGB(38, 160, 255). A height of 1 keeps g at 0, which
    // avoids dividing by zero.
    for (int i = 0; i < height; ++i) {
        const int g = height > 1 ? i * 255 / (height - 1) : 0;
        FillSolid(dc, RECT{rect.left, rect.top + i, rect.right, rect.top + i + 1},
                  RGB(g * 38 / 255, 208 - g * 48 / 255, 255));
    }
}

namespace {

void Invalidate(HWND main) {
    // The whole client area is invalidated without erasing the background.
    InvalidateRect(main, nullptr, FALSE);
}

// The layout is recomputed for each mouse message from the current client size, so hit tests
// always match the size last painted or about to be painted.
ControlBarLayout LayoutOf(HWND main) {
    RECT client{};
    GetClientRect(main, &client);
    return ComputeControlBarLayout(client.right, client.bottom);
}

void StepPlaylist(int delta) {
    // The current repeat mode is passed on to StepItem with the step.
    StepItem(WindowsPlaylistHost(), delta, static_cast<RepeatMode>(transport.repeatMode));
}

void Jump(HWND main, double delta) {
    SeekBy(delta);
    ShowSeekOsd(delta);
    Invalidate(main);
}

// A three-state cycle: the first press sets A, the second sets B, and a third clears both.
void PressLoopButton(HWND main) {
    if (transport.loopStart < 0)
        SetLoopStart();
    else if (transport.loopEnd < 0)
        SetLoopEnd();
    else
        ClearLoop();
    Invalidate(main);
}

// The press that closed the speed menu reaches the button too; it must not open it again.
void PressSpeedButton(HWND main, const BarRect& button) {
    if (!SpeedPressOpensMenu(GetTickCount64(), speedMenuClosedTick)) {
        // Resetting the tick makes the next press open the menu again.
        speedMenuClosedTick = 0;
        return;
    }
    // The menu is placed at the button's top-left corner, converted to screen coordinates.
    POINT corner{button.left, button.top};
    ClientToScreen(main, &corner);
    ShowSpeedMenu(corner.x, corner.y);
}

void SetVolumeAt(const ControlBarLayout& l, int x) {
    // The x position becomes a 0-1 fraction of the slider, which SliderToGain turns into the gain
    // given to ChangeVolume.
    ChangeVolume(static_cast<float>(SliderToGain(BarFraction(l.volumeSlider, x))));
}

void PressButton(HWND main, const ControlBarLayout& l, int zone) {
    switch (zone) {
    case kZonePlaylist:
        TogglePlaylistPanel();
        break;
    case kZoneRepeat:
        CycleRepeatMode();
        Invalidate(main);
        break;
    case kZoneAb:
        PressLoopButton(main);
        break;
    case kZonePrevious:
        StepPlaylist(-1);
        break;
    case kZoneBack10:
        Jump(main, -10);
        break;
    case kZonePlay:
        // Mode 3 plus capture makes the release arrive at OnControlBarButtonUp even off the
        // window, and EndMouseDrag ends the hold.
        PlayPause();
        shell.mouseMode = 3;
        SetCapture(main);
        break;
    case kZoneForward10:
        Jump(main, +10);
        break;
    case kZoneNext:
        StepPlaylist(+1);
        break;
    case kZoneFullscreen:
        ToggleFullscreen();
        break;
    case kZoneSpeed:
        PressSpeedButton(main, l.speedButton);
        break;
    case kZoneMute:
        ToggleMute();
        Invalidate(main);
        break;
    }
}

// TrackMouseEvent is re-armed on every move, so a leave notification follows whenever the pointer
// exits the window.
void HoverAt(HWND main, const ControlBarLayout& l, POINT point) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, main, 0};
    TrackMouseEvent(&track);
    const int zone = HitTestControlBar(l, point.x, point.y);
    // Staying inside the same zone returns early, so hoverStartTick keeps the time the pointer
    // first entered that zone.
    if (zone == shell.hoverControl)
        return;
    shell.hoverControl = zone;
    shell.hoverStartTick = GetTickCount64();
    if (HoverHidesTooltip(zone, shell.tooltipControl))
        HideTooltip();
}

} // namespace

void OnControlBarButtonDown(HWND main, POINT point) {
    const ControlBarLayout l = LayoutOf(main);
    const int target = PressTargetAt(l, point.x, point.y);
    // A press on the seek area starts a drag at the pressed fraction; later moves go through
    // MoveSeekDrag while the mode is 1.
    if (target == kZoneSeekArea) {
        BeginSeekDrag(BarFraction(l.seekBar, point.x));
    } else if (target == kZoneVolumeArea) {
        // The capture keeps volume moves arriving when the pointer leaves the window. The volume
        // is set right at the press, not only once a move follows.
        shell.mouseMode = 2;
        SetCapture(main);
        SetVolumeAt(l, point.x);
        Invalidate(main);
    } else {
        // kZoneNone and any other id match no case in PressButton, so a press on empty bar space
        // does nothing.
        PressButton(main, l, target);
    }
}

void OnControlBarMouseMove(HWND main, POINT point) {
    const ControlBarLayout l = LayoutOf(main);
    // With no drag, moves only update the hover state and repaint nothing.
    if (shell.mouseMode == 0) {
        HoverAt(main, l, point);
        return;
    }
    if (shell.mouseMode == 1)
        MoveSeekDrag(BarFraction(l.seekBar, point.x));
    else if (shell.mouseMode == 2)
        SetVolumeAt(l, point.x);
    // Every drag mode repaints, including mode 3, which moves nothing.
    Invalidate(main);
}

void OnControlBarButtonUp(HWND) {
    // Any non-zero mode ends here, whether it came from a seek drag, a volume drag or a held play
    // button.
    if (shell.mouseMode != 0)
        EndMouseDrag();
}

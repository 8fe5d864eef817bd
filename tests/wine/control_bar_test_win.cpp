// The control bar painted by a real main window in the test process, read back from the screen,
// and its zones driven by real mouse messages.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "tests/wine/main_window_fixture_win.h"
#include "tests/wine/test_support_win.h"
#include "ui/commands_win.h"
#include "ui/control_bar.h"
#include "ui/control_bar_win.h"
#include "playlist/playlist_state.h"
#include "ui/palette_win.h"
#include "ui/layout.h"
#include "ui/main_window_win.h"
#include "ui/shell_state.h"
#include "ui/transport_state.h"
#include "ui/transport_win.h"

namespace {

// Expected colours, compared by exact COLORREF equality against pixels read back, so each must
// match exactly what the painter draws.
constexpr COLORREF kBar = RGB(13, 14, 20);
constexpr COLORREF kAccent = RGB(38, 160, 255);
constexpr COLORREF kGradientTop = RGB(0, 208, 255);
constexpr COLORREF kTrack = RGB(56, 58, 68);
constexpr COLORREF kLoop = RGB(255, 140, 40);
constexpr COLORREF kLoopRange = RGB(120, 78, 40);
constexpr COLORREF kGlyph = RGB(220, 230, 245);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBoost = RGB(232, 152, 42);
constexpr COLORREF kKnee = RGB(150, 156, 162);

// Formats a colour as "(r,g,b)" for failure messages; the longest result, "(255,255,255)", needs
// 14 bytes with its terminator, well inside the 32-byte buffer.
std::string Rgb(COLORREF c) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d,%d,%d)", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

std::string RgbAt(const ClientPicture& picture, int x, int y) { return Rgb(picture.At(x, y)); }

// Whether any pixel of the rectangle has the colour.
bool Any(const ClientPicture& picture, const BarRect& r, COLORREF colour) {
    // Scans the half-open rectangle, rows top to bottom - 1 and columns left to right - 1, and
    // stops at the first match; a rectangle with right <= left or bottom <= top has no pixels and
    // gives false.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (picture.At(x, y) == colour)
                return true;
    return false;
}

// The window reads and writes the global transport, shell, engine and speedMenuClosedTick state,
// which outlives each test, so the fixture puts the fields these tests look at back to known
// values around each test.
class ControlBarTest : public MainWindowFixture {
  protected:
    // -1 marks no drag target, no hovered zone and no tooltip; mouseMode 0 is the idle mode the
    // release tests expect. The OSD window is hidden so it cannot lie over pixels read back from
    // the screen.
    void SetUp() override {
        MainWindowFixture::SetUp();
        transport = TransportState{};
        shell.mouseMode = 0;
        shell.dragTarget = -1;
        shell.hoverControl = -1;
        shell.tooltipControl = -1;
        shell.isFullscreen = false;
        shell.controlsShown = true;
        speedMenuClosedTick = 0;
        if (ui.osd)
            ShowWindow(ui.osd, SW_HIDE);
    }

    // A test that stops between a press and its release leaves the mouse captured and a drag mode
    // set; both are undone here before the next test's first press.
    void TearDown() override {
        if (GetCapture())
            ReleaseCapture();
        shell.mouseMode = 0;
        shell.dragTarget = -1;
        transport = TransportState{};
        MainWindowFixture::TearDown();
    }

    // Computed from the current client width and height, so the zone rectangles follow whatever
    // size the fixture gave the window.
    ControlBarLayout Layout() const {
        RECT client;
        GetClientRect(main_, &client);
        return ComputeControlBarLayout(client.right, client.bottom);
    }

    // RDW_INVALIDATE marks the whole client area and RDW_UPDATENOW sends WM_PAINT before the call
    // returns, so a picture taken right after shows the current state.
    void PaintNow() const { RedrawWindow(main_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

    // SendMessageW is synchronous, so checks after a Send see the handled message. Only a
    // button-down carries MK_LBUTTON; moves during a drag carry no button flag. MAKELPARAM keeps
    // the low 16 bits of each coordinate.
    void Send(UINT message, int x, int y) const {
        SendMessageW(main_, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(x, y));
    }
};

// While paused the tick does not repaint the bar, so each change it shows must: repeat and loop
// commands from the menu, keys, and a change noticed at the tick (a seek that lands later).
TEST_F(ControlBarTest, WhilePausedEveryChangeTheBarShowsRepaintsIt) {
    // engine is reset by neither SetUp nor TearDown here, so it is set back to playing at the end
    // of the test.
    engine.paused = true;
    // True when the pending update rectangle reaches the client's bottom edge and starts no lower
    // than one pixel below the bar's top; for example, with a 600-pixel client and an 80-pixel bar
    // it needs bottom >= 600 and top <= 521. FALSE keeps GetUpdateRect from erasing.
    const auto barInvalid = [&] {
        RECT update{};
        RECT client{};
        GetClientRect(main_, &client);
        return GetUpdateRect(main_, &update, FALSE) && update.bottom >= client.bottom &&
               update.top <= client.bottom - kControlBarHeight + 1;
    };
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"repeat all from the menu", [] { DispatchCommand(CMD_REPEAT_ALL); }},
        {"repeat one from the menu", [] { DispatchCommand(CMD_REPEAT_ONE); }},
        {"a loop switched on from the menu",
         [] {
             // A range is set before the toggle because this case is a loop being switched on.
             transport.loopStart = 1;
             transport.loopEnd = 2;
             DispatchCommand(CMD_LOOP_TOGGLE);
         }},
        {"the loop cleared from the menu", [] { DispatchCommand(CMD_LOOP_CLEAR); }},
        {"a loop point noticed at the tick",
         [this] {
             // The loop point is changed directly, without a command, so only the tick can notice
             // the change and invalidate the bar.
             transport.loopStart = 3;
             SendMessageW(main_, WM_TIMER, kTickTimerId, 0);
         }},
    };
    // UpdateWindow paints and validates whatever the previous case left invalid, so each case
    // starts from a fully painted window. The ASSERT shows the bar really was valid before the
    // change.
    for (const auto& c : cases) {
        UpdateWindow(main_);
        ASSERT_FALSE(barInvalid()) << "painted before: " << c.name;
        c.change();
        EXPECT_TRUE(barInvalid()) << c.name;
    }
    // With nothing changed since the last paint, a paused tick must leave the update region empty.
    UpdateWindow(main_);
    SendMessageW(main_, WM_TIMER, kTickTimerId, 0);
    EXPECT_FALSE(barInvalid()) << "nothing changed: the paused tick paints nothing";
    transport.loopStart = transport.loopEnd = -1;
    transport.loopActive = false;
    transport.repeatMode = 0;
    engine.paused = false;
}

bool HighContrastOn() { return true; }

// With a high-contrast theme the bars and the panel take the system's colours; Wine can read the
// setting but not switch it, so the test puts its own answer in place of the system's.
TEST_F(ControlBarTest, HighContrastPaintsTheSystemColours) {
    // WM_SYSCOLORCHANGE makes the window ask the installed query again and take the system
    // colours.
    SetHighContrastQuery(HighContrastOn);
    SendMessageW(main_, WM_SYSCOLORCHANGE, 0, 0);
    // A visible playlist with one entry makes the panel appear, so its background can be sampled.
    shell.playlistVisible = true;
    playlist = {u"C:\\nowhere\\a.mp4"};
    LayoutChildren(main_);
    InvalidateRect(main_, nullptr, FALSE);
    UpdateWindow(main_);
    InvalidateRect(ui.panel, nullptr, FALSE);
    UpdateWindow(ui.panel);
    // Pumping lets any repaint posted by the layout or the colour change finish before the pixels
    // are read.
    PumpMessagesFor(150);
    RECT client{};
    GetClientRect(main_, &client);
    const ClientPicture window(main_);
    const ClientPicture panel(ui.panel);
    // Samples sit two pixels inside the bottom-left corner (bar), three pixels below the top
    // centre (title bar) and 200 pixels down the panel.
    EXPECT_EQ(window.At(2, client.bottom - 2), GetSysColor(COLOR_BTNFACE)) << "control bar";
    EXPECT_EQ(window.At(client.right / 2, 3), GetSysColor(COLOR_BTNFACE)) << "title bar";
    EXPECT_EQ(panel.At(2, 200), GetSysColor(COLOR_WINDOW)) << "panel";
    // Clearing the query and sending the change again restores the normal palette; the final check
    // reuses the client size read above, since the window keeps its size.
    SetHighContrastQuery(nullptr);
    SendMessageW(main_, WM_SYSCOLORCHANGE, 0, 0);
    playlist.clear();
    shell.playlistVisible = false;
    LayoutChildren(main_);
    UpdateWindow(main_);
    PumpMessagesFor(100);
    const ClientPicture after(main_);
    EXPECT_EQ(after.At(2, client.bottom - 2), kBar) << "the product's colours come back";
}

// The other tests press and hover at zone centres, which only hit their zones if no zone collapsed
// at the fixture's window size.
TEST_F(ControlBarTest, TheWindowIsWideEnoughForEveryZone) {
    const ControlBarLayout l = Layout();
    for (int zone = 0; zone < kControlZoneCount; ++zone)
        ASSERT_FALSE(ZoneRect(l, zone).Empty()) << "zone " << zone;
}

// Each case paints once and reads back the bar background, the play button's gradient edges and
// its glyph.
TEST_F(ControlBarTest, BackgroundAndPlayButtonGradient) {
    const ControlBarLayout l = Layout();
    const int cx = l.playButton.CentreX(), cy = l.playButton.CentreY();
    const struct {
        bool paused;
        COLORREF centre;
        COLORREF leftBar;
    } cases[] = {{false, kAccent, kWhite}, {true, kWhite, kWhite}};
    for (const auto& c : cases) {
        engine.paused = c.paused;
        PaintNow();
        const ClientPicture picture(main_);
        const int bottom = l.playButton.bottom;
        // Between the left buttons and the transport group, and the top row's corner.
        EXPECT_EQ(picture.At(l.abButton.right + 4, bottom - 3), kBar)
            << RgbAt(picture, l.abButton.right + 4, bottom - 3);
        EXPECT_EQ(picture.At(l.seekBar.right + 2, bottom - 64), kBar);
        // The gradient's top row sits at cy - 17 and its bottom row at cy + 16, so the button
        // spans 34 rows; cy - 18 lies just above it and shows the bar.
        EXPECT_EQ(picture.At(cx, cy - 17), kGradientTop) << RgbAt(picture, cx, cy - 17);
        EXPECT_EQ(picture.At(cx, cy + 16), kAccent) << RgbAt(picture, cx, cy + 16);
        EXPECT_EQ(picture.At(cx, cy - 18), kBar) << "above the round button";
        // Paused: the triangle covers the centre; playing: two bars leave it free.
        EXPECT_EQ(picture.At(cx - 4, cy), kWhite) << "paused=" << c.paused;
        EXPECT_EQ(picture.At(cx, cy) == kWhite, c.paused) << RgbAt(picture, cx, cy) << " paused=" << c.paused;
    }
}

// A 200-second clip with the loop from 100 to 160 puts A at half and B at four fifths of the bar.
TEST_F(ControlBarTest, SeekDragShowsThePlayedPartThumbAndLoop) {
    engine.durationSec = 200;
    transport.loopStart = 100;
    transport.loopEnd = 160;
    const ControlBarLayout l = Layout();
    const BarRect bar = l.seekBar;
    const int w = bar.right - bar.left, c = (bar.top + bar.bottom) / 2;
    // An eighth of the width: with w = 400, pressX = left + 50 and the fraction is 0.125.
    const int pressX = bar.left + w / 8;
    Send(WM_LBUTTONDOWN, pressX, c + 10); // within the grown seek area
    // A press in the seek area starts mouseMode 1; the volume test expects 2 and the play button
    // 3.
    ASSERT_EQ(shell.mouseMode, 1);
    const double fraction = static_cast<double>(pressX - bar.left) / w;
    // dragTarget holds the fraction of the bar, not seconds.
    EXPECT_DOUBLE_EQ(shell.dragTarget, fraction);

    PaintNow();
    const ClientPicture picture(main_);
    // Seconds shown are fraction times duration, mapped back to a pixel: with w = 400, 0.125 * 200
    // = 25 s and r = left + 50.
    const double shown = fraction * 200;
    const int r = bar.left + static_cast<int>(shown / 200 * w);
    // With w = 400, xA = left + 200 and xB = left + 320. r + 10 stays before xA whenever w * 0.375
    // > 10.
    const int xA = bar.left + static_cast<int>(100.0 / 200 * w),
              xB = bar.left + static_cast<int>(160.0 / 200 * w);
    // Left of the thumb is the played colour, the thumb at r is white, and past it the track shows
    // until the loop range between A and B.
    EXPECT_EQ(picture.At(bar.left + 1, c), kAccent) << RgbAt(picture, bar.left + 1, c);
    EXPECT_EQ(picture.At(r - 10, c), kAccent) << RgbAt(picture, r - 10, c);
    EXPECT_EQ(picture.At(r, c), kWhite) << "thumb " << RgbAt(picture, r, c);
    EXPECT_EQ(picture.At(r + 10, c), kTrack) << RgbAt(picture, r + 10, c);
    EXPECT_EQ(picture.At((xA + xB) / 2, c), kLoopRange) << RgbAt(picture, (xA + xB) / 2, c);
    EXPECT_EQ(picture.At(xA - 5, c), kTrack) << "the range starts at A";
    EXPECT_EQ(picture.At(xB + 5, c), kTrack) << "the range ends at B";
    // Each loop point has a marker three pixels above and three pixels below the bar.
    for (int x : {xA, xB}) {
        EXPECT_EQ(picture.At(x, bar.top - 3), kLoop) << RgbAt(picture, x, bar.top - 3);
        EXPECT_EQ(picture.At(x, bar.bottom + 3), kLoop) << RgbAt(picture, x, bar.bottom + 3);
    }
    EXPECT_EQ(picture.At((xA + xB) / 2, bar.top - 3), kBar) << "no marker between A and B";

    // The release ends the drag and returns to the idle mode.
    Send(WM_LBUTTONUP, pressX, c);
    EXPECT_EQ(shell.mouseMode, 0);
}

// The press sets one position; the move alone must decide the drag target.
TEST_F(ControlBarTest, MovingTheDragMovesThePlayedPart) {
    engine.durationSec = 90;
    const BarRect bar = Layout().seekBar;
    const int w = bar.right - bar.left, c = (bar.top + bar.bottom) / 2;
    Send(WM_LBUTTONDOWN, bar.left + w / 10, c);
    Send(WM_MOUSEMOVE, bar.left + w * 3 / 4, c - 40); // far above: only x counts
    // Built from the same integer w * 3 / 4 that was sent, so the expected fraction matches the
    // pixel exactly; with w = 401 it is 300 / 401.
    const double fraction = static_cast<double>(w * 3 / 4) / w;
    EXPECT_DOUBLE_EQ(shell.dragTarget, fraction);
    PaintNow();
    const ClientPicture picture(main_);
    const int r = bar.left + static_cast<int>(fraction * w);
    EXPECT_EQ(picture.At(r - 10, c), kAccent) << RgbAt(picture, r - 10, c);
    EXPECT_EQ(picture.At(r + 10, c), kTrack) << RgbAt(picture, r + 10, c);
    // The release is far from the bar, yet it still ends the drag and clears the target to -1.
    Send(WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(shell.mouseMode, 0);
    EXPECT_EQ(shell.dragTarget, -1);
}

// A duration of -1 with loop points set and a press in progress: no played part, no loop markers
// and no thumb.
TEST_F(ControlBarTest, UnknownDurationShowsOnlyTheTrack) {
    engine.durationSec = -1;
    transport.loopStart = 10;
    transport.loopEnd = 20;
    const BarRect bar = Layout().seekBar;
    const int w = bar.right - bar.left, c = (bar.top + bar.bottom) / 2;
    Send(WM_LBUTTONDOWN, bar.left + w / 2, c);
    PaintNow();
    const ClientPicture picture(main_);
    for (int x : {bar.left + 1, bar.left + w / 2, bar.right - 2})
        EXPECT_EQ(picture.At(x, c), kTrack) << x << " " << RgbAt(picture, x, c);
    // BarRect braces are left, top, right, bottom, so this band covers the five rows just above
    // the bar.
    EXPECT_FALSE(Any(picture, {bar.left, bar.top - 5, bar.right, bar.top}, kLoop)) << "no markers";
    EXPECT_FALSE(Any(picture, {bar.left, bar.top - 7, bar.right, bar.bottom + 7}, kWhite)) << "no thumb";
}

TEST_F(ControlBarTest, MuteButtonShowsTheCrossWhenSilent) {
    const BarRect mute = Layout().muteButton;
    const int cx = mute.CentreX(), cy = mute.CentreY();
    // The cross's right arms reach past the wave, which stays within cx + 9.
    const BarRect crossArm{cx + 10, cy - 5, cx + 13, cy - 2};
    // The cross shows when muted or at volume zero; an unmuted non-zero volume shows the wave
    // instead.
    const struct {
        bool muted;
        float volume;
        bool cross;
    } cases[] = {{true, 1.0f, true}, {false, 1.0f, false}, {false, 0.0f, true}, {false, 0.5f, false}};
    for (const auto& c : cases) {
        engine.muted = c.muted;
        engine.volume = c.volume;
        PaintNow();
        const ClientPicture picture(main_);
        EXPECT_EQ(Any(picture, crossArm, kGlyph), c.cross) << "muted=" << c.muted << " volume=" << c.volume;
        // The speaker body is drawn in every case.
        EXPECT_TRUE(Any(picture, {cx - 7, cy - 2, cx - 4, cy + 2}, kGlyph)) << "the speaker";
        // The lower arm mirrors the upper one below the centre line.
        EXPECT_EQ(Any(picture, {cx + 10, cy + 2, cx + 13, cy + 5}, kGlyph), c.cross) << "lower arm";
    }
}

// The knee sits at 0.6 of the slider, rounded to the nearest pixel: m = 100 gives 60.5, so left +
// 60; m = 101 gives 61.1, so left + 61.
TEST_F(ControlBarTest, VolumeSliderBoostAndKneeOnlyWithTheSessionEngine) {
    const BarRect slider = Layout().volumeSlider;
    const int m = slider.right - slider.left, cy = (slider.top + slider.bottom) / 2;
    const int k = slider.left + static_cast<int>(m * 0.6 + 0.5);
    const struct {
        EngineKind kind;
        float volume;
        bool knee;
        bool boost;
    } cases[] = {{EngineKind::Session, 4.0f, true, true},
                 {EngineKind::Session, 0.5f, true, false},
                 {EngineKind::MFPlay, 1.0f, false, false}};
    // Only the Session engine draws the knee; the boost colour at the right end needs a volume
    // above it as well (4.0, not 0.5). The left end keeps the accent colour throughout.
    for (const auto& c : cases) {
        engine.engineKind = c.kind;
        engine.volume = c.volume;
        PaintNow();
        const ClientPicture picture(main_);
        EXPECT_EQ(picture.At(k, slider.top - 2) == kKnee, c.knee) << RgbAt(picture, k, slider.top - 2);
        EXPECT_EQ(picture.At(slider.right - 2, cy) == kBoost, c.boost) << RgbAt(picture, slider.right - 2, cy);
        EXPECT_EQ(picture.At(slider.left + 1, cy), kAccent) << RgbAt(picture, slider.left + 1, cy);
    }
}

// Each press is a down and an up at the zone's centre, sent synchronously.
TEST_F(ControlBarTest, ButtonPressesReachTheirCommands) {
    const ControlBarLayout l = Layout();
    const auto press = [&](const BarRect& r) {
        Send(WM_LBUTTONDOWN, r.CentreX(), r.CentreY());
        Send(WM_LBUTTONUP, r.CentreX(), r.CentreY());
    };
    // Starting from the fixture's default TransportState, one press moves repeatMode to 1.
    press(l.repeatButton);
    EXPECT_EQ(transport.repeatMode, 1);
    press(l.muteButton);
    EXPECT_TRUE(engine.muted);
    press(l.muteButton);
    EXPECT_FALSE(engine.muted);
    // The playlist button toggles both the flag and the panel window's visibility.
    press(l.playlistButton);
    EXPECT_TRUE(shell.playlistVisible);
    EXPECT_TRUE(IsWindowVisible(ui.panel));
    press(l.playlistButton);
    EXPECT_FALSE(shell.playlistVisible);
    // With both points set and the loop active, an A-B press clears the points to negative values
    // and switches the loop off.
    transport.loopStart = 3;
    transport.loopEnd = 9;
    transport.loopActive = true;
    press(l.abButton); // both points set: the press clears them
    EXPECT_LT(transport.loopStart, 0);
    EXPECT_LT(transport.loopEnd, 0);
    EXPECT_FALSE(transport.loopActive);
}

// A press on play holds mouseMode 3 and captures the mouse until release; TearDown releases the
// capture if the test stops midway.
TEST_F(ControlBarTest, PlayButtonIsHeldUntilRelease) {
    const BarRect play = Layout().playButton;
    Send(WM_LBUTTONDOWN, play.CentreX(), play.CentreY());
    EXPECT_EQ(shell.mouseMode, 3);
    EXPECT_EQ(GetCapture(), main_);
    Send(WM_LBUTTONUP, play.CentreX(), play.CentreY());
    EXPECT_EQ(shell.mouseMode, 0);
    EXPECT_NE(GetCapture(), main_);
}

// The press sets the volume at once, ten pixels above the slider.
TEST_F(ControlBarTest, VolumeDragFollowsThePointer) {
    const BarRect slider = Layout().volumeSlider;
    const int w = slider.right - slider.left;
    Send(WM_LBUTTONDOWN, slider.left + w / 4, slider.top - 10); // the area grown above the slider
    EXPECT_EQ(shell.mouseMode, 2);
    // The kept volume is rounded to hundredths.
    EXPECT_NEAR(engine.volume, SliderToGain(static_cast<double>(w / 4) / w), 0.005);
    EXPECT_GT(engine.volume, 0.1f);
    // 100 pixels past either end clamps to the end: the right end gives SliderToGain(1.0), above
    // 1, and the left end gives 0.
    Send(WM_MOUSEMOVE, slider.right + 100, slider.top);
    EXPECT_NEAR(engine.volume, SliderToGain(1.0), 0.005);
    EXPECT_GT(engine.volume, 1.0f);
    Send(WM_MOUSEMOVE, slider.left - 100, slider.top);
    EXPECT_NEAR(engine.volume, 0.0, 0.005);
    Send(WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(shell.mouseMode, 0);
}

// A close time of now makes the next press count as coming straight after the menu closed; the
// press consumes that time, setting it to 0, and opens no menu.
TEST_F(ControlBarTest, SpeedPressRightAfterItsMenuClosedOpensNothing) {
    const BarRect speed = Layout().speedButton;
    speedMenuClosedTick = GetTickCount64();
    Send(WM_LBUTTONDOWN, speed.CentreX(), speed.CentreY());
    EXPECT_EQ(speedMenuClosedTick, 0u);
    EXPECT_FALSE(shell.menuOpen);
}

// The seek bar's centre reports kZoneNone, so it is not a hover zone.
TEST_F(ControlBarTest, HoverFollowsTheZones) {
    const ControlBarLayout l = Layout();
    const struct {
        BarRect where;
        int zone;
    } cases[] = {{l.playButton, kZonePlay}, {l.muteButton, kZoneMute}, {l.seekBar, kZoneNone}};
    for (const auto& c : cases) {
        // hoverStartTick is zeroed before each move, so a non-zero value afterwards proves the
        // move set it.
        shell.hoverStartTick = 0;
        Send(WM_MOUSEMOVE, c.where.CentreX(), c.where.CentreY());
        EXPECT_EQ(shell.hoverControl, c.zone);
        EXPECT_NE(shell.hoverStartTick, 0u) << "a new zone restarts the tooltip delay";
        shell.hoverStartTick = 0;
        // One pixel to the right stays within the same zone.
        Send(WM_MOUSEMOVE, c.where.CentreX() + 1, c.where.CentreY());
        EXPECT_EQ(shell.hoverStartTick, 0u) << "the same zone changes nothing";
    }
}

// The strip is filled red through a window DC and PaintControlBar is called directly on that DC,
// so red left at the sample point shows nothing was painted there.
TEST_F(ControlBarTest, NothingPaintedInFullscreenWhileTheControlsAreHidden) {
    const ControlBarLayout l = Layout();
    HDC dc = GetDC(main_);
    // The strip runs from the client's left edge to the fullscreen button, 66 pixels up from the
    // button row's bottom.
    const RECT strip{0, l.playButton.bottom - 66, l.fullscreenButton.right, l.playButton.bottom};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &strip, red);
    DeleteObject(red);
    shell.isFullscreen = true;
    shell.controlsShown = false;
    PaintControlBar(main_, dc);
    EXPECT_EQ(GetPixel(dc, l.abButton.right + 4, l.playButton.bottom - 3), RGB(255, 0, 0));
    shell.isFullscreen = false;
    shell.controlsShown = true;
    PaintControlBar(main_, dc);
    EXPECT_EQ(GetPixel(dc, l.abButton.right + 4, l.playButton.bottom - 3), kBar);
    ReleaseDC(main_, dc);
}

// Paints into a 60 x 60 memory bitmap, away from the window. Rows 10 to 43 of {10,10,44,44} are
// the gradient, rows 9 and 44 stay black, and radius 14 leaves the corner pixel (10,10) unpainted.
TEST_F(ControlBarTest, RoundedGradientRowsAndClipRestored) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 60, 60);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, 60, 60};
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(dc, &all, black);
    FillRoundedGradient(dc, {10, 10, 44, 44}, 14);
    const struct {
        int x, y;
        COLORREF colour;
    } cases[] = {
        {27, 10, kGradientTop},      {27, 43, kAccent},      {27, 9, RGB(0, 0, 0)},
        {27, 44, RGB(0, 0, 0)},      {10, 10, RGB(0, 0, 0)}, // the rounded corner is left out
        {10, 27, RGB(19, 184, 255)},                         // row 17 of 34: g = 17 * 255 / 33 = 131
        {43, 27, RGB(19, 184, 255)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPixel(dc, c.x, c.y), c.colour)
            << c.x << "," << c.y << " " << Rgb(GetPixel(dc, c.x, c.y));
    FillRect(dc, &all, black); // the clip is gone again: the whole bitmap is filled
    EXPECT_EQ(GetPixel(dc, 27, 27), RGB(0, 0, 0));
    // A rectangle of zero width and one of zero height both leave (5,5), their shared corner,
    // black.
    FillRoundedGradient(dc, {5, 5, 5, 30}, 4); // empty: nothing drawn
    FillRoundedGradient(dc, {5, 30, 30, 30}, 4);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));
    // The old bitmap is selected back before the new one is deleted, because GDI will not delete a
    // bitmap still selected into a DC.
    DeleteObject(black);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}


// Loop points, a known duration and repeatMode 2 make the painter draw every element.
TEST_F(ControlBarTest, PaintingLeaksNoGdiObject) {
    engine.durationSec = 200;
    transport.loopStart = 50;
    transport.loopEnd = 150;
    transport.repeatMode = 2; // every glyph with its font
    // The first paint runs before the baseline, so objects made once and kept are already counted
    // in it; fifty more paints must leave the count unchanged.
    PaintNow();
    const long before = GdiObjectLevel();
    for (int i = 0; i < 50; ++i)
        PaintNow();
    EXPECT_EQ(GdiObjectLevel(), before);

    // The measure itself sees a single object left behind.
    HBRUSH leaked = CreateSolidBrush(RGB(4, 5, 6));
    // The measure sees a single extra brush, so an equal count means no paint left one behind.
    EXPECT_GT(GdiObjectLevel(), before);
    DeleteObject(leaked);
}

} // namespace

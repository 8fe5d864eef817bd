// Real playback through Media Foundation (under Wine: its GStreamer back end, audio into a
// PulseAudio null sink) of short clips that scripts/make-test-media.sh makes at test time.
#include <gtest/gtest.h>

#include <windows.h>
#include <mfapi.h>
#include <objbase.h>

#include <cstdlib>

#include "base/wide_win.h"
#include "engine/engine_state.h"
#include "engine/engine_win.h"
#include "engine/mfplay_win.h"
#include "engine/session/session_engine_win.h"
#include "engine/video/frame_sink_win.h"
#include "i18n/i18n_win.h"
#include "playlist/playlist_state.h"
#include "tests/wine/playback_fixture_win.h"
#include "tests/wine/test_support_win.h"
#include "ui/main_window_win.h"
#include "ui/shell_state.h"

namespace {

// Registering at namespace scope makes gtest run this environment's SetUp, which starts COM and
// Media Foundation, before any test, and its TearDown after the last one; the constant exists only
// so the call can run during static initialisation.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new MediaFoundationEnvironment);

// The clips play one after another in the same window; PlayToEnd returns true only once
// engine.paused is set, so a clip that ends with a status message fails the ASSERT and stops the
// loop at that clip.
TEST_F(PlaybackTest, SessionEnginePlaysEachKindOfClipToTheEnd) {
    const struct {
        const wchar_t* file;
        bool hasVideo;
    } clips[] = {
        {L"h264_aac.mp4", true}, {L"vp8_vorbis.webm", true}, {L"vp9_opus.webm", true},
        {L"tone48k.wav", false}, {L"music.m4a", false},
    };
    for (const auto& clip : clips) {
        // The painted-frame count keeps growing across clips, so each video clip is measured
        // against the count taken just before it, not against zero.
        const long paintedBefore = PaintedVideoFrames();
        ASSERT_TRUE(PlayToEnd({MediaPath(clip.file)})) << Utf8FromWide(clip.file) << " "
                                                       << Utf16ToUtf8Test(engine.statusText);
        EXPECT_TRUE(engine.statusText.empty());
        EXPECT_EQ(engine.hasVideo, clip.hasVideo) << Utf8FromWide(clip.file);
        // Every generated clip lasts about 2 s, so any duration from 1.7 to 2.3 passes.
        EXPECT_NEAR(engine.durationSec, 2.0, 0.3) << Utf8FromWide(clip.file);
        EXPECT_EQ(IsWindowVisible(ui.music) != FALSE, !clip.hasVideo) << "music view for audio only";
        if (clip.hasVideo) {
            // More than 10 converted frames over a clip of about 2 s shows that the sink kept
            // converting frames, not just the first one.
            EXPECT_GT(sessionEngine->frameSink->ConvertedFrames(), 10) << Utf8FromWide(clip.file);
            EXPECT_GT(PaintedVideoFrames(), paintedBefore) << Utf8FromWide(clip.file);
        }
    }
}

TEST_F(PlaybackTest, PictureIsLetterboxedWithTheClipsColour) {
    playlist = {MediaPath(L"solid43.mp4")};
    OpenItem(0);
    // More than five converted frames means the sink already holds a picture before playback is
    // paused and the window is sampled.
    ASSERT_TRUE(WaitUntil([] { return sessionEngine && sessionEngine->frameSink->ConvertedFrames() > 5; }, 20000));
    PlayPause(); // hold the picture still
    InvalidateRect(ui.video, nullptr, FALSE);
    UpdateWindow(ui.video);
    RECT rc;
    GetClientRect(ui.video, &rc);
    HDC dc = GetDC(ui.video);
    const COLORREF centre = GetPixel(dc, rc.right / 2, rc.bottom / 2);
    const COLORREF leftBar = GetPixel(dc, 10, rc.bottom / 2);
    const COLORREF rightBar = GetPixel(dc, rc.right - 10, rc.bottom / 2);
    // A 4:3 picture fitted to the full height is height * 4 / 3 wide; in a client area 1000 by
    // 600, that is 800, so the picture starts at (1000 - 800) / 2 = 100 and the sample is taken at
    // x = 103.
    const int pictureWidth = rc.bottom * 4 / 3;
    const COLORREF insideLeftEdge = GetPixel(dc, (rc.right - pictureWidth) / 2 + 3, rc.bottom / 2);
    ReleaseDC(ui.video, dc);
    // This check runs after the samples are taken, but the bar samples at x = 10 and rc.right - 10
    // only fall outside the picture if the area is at least 40 pixels wider than 4:3.
    ASSERT_GT(rc.right, rc.bottom * 4 / 3 + 40) << "the window is wider than 4:3";
    for (const COLORREF c : {centre, insideLeftEdge}) {
        // Each channel may differ from the clip's colour by up to 12.
        EXPECT_NEAR(GetRValue(c), 0x20, 12);
        EXPECT_NEAR(GetGValue(c), 0x50, 12);
        EXPECT_NEAR(GetBValue(c), 0xC0, 12);
    }
    // The bars beside the picture must be exactly black, with no tolerance.
    EXPECT_EQ(leftBar, RGB(0, 0, 0));
    EXPECT_EQ(rightBar, RGB(0, 0, 0));
}

TEST_F(PlaybackTest, GarbageFileSaysItCannotBeOpened) {
    playlist = {MediaPath(L"garbage.mp4")};
    OpenItem(0);
    // examining is already true when OpenItem returns, so the open returns before the file has
    // been examined.
    EXPECT_TRUE(engine.examining) << "the file is examined off the window's thread";
    ASSERT_TRUE(WaitUntil([] { return !engine.examining; }, 20000));
    // The message is compared with I18nText's result, so the check holds in whatever language that
    // function uses.
    EXPECT_EQ(engine.statusText, U16(I18nText(L"이 파일을 열 수 없습니다.")));
    EXPECT_EQ(sessionEngine, nullptr);
    EXPECT_EQ(currentIndex, 0) << "a failed open leaves the item current";
    // Pumping for 600 ms lets the window's timer run several times after the failure; the window
    // must still exist afterwards.
    PumpMessagesFor(600); // the window keeps running its tick
    EXPECT_TRUE(IsWindow(main_));
}

TEST_F(PlaybackTest, PlayPauseBeforeReadyStartsPaused) {
    playlist = {MediaPath(L"h264_aac.mp4")};
    OpenItem(0);
    PlayPause(); // the topology is not ready yet: only the wish is recorded
    EXPECT_TRUE(engine.paused);
    // Pumping for 1.2 s after the session is ready and then reading a clock under 0.3 s shows that
    // the recorded pause held.
    ASSERT_TRUE(WaitUntil([] { return sessionEngine && sessionEngine->ready; }, 20000));
    PumpMessagesFor(1200);
    EXPECT_LT(SessionClockSeconds(), 0.3) << "held at the start";
}

// Wine 8's session ignores Start(position) while it runs (it moves only after Pause or Stop), so
// the return to 0 is checked from a paused session; from a running one only the hold is.
TEST_F(PlaybackTest, StopThenPlayPauseStartsAgainFromZero) {
    playlist = {MediaPath(L"h264_aac.mp4")};
    OpenItem(0);
    // Playing past 1 s first means a clock under 0.9 later can only come from a restart at 0.
    ASSERT_TRUE(WaitUntil([] { return SessionClockSeconds() > 1.0; }, 20000));
    PlayPause();
    ASSERT_TRUE(engine.paused);
    // Stop is called while the session is paused; it keeps the pause and sets the seek target to
    // 0.
    Stop();
    EXPECT_TRUE(engine.paused);
    EXPECT_EQ(engine.seekTargetSec, 0);
    PumpMessagesFor(300);
    PlayPause();
    EXPECT_FALSE(engine.paused);
    PumpMessagesFor(300);
    // After 300 ms of play from 0, the clock should be near 0.3; a resume from past 1.0 would
    // exceed 0.9.
    EXPECT_LT(SessionClockSeconds(), 0.9);
}

TEST_F(PlaybackTest, StopWhilePlayingHoldsThePicture) {
    playlist = {MediaPath(L"h264_aac.mp4")};
    OpenItem(0);
    ASSERT_TRUE(WaitUntil([] { return SessionClockSeconds() > 0.5; }, 20000));
    Stop();
    EXPECT_TRUE(engine.paused);
    PumpMessagesFor(200);
    const double held = SessionClockSeconds();
    PumpMessagesFor(500);
    // Over 500 ms of pumping, the clock may move by no more than 0.05 s.
    EXPECT_NEAR(SessionClockSeconds(), held, 0.05);
}

} // namespace

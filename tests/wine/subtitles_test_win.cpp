// Subtitles of the current video against the real file system and window messages: sidecars in
// the video's folder and a Subs folder, and subtitle files dropped on the window.
#include <gtest/gtest.h>

#include <windows.h>

#include "base/wide_win.h"
#include "engine/engine_state.h"
#include "playlist/playlist_state.h"
#include "tests/wine/main_window_fixture_win.h"
#include "tests/wine/test_support_win.h"
#include "i18n/i18n_win.h"
#include "ui/commands_win.h"
#include "ui/main_window_win.h"
#include "ui/osd_win.h"
#include "ui/subtitles_win.h"

namespace {

// One SRT cue from 1 to 4 seconds with CRLF line ends. The blank line ends the cue.
const char kCue[] = "1\r\n00:00:01,000 --> 00:00:04,000\r\nHello\r\n\r\n";

class SubtitlesTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        video_ = folder_.File(L"clip.mp4");
        ASSERT_TRUE(WriteWholeFile(video_, "not played here"));
        playlist = {U16(video_.c_str())};
        currentIndex = 0;
        engine.hasVideo = true;
        SubtitlesForNewMedia();
    }
    void TearDown() override {
        SubtitlesForNewMedia(); // no reading outlives the test
        MainWindowFixture::TearDown();
    }
    bool WaitForTracks(size_t count) {
        // Tracks are read in the background, so this pumps messages until the track count reaches
        // count or five seconds pass.
        return WaitUntil([&] { return CurrentSubtitles().Tracks().size() == count; }, 5000);
    }

    TempFolder folder_;
    std::wstring video_;
};

TEST_F(SubtitlesTest, SidecarsOfTheFolderAndItsSubsFolderAreListed) {
    // The folder is created in upper case; the track list below shows the Subs folder is still
    // searched. clip.part2.srt belongs to another video, and the garbage file is unreadable;
    // neither is listed.
    CreateDirectoryW(folder_.File(L"SUBS").c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(folder_.File(L"clip.fr.srt"), kCue));
    ASSERT_TRUE(WriteWholeFile(folder_.File(L"SUBS\\clip.en.srt"), kCue));
    ASSERT_TRUE(WriteWholeFile(folder_.File(L"clip.part2.srt"), kCue)); // another video's
    ASSERT_TRUE(WriteWholeFile(folder_.File(L"clip.de.srt"), std::string("\x00\x01\xff\xfe garbage", 12)));
    SubtitlesMediaReady();
    ASSERT_TRUE(WaitForTracks(2));
    const auto& tracks = CurrentSubtitles().Tracks();
    // The video's own folder comes first, then the Subs folder.
    EXPECT_EQ(tracks[0].file, u"clip.fr.srt");
    EXPECT_EQ(tracks[1].file, u"clip.en.srt");
    EXPECT_EQ(CurrentSubtitles().Active(), 1) << "the interface language's track shows";
    // A second ready notice for the same media must not read or add the tracks again.
    SubtitlesMediaReady();
    PumpMessagesFor(300);
    EXPECT_EQ(CurrentSubtitles().Tracks().size(), 2u) << "read once per media";
}

TEST_F(SubtitlesTest, ADroppedSubtitleFileIsUsedForTheVideo) {
    ASSERT_TRUE(WriteWholeFile(folder_.File(L"picked.srt"), kCue));
    SendMessageW(ui.video, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeFileDrop({folder_.File(L"picked.srt")})), 0);
    ASSERT_TRUE(WaitForTracks(1));
    EXPECT_EQ(CurrentSubtitles().Active(), 0);
    EXPECT_EQ(CurrentSubtitles().Tracks()[0].origin, SubtitleOrigin::UserFile);
    EXPECT_EQ(playlist.size(), 1u) << "the subtitle file is not a playlist item";
    EXPECT_NE(osd.text.find(u"picked.srt"), std::u16string::npos) << "the OSD names it";

    // A file of 4096 bytes of 0x01 has nothing readable. Its drop only raises the OSD count, and
    // the earlier track stays listed and active.
    ASSERT_TRUE(WriteWholeFile(folder_.File(L"binary.srt"), std::string(4096, '\x01')));
    const long shown = osd.count;
    SendMessageW(ui.main, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeFileDrop({folder_.File(L"binary.srt")})), 0);
    ASSERT_TRUE(WaitUntil([&] { return osd.count > shown; }, 5000));
    EXPECT_EQ(CurrentSubtitles().Tracks().size(), 1u) << "nothing readable, nothing listed";
    EXPECT_EQ(CurrentSubtitles().Active(), 0);

    const std::u16string picked = U16(folder_.File(L"picked.srt").c_str());
    // Two files, or a video-less current item, are refused and left for the playlist to handle.
    EXPECT_FALSE(TakeSubtitleFiles({picked, U16(folder_.File(L"b.mp4").c_str())})) << "two files are for the playlist";
    engine.hasVideo = false;
    EXPECT_FALSE(TakeSubtitleFiles({picked})) << "music: a subtitle file is no use, the playlist decides";
}

// The submenu lists Off and each track, checks the shown one, grays what cannot act; its
// commands and V tell the user in the OSD.
TEST_F(SubtitlesTest, SubmenuAndKeysFollowTheTracks) {
    // With no tracks yet, V shows the "none" text.
    CycleSubtitleTrack();
    EXPECT_EQ(osd.text, U16(I18nText(L"자막이 없습니다")));
    ASSERT_TRUE(WriteWholeFile(folder_.File(L"picked.srt"), kCue));
    ASSERT_TRUE(TakeSubtitleFiles({U16(folder_.File(L"picked.srt").c_str())}));
    ASSERT_TRUE(WaitForTracks(1));
    HMENU menu = BuildContextMenu();
    auto text = [&](int command) {
        wchar_t buffer[256] = L"";
        GetMenuStringW(menu, static_cast<UINT>(command), buffer, 256, MF_BYCOMMAND);
        return std::wstring(buffer);
    };
    auto state = [&](int command) { return GetMenuState(menu, static_cast<UINT>(command), MF_BYCOMMAND); };
    // A track's label is the catalog's numbered track text, then the format and the file name,
    // separated by middle dots.
    EXPECT_EQ(text(CMD_SUBTITLE_TRACK_FIRST), std::wstring(I18nFormat(L"트랙 %d", 1)) + L" \u00B7 SRT \u00B7 picked.srt");
    EXPECT_TRUE(state(CMD_SUBTITLE_TRACK_FIRST) & MF_CHECKED);
    EXPECT_FALSE(state(CMD_SUBTITLES_OFF) & MF_CHECKED);
    EXPECT_FALSE(state(CMD_SUBTITLE_DELAY_MORE) & MF_GRAYED);
    EXPECT_FALSE(state(CMD_SUBTITLE_LOAD) & MF_GRAYED);
    DestroyMenu(menu);

    DispatchCommand(CMD_SUBTITLES_OFF);
    EXPECT_EQ(CurrentSubtitles().Active(), -1);
    EXPECT_EQ(osd.text, U16(I18nFormat(L"자막: %ls", I18nText(L"끔")).c_str()));
    DispatchCommand(CMD_SUBTITLE_DELAY_LESS);
    // One "less" step moves the delay from 0 to −50 ms.
    EXPECT_EQ(CurrentSubtitles().DelayMs(), -50);
    EXPECT_EQ(osd.text, U16(I18nFormat(L"자막 지연: %d ms", -50).c_str()));
    // V from Off goes back to the first track.
    CycleSubtitleTrack();
    EXPECT_EQ(CurrentSubtitles().Active(), 0);
    engine.hasVideo = false;
    // The state lambda captures menu by reference, so it reads the newly built menu.
    menu = BuildContextMenu();
    EXPECT_TRUE(state(CMD_SUBTITLE_LOAD) & MF_GRAYED) << "nothing to load subtitles for";
    DestroyMenu(menu);
    SubtitlesForNewMedia();
    EXPECT_EQ(CurrentSubtitles().DelayMs(), 0) << "the delay belongs to the file it was set for";
}

} // namespace

// Subtitles of the current video against the real file system and window messages: sidecars in
// the video's folder and a Subs folder, and subtitle files dropped on the window.
#include <gtest/gtest.h>

#include <windows.h>

#include "base/wide_win.h"
#include "engine/engine_state.h"
#include "playlist/playlist_state.h"
#include "tests/wine/main_window_fixture_win.h"
#include "tests/wine/test_support_win.h"
#include "ui/main_window_win.h"
#include "ui/osd_win.h"
#include "ui/subtitles_win.h"

namespace {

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
        return WaitUntil([&] { return CurrentSubtitles().Tracks().size() == count; }, 5000);
    }

    TempFolder folder_;
    std::wstring video_;
};

TEST_F(SubtitlesTest, SidecarsOfTheFolderAndItsSubsFolderAreListed) {
    CreateDirectoryW(folder_.File(L"SUBS").c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(folder_.File(L"clip.fr.srt"), kCue));
    ASSERT_TRUE(WriteWholeFile(folder_.File(L"SUBS\\clip.en.srt"), kCue));
    ASSERT_TRUE(WriteWholeFile(folder_.File(L"clip.part2.srt"), kCue)); // another video's
    ASSERT_TRUE(WriteWholeFile(folder_.File(L"clip.de.srt"), std::string("\x00\x01\xff\xfe garbage", 12)));
    SubtitlesMediaReady();
    ASSERT_TRUE(WaitForTracks(2));
    const auto& tracks = CurrentSubtitles().Tracks();
    EXPECT_EQ(tracks[0].file, u"clip.fr.srt");
    EXPECT_EQ(tracks[1].file, u"clip.en.srt");
    EXPECT_EQ(CurrentSubtitles().Active(), 1) << "the interface language's track shows";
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

    ASSERT_TRUE(WriteWholeFile(folder_.File(L"binary.srt"), std::string(4096, '\x01')));
    const long shown = osd.count;
    SendMessageW(ui.main, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeFileDrop({folder_.File(L"binary.srt")})), 0);
    ASSERT_TRUE(WaitUntil([&] { return osd.count > shown; }, 5000));
    EXPECT_EQ(CurrentSubtitles().Tracks().size(), 1u) << "nothing readable, nothing listed";
    EXPECT_EQ(CurrentSubtitles().Active(), 0);

    const std::u16string picked = U16(folder_.File(L"picked.srt").c_str());
    EXPECT_FALSE(TakeSubtitleFiles({picked, U16(folder_.File(L"b.mp4").c_str())})) << "two files are for the playlist";
    engine.hasVideo = false;
    EXPECT_FALSE(TakeSubtitleFiles({picked})) << "music: a subtitle file is no use, the playlist decides";
}

} // namespace

// The commands and menus in a real main window of the test process: what the built menus check
// and gray, and what the commands change.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "base/wide_win.h"
#include "diag/ui_text_win.h"
#include "i18n/i18n_win.h"
#include "tests/wine/main_window_fixture_win.h"
#include "tests/wine/test_support_win.h"
#include "ui/audio_tracks_win.h"
#include "ui/commands_win.h"
#include "ui/osd_win.h"
#include "ui/transport_state.h"

namespace {

// Drives a real main window from MainWindowFixture through its menu builders and command dispatch.
// It inspects the built menus by command id with GetMenuState and GetMenuStringW, and checks the
// engine, transport and OSD state the commands change. CommandsTest resets the transport before
// each test and destroys whatever menu_ holds at teardown. A test that rebuilds a menu must
// therefore destroy the old one first and leave menu_ holding the newest, or null. Expected texts
// come from I18nText and I18nFormat of the same source keys, so the checks hold in whichever
// language the catalog loads.
class CommandsTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        transport = TransportState{};
    }
    void TearDown() override {
        if (menu_)
            DestroyMenu(menu_);
        MainWindowFixture::TearDown();
    }
    // The state of a command's entry, found in any submenu.
    UINT State(int command) { return GetMenuState(menu_, static_cast<UINT>(command), MF_BYCOMMAND); }
    // GetMenuState returns 0xFFFFFFFF for a command that is absent, and the Exit check below
    // compares against that value.
    bool Checked(int command) { return (State(command) & MF_CHECKED) != 0; }
    bool Grayed(int command) { return (State(command) & MF_GRAYED) != 0; }
    // The buffer holds 128 characters, and a longer entry text is cut to fit.
    std::wstring Text(int command) {
        wchar_t text[128] = L"";
        GetMenuStringW(menu_, static_cast<UINT>(command), text, 128, MF_BYCOMMAND);
        return text;
    }
    HMENU menu_ = nullptr;
};

TEST_F(CommandsTest, ContextMenuChecksAndGraysFollowTheState) {
    engine.paused = true;
    engine.muted = true;
    engine.speed = 1.5f;
    transport.repeatMode = 2;
    transport.loopStart = 10; // A set, B unset
    shell.playlistVisible = true;
    menu_ = BuildContextMenu();
    // While paused, the play/pause entry offers Play, with its key after a tab.
    EXPECT_EQ(Text(CMD_PLAY_PAUSE), I18nText(L"재생\tSpace")) << "paused: the entry offers Play";
    EXPECT_TRUE(Checked(CMD_REPEAT_ONE));
    EXPECT_FALSE(Checked(CMD_REPEAT_OFF));
    EXPECT_FALSE(Checked(CMD_REPEAT_ALL));
    // Toggle stays grayed until both A and B are set, while Clear becomes available once A alone
    // is set.
    EXPECT_TRUE(Grayed(CMD_LOOP_TOGGLE)) << "B unset";
    EXPECT_FALSE(Grayed(CMD_LOOP_CLEAR)) << "A set";
    EXPECT_TRUE(Checked(CMD_MUTE));
    EXPECT_TRUE(Checked(CMD_PLAYLIST_PANEL));
    EXPECT_FALSE(Checked(CMD_FULLSCREEN));
    EXPECT_TRUE(Checked(CMD_SPEED_1_5));
    EXPECT_FALSE(Checked(CMD_SPEED_1_0));
    EXPECT_NE(State(CMD_EXIT), 0xFFFFFFFFu) << "Exit is there";

    // Each new state gets its menu rebuilt, because a built menu does not follow later changes.
    DestroyMenu(menu_);
    engine.paused = false;
    transport = TransportState{};
    transport.loopStart = 5;
    transport.loopEnd = 9;
    transport.loopActive = true;
    menu_ = BuildContextMenu();
    EXPECT_EQ(Text(CMD_PLAY_PAUSE), I18nText(L"일시 정지\tSpace"));
    EXPECT_TRUE(Checked(CMD_REPEAT_OFF));
    EXPECT_TRUE(Checked(CMD_LOOP_TOGGLE));
    EXPECT_FALSE(Grayed(CMD_LOOP_TOGGLE));

    DestroyMenu(menu_);
    transport = TransportState{};
    menu_ = BuildContextMenu();
    EXPECT_TRUE(Grayed(CMD_LOOP_CLEAR)) << "neither A nor B set";
}

TEST_F(CommandsTest, LeftToRightLanguagesKeepTheSystemsLayout) {
    ASSERT_FALSE(I18nIsRtl());
    EXPECT_EQ(UiMessageBoxStyle(MB_OK), static_cast<UINT>(MB_OK));
    EXPECT_EQ(UiMenuTrackFlags(TPM_RETURNCMD), static_cast<UINT>(TPM_RETURNCMD));
}

// 0.755 lies within a hundredth of 0.75 and checks that entry, while 0.76 is a full hundredth away
// and checks none. 1.1 and 0.25 match no entry at all.
TEST_F(CommandsTest, SpeedEntryCheckedOnlyWithinAHundredth) {
    const struct {
        float speed;
        int checked; // 0: none
    } cases[] = {{1.0f, CMD_SPEED_1_0}, {1.5f, CMD_SPEED_1_5}, {1.1f, 0}, {0.755f, CMD_SPEED_0_75},
                 {0.76f, 0},        {3.0f, CMD_SPEED_3_0}, {0.25f, 0}};
    for (const auto& c : cases) {
        engine.speed = c.speed;
        menu_ = BuildSpeedMenu();
        // Relies on the speed commands being numbered contiguously from CMD_SPEED_0_5 to
        // CMD_SPEED_3_0.
        for (int command = CMD_SPEED_0_5; command <= CMD_SPEED_3_0; ++command)
            EXPECT_EQ(Checked(command), command == c.checked) << c.speed << " entry " << command;
        DestroyMenu(menu_);
        // Cleared so TearDown does not destroy the same menu a second time.
        menu_ = nullptr;
    }
}

AudioTrack TrackOf(std::uint32_t stream, const char* language, const char* codec, std::uint32_t channels) {
    AudioTrack track;
    track.streamIndex = stream;
    track.info.kind = TrackKind::Audio;
    track.info.language = language;
    track.info.codec = codec;
    track.info.channels = channels;
    return track;
}

// The submenu names each track by its language in its own words, its codec and channels; with
// nothing playing that could switch, the entries are grayed and B says why.
TEST_F(CommandsTest, AudioTrackSubmenuAndTheCycleKeyExplainThemselves) {
    // The third track has no language, codec or channel count, so it can only be named by its
    // ordinal.
    engine.audioTracks = {TrackOf(0, "eng", "A_AAC", 2), TrackOf(1, "fre", "A_OPUS", 6), TrackOf(2, "", "", 0)};
    engine.audioTrackIndex = 1;
    menu_ = BuildContextMenu();
    const int first = CMD_AUDIO_TRACK_FIRST;
    // The language is shown by its own name, the codec in a short form, and the channel count
    // through the catalog's format.
    EXPECT_EQ(Text(first), L"English \u00B7 AAC \u00B7 " + std::wstring(I18nFormat(L"%d채널", 2)));
    EXPECT_EQ(Text(first + 1), L"Fran\u00E7ais \u00B7 Opus \u00B7 " + std::wstring(I18nFormat(L"%d채널", 6)));
    EXPECT_EQ(Text(first + 2), std::wstring(I18nFormat(L"트랙 %d", 3))) << "nothing known: its ordinal";
    EXPECT_TRUE(Checked(first + 1));
    EXPECT_FALSE(Checked(first));
    EXPECT_TRUE(Grayed(first)) << "no media plays: nothing can switch";
    // Tracks exist but none can switch, so the OSD explains why and the chosen index stays 1.
    CycleAudioTrack();
    EXPECT_EQ(osd.text, U16(I18nText(L"이 재생 엔진에서는 오디오 트랙을 바꿀 수 없습니다")));
    EXPECT_EQ(engine.audioTrackIndex, 1);
    // One track and then none, each with its own OSD message; with none, the index is -1.
    engine.audioTracks.resize(1);
    CycleAudioTrack();
    EXPECT_EQ(osd.text, U16(I18nText(L"오디오 트랙이 하나뿐입니다")));
    engine.audioTracks.clear();
    engine.audioTrackIndex = -1;
    CycleAudioTrack();
    EXPECT_EQ(osd.text, U16(I18nText(L"오디오 트랙이 없습니다")));
    DestroyMenu(menu_);
    // Rebuilt with no tracks, the submenu holds a single grayed entry saying so.
    menu_ = BuildContextMenu();
    EXPECT_TRUE(Grayed(first)) << "the one entry says there is none";
    EXPECT_EQ(Text(first), I18nText(L"오디오 트랙이 없습니다"));
}

TEST_F(CommandsTest, CommandsChangeTheTransportAndTellTheUser) {
    // Repeat all is repeatMode 1, and the OSD confirms it.
    DispatchCommand(CMD_REPEAT_ALL);
    EXPECT_EQ(transport.repeatMode, 1);
    EXPECT_EQ(osd.text, U16(I18nText(L"전체 반복")));
    DispatchCommand(CMD_SPEED_2_5);
    EXPECT_FLOAT_EQ(engine.speed, 2.5f);
    // The normal/previous command toggles between 1.0 and the last speed in use.
    DispatchCommand(CMD_SPEED_NORMAL_PREVIOUS);
    EXPECT_FLOAT_EQ(engine.speed, 1.0f);
    DispatchCommand(CMD_SPEED_NORMAL_PREVIOUS);
    EXPECT_FLOAT_EQ(engine.speed, 2.5f) << "back to the previous speed";
    // Slower takes 2.5 down to 2.4.
    DispatchCommand(CMD_SPEED_SLOWER);
    EXPECT_FLOAT_EQ(engine.speed, 2.4f);
    engine.volume = 1.0f;
    // Up raises 1.0 to 1.45, which the OSD shows as 145 percent.
    DispatchCommand(CMD_VOLUME_UP);
    EXPECT_FLOAT_EQ(engine.volume, 1.45f);
    EXPECT_EQ(osd.text, U16(I18nFormat(L"볼륨 %d%%", 145).c_str()));
    DispatchCommand(CMD_MUTE);
    EXPECT_TRUE(engine.muted);
    DispatchCommand(CMD_LOOP_TOGGLE);
    EXPECT_EQ(osd.text, U16(I18nText(L"먼저 A와 B 지점을 지정하세요"))) << "no points yet";
    const long shown = osd.count;
    // The count of OSD messages shown must stay the same, so an unknown command shows nothing.
    DispatchCommand(999);
    EXPECT_EQ(osd.count, shown) << "a number outside the table does nothing";
    DispatchCommand(CMD_EXIT);
    // Messages are pumped for 200 ms so the close that Exit starts can finish.
    PumpMessagesFor(200);
    EXPECT_FALSE(IsWindow(main_)) << "Exit closes the window";
}

} // namespace

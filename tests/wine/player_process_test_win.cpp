// Whole-program tests: the real "Jaskel Player.exe" started as a separate process.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/wine/test_support_win.h"

namespace {

// Every process start, exit and state wait in this file shares this 20 s limit.
constexpr DWORD kStartTimeoutMs = 20000;

// The test process plays a running first instance: it holds the singleton mutex and, when asked,
// owns a window of the player's class that records what arrives by WM_COPYDATA.
class FakeFirstInstance {
  public:
    // One WM_COPYDATA as the fake window received it; the bytes are copied because lpData is valid
    // only while the message is being handled.
    struct Received {
        ULONG_PTR dwData = 0;
        DWORD cbData = 0;
        std::string bytes;
    };

    // The mutex is created already owned, so a player started afterwards finds it held and acts as
    // a second start, even before any window exists.
    FakeFirstInstance() { mutex_ = CreateMutexW(nullptr, TRUE, L"Jaskel.MFPlayer.Singleton"); }

    // The window is destroyed before its class is unregistered, because a class with live windows
    // cannot be unregistered; received_ is static, so it is cleared here so the next test starts
    // with no messages.
    ~FakeFirstInstance() {
        if (window_)
            DestroyWindow(window_);
        UnregisterClassW(L"JaskelMFPlayer", GetModuleHandleW(nullptr));
        if (mutex_) {
            ReleaseMutex(mutex_);
            CloseHandle(mutex_);
        }
        received_.clear();
    }

    // The class name is the one FindProcessWindow uses to find the player's main window, so a
    // second start finds this window; when minimised is true, SW_SHOWMINNOACTIVE makes it iconic
    // without activating it, which lets a test see that the second start restores it.
    void CreateWindowNow(bool minimised = false) {
        WNDCLASSEXW wc{sizeof wc};
        wc.lpfnWndProc = Procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"JaskelMFPlayer";
        RegisterClassExW(&wc);
        window_ = CreateWindowExW(0, L"JaskelMFPlayer", L"first instance", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200,
                                  nullptr, nullptr, wc.hInstance, nullptr);
        ShowWindow(window_, minimised ? SW_SHOWMINNOACTIVE : SW_SHOW);
    }

    HWND Window() const { return window_; }
    const std::vector<Received>& ReceivedMessages() const { return received_; }

  private:
    // A window procedure must be a plain function, so it records into the static received_ and
    // returns TRUE to acknowledge the copy.
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COPYDATA) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            Received r;
            r.dwData = data->dwData;
            r.cbData = data->cbData;
            // Exactly cbData bytes are copied, including any terminating zero, so the tests
            // compare the raw payload.
            r.bytes.assign(static_cast<const char*>(data->lpData), data->cbData);
            received_.push_back(r);
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HANDLE mutex_ = nullptr;
    HWND window_ = nullptr;
    // It is shared by every instance, which works because each test creates at most one
    // FakeFirstInstance.
    static inline std::vector<Received> received_;
};

// The child writes its diagnostics into this folder, and ReadStateJson reads its state back from
// there.
std::vector<std::pair<std::wstring, std::wstring>> DiagEnvironment(const TempFolder& diag) {
    return {{L"JK_DIAG_DIR", diag.Path()}};
}

// A missing state file or a missing paintCount counts as nothing painted yet.
bool HasPainted(const TempFolder& diag) {
    const auto state = ReadStateJson(diag);
    return state && state->Number("paintCount").value_or(0) > 0;
}

// The UTF-16 code units are reinterpreted as their raw bytes, two per unit in memory order, to
// match a WM_COPYDATA payload byte for byte.
std::string Utf16Bytes(std::u16string_view units) {
    return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}


TEST(PlayerProcess, MainWindowAppearsPaintsAndClosesWithZero) {
    TempFolder diag;
    ChildProcess player;
    ASSERT_TRUE(player.Start(PlayerPath(), {}, DiagEnvironment(diag)));
    ASSERT_TRUE(WaitUntil([&] { return HasPainted(diag); }, kStartTimeoutMs)) << "no paint reported";

    HWND main = FindProcessWindow(player.Id(), L"JaskelMFPlayer");
    ASSERT_NE(main, nullptr);
    wchar_t title[64] = L"";
    GetWindowTextW(main, title, ARRAYSIZE(title));
    EXPECT_STREQ(title, L"Jaskel Player");
    RECT frame;
    GetWindowRect(main, &frame);
    // The outer frame of a fresh main window must be exactly 1000 by 660 pixels.
    EXPECT_EQ(frame.right - frame.left, 1000);
    EXPECT_EQ(frame.bottom - frame.top, 660);

    const auto state = ReadStateJson(diag);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->String("engineKind"), "session");
    EXPECT_EQ(state->Bool("probeMode"), false);
    EXPECT_EQ(state->Bool("windows.video.visible"), true);
    EXPECT_EQ(state->Bool("windows.music.visible"), false);
    EXPECT_EQ(state->Bool("windows.panel.visible"), false);
    RECT client;
    GetClientRect(main, &client);
    // The video area starts 36 pixels below the top, and its height leaves 36 above and 66 below;
    // a client area 620 high gives 518.
    EXPECT_EQ(state->Number("windows.video.y"), 36);
    EXPECT_EQ(state->Number("windows.video.width"), client.right);
    EXPECT_EQ(state->Number("windows.video.height"), client.bottom - 36 - 66);

    // The window is closed with WM_CLOSE instead of ending the process, so an exit code of 0 shows
    // an orderly shutdown.
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(player.WaitForExit(kStartTimeoutMs), 0u);
}

TEST(PlayerProcess, PictureShowsBlackVideoAreaBetweenTheBars) {
    TempFolder diag;
    ChildProcess player;
    ASSERT_TRUE(player.Start(PlayerPath(), {}, DiagEnvironment(diag)));
    ASSERT_TRUE(WaitUntil([&] { return HasPainted(diag); }, kStartTimeoutMs));
    HWND main = FindProcessWindow(player.Id(), L"JaskelMFPlayer");
    ASSERT_NE(main, nullptr);
    SetForegroundWindow(main);
    PumpMessagesFor(700); // a few ticks: every window has painted

    const auto state = ReadStateJson(diag);
    ASSERT_TRUE(state);
    const int top = static_cast<int>(state->Number("windows.video.y").value_or(-1));
    const int width = static_cast<int>(state->Number("windows.video.width").value_or(-1));
    const int height = static_cast<int>(state->Number("windows.video.height").value_or(-1));
    ASSERT_GT(width, 100);
    ASSERT_GT(height, 100);

    ClientPicture picture(main);
    const COLORREF bar = RGB(13, 14, 20);
    const COLORREF black = RGB(0, 0, 0);
    // The samples are the centre and two corners inset by 2 and 3 pixels, so every one of them
    // lies inside the video area.
    const POINT insidePicture[] = {{width / 2, top + height / 2}, {2, top + 2}, {width - 3, top + height - 3}};
    for (const POINT& p : insidePicture)
        EXPECT_EQ(picture.At(p.x, p.y), black) << p.x << "," << p.y;
    // top / 2 lies in the band above the video area, and top + height + 33 lies halfway into the
    // 66-pixel bar below it.
    EXPECT_EQ(picture.At(width / 2, top / 2), bar) << "title band";
    EXPECT_EQ(picture.At(width / 2, top + height + 33), bar) << "control bar";

    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(player.WaitForExit(kStartTimeoutMs), 0u);
}

// --lang de and -x are options, not files, so the second start sends no WM_COPYDATA and only
// brings the minimised first window back.
TEST(PlayerProcess, SecondStartWithoutFilesActivatesTheFirstAndSendsNothing) {
    FakeFirstInstance first;
    first.CreateWindowNow(/*minimised=*/true);
    ASSERT_TRUE(IsIconic(first.Window()));
    ChildProcess second;
    ASSERT_TRUE(second.Start(PlayerPath(), {L"--lang", L"de", L"-x"}));
    EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), 0u);
    EXPECT_TRUE(first.ReceivedMessages().empty());
    EXPECT_FALSE(IsIconic(first.Window())) << "the first window is restored";
}

// The folder gets a trailing backslash so a relative name can be appended directly;
// GetCurrentDirectoryW adds one only at a drive root such as C:\.
std::u16string CurrentFolder() {
    wchar_t folder[MAX_PATH] = L"";
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
    std::u16string path(reinterpret_cast<const char16_t*>(folder), length);
    if (!path.empty() && path.back() != u'\\')
        path += u'\\';
    return path;
}

// Relative paths mean the second start's own folder (it inherits this test's), which the running
// player does not share: they arrive whole.
TEST(PlayerProcess, SecondStartForwardsOnlyTheFilePathsMadeWhole) {
    FakeFirstInstance first;
    first.CreateWindowNow();
    ChildProcess second;
    // Two options (--lang with its value, and -x) sit among three paths: one bare name, one
    // relative path and one absolute path containing "..".
    ASSERT_TRUE(second.Start(PlayerPath(), {L"A", L"-x", L"--lang", L"de", L"sub\\B.mkv", L"C:\\x\\..\\C.mp4"}));
    EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), 0u);
    ASSERT_EQ(first.ReceivedMessages().size(), 1u);
    const auto& got = first.ReceivedMessages().front();
    // The message is tagged with dwData 1.
    EXPECT_EQ(got.dwData, 1u);
    const std::u16string here = CurrentFolder();
    // If the folder is C:\t\, the payload is C:\t\A, then C:\t\sub\B.mkv, then C:\C.mp4, separated
    // by newlines and ended by one zero unit; the options are dropped.
    const std::u16string expected = here + u"A\n" + here + u"sub\\B.mkv\nC:\\C.mp4" + std::u16string(1, u'\0');
    EXPECT_EQ(got.bytes, Utf16Bytes(expected));
}

TEST(PlayerProcess, NonAsciiPathsSurviveTheHandoff) {
    FakeFirstInstance first;
    first.CreateWindowNow();
    ChildProcess second;
    // The path has 15 code units: two Hangul letters and three accented letters each take one; the
    // expected string is built with length 16 so that its zero is kept, since the constructor
    // without a length would stop at that zero.
    ASSERT_TRUE(second.Start(PlayerPath(), {L"C:\\\uC74C\uC545\\\u00E9t\u00E9 1.mp3"}));
    EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), 0u);
    ASSERT_EQ(first.ReceivedMessages().size(), 1u);
    EXPECT_EQ(first.ReceivedMessages().front().bytes,
              Utf16Bytes(std::u16string(u"C:\\\uC74C\uC545\\\u00E9t\u00E9 1.mp3\0", 16)));
}

TEST(PlayerProcess, HeldMutexWaitsForTheWindowThenForwards) {
    FakeFirstInstance first; // mutex only: the first instance is "still starting"
    ChildProcess second;
    ASSERT_TRUE(second.Start(PlayerPath(), {L"C:\\x.mp4"}));
    // For 2 s only the mutex is held, so the second start must still be running and waiting for a
    // window to appear.
    PumpMessagesFor(2000);
    ASSERT_TRUE(second.Running()) << "the second start keeps looking for the window";
    first.CreateWindowNow();
    EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), 0u);
    ASSERT_EQ(first.ReceivedMessages().size(), 1u);
    // Nine code units: the 8 of the path and its terminating zero.
    EXPECT_EQ(first.ReceivedMessages().front().bytes, Utf16Bytes(std::u16string(u"C:\\x.mp4\0", 9)));
}

// The mutex stays held but no window ever appears, so the second start must give up, open its own
// main window and play on its own; the fake receives nothing.
TEST(PlayerProcess, HeldMutexWithoutWindowStartsAnIndependentPlayer) {
    FakeFirstInstance first; // never shows a window
    TempFolder diag;
    ChildProcess second;
    const ULONGLONG started = GetTickCount64();
    ASSERT_TRUE(second.Start(PlayerPath(), {L"C:\\x.mp4"}, DiagEnvironment(diag)));
    ASSERT_TRUE(WaitUntil([&] { return FindProcessWindow(second.Id(), L"JaskelMFPlayer") != nullptr; },
                          kStartTimeoutMs));
    EXPECT_GE(GetTickCount64() - started, 4000u) << "about 5 s of searching come first";
    ASSERT_TRUE(WaitUntil([&] { return HasPainted(diag); }, kStartTimeoutMs));
    PostMessageW(FindProcessWindow(second.Id(), L"JaskelMFPlayer"), WM_CLOSE, 0, 0);
    EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), 0u);
    EXPECT_TRUE(first.ReceivedMessages().empty());
}

TEST(PlayerProcess, HandoffReachesTheRealFirstInstance) {
    TempFolder diag;
    ChildProcess first;
    ASSERT_TRUE(first.Start(PlayerPath(), {}, DiagEnvironment(diag)));
    ASSERT_TRUE(WaitUntil([&] { return HasPainted(diag); }, kStartTimeoutMs));
    ChildProcess second;
    // --lang=fr is dropped from the hand-off, so the first instance records only the two paths, in
    // their order.
    ASSERT_TRUE(second.Start(PlayerPath(), {L"D:\\v\\one.mp4", L"--lang=fr", L"D:\\v\\two.mkv"}));
    EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), 0u);
    // The state file is polled until it reports one hand-off, rather than read once after the
    // second start exits.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto state = ReadStateJson(diag);
            return state && state->Number("handoffCount") == 1;
        },
        kStartTimeoutMs));
    const auto state = ReadStateJson(diag);
    const JsonValue* paths = state->Find("lastHandoff");
    ASSERT_NE(paths, nullptr);
    ASSERT_EQ(paths->items.size(), 2u);
    EXPECT_EQ(paths->items[0].text, "D:\\v\\one.mp4");
    EXPECT_EQ(paths->items[1].text, "D:\\v\\two.mkv");
    PostMessageW(FindProcessWindow(first.Id(), L"JaskelMFPlayer"), WM_CLOSE, 0, 0);
    EXPECT_EQ(first.WaitForExit(kStartTimeoutMs), 0u);
}

// If the variable is missing, a failure is recorded but a path beginning with a backslash is still
// returned, so the copy that follows fails as well.
std::wstring TestClip() {
    wchar_t folder[MAX_PATH * 2] = L"";
    if (!GetEnvironmentVariableW(L"JK_TEST_MEDIA", folder, ARRAYSIZE(folder)))
        ADD_FAILURE() << "JK_TEST_MEDIA is not set: run the tests through scripts/test.sh";
    return std::wstring(folder) + L"\\h264_aac.mp4";
}

// Returns the text of each playlist entry, or an empty list when the state has no playlist.
std::vector<std::string> PlaylistOf(const JsonValue& state) {
    std::vector<std::string> items;
    if (const JsonValue* list = state.Find("playlist")) {
        for (const auto& item : list->items)
            items.push_back(item.text);
    }
    return items;
}

// Three UTF-8 bytes per UTF-16 unit, plus one, is always enough, since a surrogate pair of two
// units needs only four; the string is cut to the count written, which is 0 if the conversion
// fails.
std::string Utf8(const std::wstring& text) {
    std::string out(text.size() * 3 + 1, '\0');
    out.resize(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(),
                                   static_cast<int>(out.size()), nullptr, nullptr));
    return out;
}

// Opening 2.mp4 alone lists its whole folder in number order (1, 2, 10) rather than text order (1,
// 10, 2), with 2.mp4 current at index 1.
TEST(PlayerProcess, OneFileListsItsFolderAndASecondStartAppends) {
    TempFolder media;
    for (const wchar_t* name : {L"1.mp4", L"10.mp4", L"2.mp4"})
        ASSERT_TRUE(CopyFileW(TestClip().c_str(), media.File(name).c_str(), FALSE));
    TempFolder diag;
    ChildProcess first;
    ASSERT_TRUE(first.Start(PlayerPath(), {media.File(L"2.mp4")}, DiagEnvironment(diag)));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto state = ReadStateJson(diag);
            return state && state->Bool("sessionReady") == true;
        },
        kStartTimeoutMs));
    auto state = ReadStateJson(diag);
    EXPECT_EQ(PlaylistOf(*state), (std::vector<std::string>{Utf8(media.File(L"1.mp4")), Utf8(media.File(L"2.mp4")),
                                                            Utf8(media.File(L"10.mp4"))}));
    EXPECT_EQ(state->Number("currentIndex"), 1);
    EXPECT_EQ(state->String("path"), Utf8(media.File(L"2.mp4")));

    ChildProcess second;
    // The second start appends its two paths to the three already listed, making five, and the
    // first appended one, at index 3, becomes current.
    ASSERT_TRUE(second.Start(PlayerPath(), {L"E:\\x\\a.mp4", L"E:\\x\\b.mkv"}));
    EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), 0u);
    ASSERT_TRUE(WaitUntil(
        [&] {
            state = ReadStateJson(diag);
            return state && state->Number("currentIndex") == 3;
        },
        kStartTimeoutMs));
    EXPECT_EQ(PlaylistOf(*state).size(), 5u);
    EXPECT_EQ(state->String("path"), "E:\\x\\a.mp4");
    PostMessageW(FindProcessWindow(first.Id(), L"JaskelMFPlayer"), WM_CLOSE, 0, 0);
    EXPECT_EQ(first.WaitForExit(kStartTimeoutMs), 0u);
}

TEST(PlayerProcess, CuelessWebmOpensRepaired) {
    std::wstring clip = TestClip();
    // The 12 characters of the clip's name are replaced at their last occurrence, keeping the
    // folder and swapping in the WebM clip beside it.
    clip.replace(clip.rfind(L"h264_aac.mp4"), 12, L"live_vp8_opus.webm");
    TempFolder diag;
    ChildProcess player;
    ASSERT_TRUE(player.Start(PlayerPath(), {clip}, DiagEnvironment(diag)));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto state = ReadStateJson(diag);
            return state && state->Bool("sessionReady") == true;
        },
        kStartTimeoutMs));
    const auto state = ReadStateJson(diag);
    EXPECT_EQ(state->Bool("webm.needsRepair"), true);
    EXPECT_EQ(state->Bool("webm.repaired"), true);
    // After repair, the state reports a duration of about 3 s, within 0.2.
    EXPECT_NEAR(state->Number("durationSec").value_or(0), 3.0, 0.2);
    PostMessageW(FindProcessWindow(player.Id(), L"JaskelMFPlayer"), WM_CLOSE, 0, 0);
    EXPECT_EQ(player.WaitForExit(kStartTimeoutMs), 0u);
}

class ProbeFile {
  public:
    // The probe file sits next to the player and is deleted both before and after the test, so a
    // file left by an earlier run can neither satisfy nor spoil a check.
    ProbeFile() : path_(PlayerFolder() + L"\\.jk-probe") { DeleteFileW(path_.c_str()); }
    ~ProbeFile() { DeleteFileW(path_.c_str()); }
    std::optional<std::string> Content() const { return ReadWholeFile(path_); }

  private:
    std::wstring path_;
};

// A running first instance must not matter: probe mode takes no mutex and forwards nothing. The
// installer runs the probe with an administrator's rights, so it writes no diagnostics where the
// environment points; its window is looked at while it lives.
TEST(PlayerProcess, ProbeModeAnswersWithAnOffScreenToolWindow) {
    FakeFirstInstance first;
    first.CreateWindowNow();
    ProbeFile probe;
    TempFolder diag;
    ChildProcess player;
    // The probe window may exist only briefly, so it is polled every 2 ms while the child runs,
    // and the last rectangle and extended style seen are kept.
    ASSERT_TRUE(player.Start(PlayerPath(), {L"--jk-upd-probe", L"0.6.8"}, DiagEnvironment(diag)));
    RECT seen{};
    LONG_PTR exStyle = 0;
    bool found = false;
    const ULONGLONG start = GetTickCount64();
    while (player.Running() && GetTickCount64() - start < kStartTimeoutMs) {
        if (HWND window = FindWindowW(L"JaskelMFPlayerProbe", nullptr)) {
            found = GetWindowRect(window, &seen) != FALSE;
            exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
        }
        Sleep(2);
    }
    EXPECT_EQ(player.WaitForExit(kStartTimeoutMs), 0u);
    // The file must hold ok, a space, the version passed on the command line and a newline.
    EXPECT_EQ(probe.Content(), "ok 0.6.8\n");
    EXPECT_TRUE(first.ReceivedMessages().empty());
    EXPECT_FALSE(ReadStateJson(diag)) << "probe mode ignores JK_DIAG_DIR";
    ASSERT_TRUE(found) << "the probe's window was never seen";
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    // A left edge at or below -30000 puts the window far outside any screen.
    EXPECT_LE(seen.left, -30000);
}

// The switch is given in upper case, with a version other than the 0.6.8 used above; the player
// must still exit with 0 and leave no probe file.
TEST(PlayerProcess, ProbeOfAnotherVersionWritesNothing) {
    ProbeFile probe;
    ChildProcess player;
    ASSERT_TRUE(player.Start(PlayerPath(), {L"--JK-UPD-PROBE", L"0.6.9"}));
    EXPECT_EQ(player.WaitForExit(kStartTimeoutMs), 0u);
    EXPECT_EQ(probe.Content(), std::nullopt);
}

} // namespace

namespace {

// Works like TestClip but returns the audio-only clip, so the music view is shown.
std::wstring MusicClip() {
    wchar_t folder[MAX_PATH * 2] = L"";
    if (!GetEnvironmentVariableW(L"JK_TEST_MEDIA", folder, ARRAYSIZE(folder)))
        ADD_FAILURE() << "JK_TEST_MEDIA is not set: run the tests through scripts/test.sh";
    return std::wstring(folder) + L"\\music.m4a";
}

// A file name with "&" is drawn as it is in the title bar and the music view, not with the next
// letter underlined and the "&" gone.
TEST(PlayerProcess, FileNamesWithAmpersandsAreDrawnAsTheyAre) {
    TempFolder media;
    ASSERT_TRUE(CopyFileW(MusicClip().c_str(), media.File(L"AC&DC.m4a").c_str(), FALSE));
    TempFolder diag;
    ChildProcess player;
    ASSERT_TRUE(player.Start(PlayerPath(), {media.File(L"AC&DC.m4a")}, DiagEnvironment(diag)));
    // texts.log is read again on every call; each line holds a window class, a tab and the text
    // drawn, so a searched line also names the window.
    const auto drawn = [&](const std::string& line) {
        const auto log = ReadWholeFile(diag.File(L"texts.log"));
        return log && log->find(line) != std::string::npos;
    };
    EXPECT_TRUE(WaitUntil([&] { return drawn("JaskelMFPlayer\tAC&DC.m4a\n"); }, kStartTimeoutMs))
        << "the title bar";
    EXPECT_TRUE(WaitUntil([&] { return drawn("JaskelMFMusic\tAC&DC.m4a\n"); }, kStartTimeoutMs))
        << "the music view";
    // The correct line does not contain the name with the ampersand removed as a substring, so any
    // match means some window dropped the ampersand.
    EXPECT_FALSE(drawn("ACDC.m4a"));
    PostMessageW(FindProcessWindow(player.Id(), L"JaskelMFPlayer"), WM_CLOSE, 0, 0);
    EXPECT_EQ(player.WaitForExit(kStartTimeoutMs), 0u);
}

} // namespace

// The screen-reader view of the real main window, walked as a reader walks it: through
// AccessibleObjectFromWindow and the IAccessible children. CTest runs it once in English and once
// in German (JK_LANG).
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/wide_win.h"
#include "engine/engine_state.h"
#include "i18n/i18n_win.h"
#include "playlist/playlist_state.h"
#include "tests/wine/main_window_fixture_win.h"
#include "ui/accessible/access_model.h"
#include "ui/accessible/accessible_win.h"
#include "ui/commands_win.h"
#include "ui/control_bar.h"
#include "ui/frame_geometry.h"
#include "ui/main_window_win.h"
#include "ui/osd_win.h"
#include "ui/shell_state.h"
#include "ui/tooltip_win.h"
#include "ui/transport_state.h"
#include "ui/transport_win.h"

using Microsoft::WRL::ComPtr;

namespace {

// Tests the accessibility tree of the player's main window as a screen reader reaches it, through
// AccessibleObjectFromWindow and IAccessible queries. It checks roles, names, values, states,
// screen locations and hit tests against the painted layout and the language catalog. A global
// environment enters a single-threaded COM apartment for the whole test program. AccessibleTest
// builds on MainWindowFixture, resets the transport and picks the expected texts for the running
// language; setup fails for any language not in the table. EventHook records the process's
// WinEvents, which arrive only while messages are pumped, so the event tests pump before counting.
class ComEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

// Registered during static initialisation, so COM is entered before the first test and left after
// the last; gtest owns and deletes the environment.
const auto* const comEnvironment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

// What the catalog must say in the language CTest chose; a language not listed fails the run.
struct LanguageTexts {
    // seekValueNothingOpen is the seek slider's value with no file open, and volumeValue235 the
    // volume slider's value at engine.volume 2.35. Number formats differ per language, as the
    // space in the German percentage shows.
    std::u16string mute, seekBar, volume, close, minimise, seekValueNothingOpen, volumeValue235, cannotOpen;
};

// Built once on first use and keyed by the code that I18nLangCode returns.
const std::map<std::string, LanguageTexts>& ExpectedTexts() {
    static const std::map<std::string, LanguageTexts> texts = {
        {"en",
         {u"Mute", u"Playback position", u"Volume", u"Close", u"Minimize", u"0:00 of 0:00", u"235%",
          u"Cannot open this file."}},
        {"de",
         {u"Stummschalten", u"Wiedergabeposition", u"Lautstärke", u"Schließen", u"Minimieren",
          u"0:00 von 0:00", u"235 %", u"Diese Datei kann nicht geöffnet werden."}},
    };
    return texts;
}

// Looks a catalog key up through I18nText, which takes wchar_t. The cast relies on wchar_t and
// char16_t both being 16 bits wide on Windows.
std::u16string Text(const char16_t* source) {
    return U16(I18nText(reinterpret_cast<const wchar_t*>(source)));
}

// IAccessible addresses a child by a VT_I4 variant: CHILDID_SELF names the object itself, and ids
// from 1 upward name its children.
VARIANT ChildVariant(long id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// Copies the BSTR out and frees it. A null BSTR, which is what a refused call leaves, gives an
// empty string, and SysFreeString accepts null.
std::u16string TakeBstr(BSTR text) {
    std::u16string out = text ? U16(text, SysStringLen(text)) : std::u16string();
    SysFreeString(text);
    return out;
}

// The HRESULT is dropped, so a refused call reads as an empty name; UnknownChildrenAreRefused
// calls get_accName directly to see the refusal.
std::u16string NameOf(IAccessible* object, long id) {
    BSTR name = nullptr;
    object->get_accName(ChildVariant(id), &name);
    return TakeBstr(name);
}

std::u16string ValueOf(IAccessible* object, long id) {
    BSTR value = nullptr;
    object->get_accValue(ChildVariant(id), &value);
    return TakeBstr(value);
}

// Fails the current test unless the call returns S_OK. It reports -1 for a role that is not an
// integer, so such a role never equals a ROLE_SYSTEM constant.
long RoleOf(IAccessible* object, long id) {
    VARIANT role;
    VariantInit(&role);
    EXPECT_EQ(object->get_accRole(ChildVariant(id), &role), S_OK) << id;
    return role.vt == VT_I4 ? role.lVal : -1;
}

long StateOf(IAccessible* object, long id) {
    VARIANT state;
    VariantInit(&state);
    EXPECT_EQ(object->get_accState(ChildVariant(id), &state), S_OK) << id;
    return state.vt == VT_I4 ? state.lVal : -1;
}

// Gives -1 on failure, which makes the loop in ObjectChildWithRole run zero times.
long ChildCount(IAccessible* object) {
    long count = -1;
    EXPECT_EQ(object->get_accChildCount(&count), S_OK);
    return count;
}

// The children that are objects of their own (the picture, the panel), by role.
ComPtr<IAccessible> ObjectChildWithRole(IAccessible* parent, long role) {
    // The count is queried again on each pass. A child that get_accChild reports as a simple
    // element, or returns with no dispatch, is skipped. The first full object with the wanted role
    // is returned.
    for (long id = 1; id <= ChildCount(parent); ++id) {
        ComPtr<IDispatch> dispatch;
        if (parent->get_accChild(ChildVariant(id), &dispatch) != S_OK || !dispatch)
            continue;
        ComPtr<IAccessible> child;
        if (SUCCEEDED(dispatch.As(&child)) && RoleOf(child.Get(), CHILDID_SELF) == role)
            return child;
    }
    return nullptr;
}

class AccessibleTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // Reset so each test starts from a default transport, whatever an earlier test left
        // behind.
        transport = TransportState{};
        const auto it = ExpectedTexts().find(I18nLangCode());
        // A fatal failure here skips the test body, so texts_ is never read while null.
        ASSERT_NE(it, ExpectedTexts().end()) << "no expected texts for language " << I18nLangCode();
        texts_ = &it->second;
    }

    // A seek drag started by a test leaves mouseMode and dragTarget set, so both are reset before
    // the fixture tears the window down.
    void TearDown() override {
        shell.mouseMode = 0;
        shell.dragTarget = -1;
        MainWindowFixture::TearDown();
    }

    // Returns the window's client object, the same entry point a screen reader uses. On failure
    // the test is marked failed and a null pointer comes back.
    ComPtr<IAccessible> ClientObject(HWND window) {
        ComPtr<IAccessible> object;
        EXPECT_EQ(AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible),
                                             reinterpret_cast<void**>(object.GetAddressOf())),
                  S_OK);
        return object;
    }

    // Sets the playlist and current row, marks the panel visible and re-lays out the main window's
    // children so that the shown panel takes part.
    void ShowPlaylist(std::vector<std::u16string> files, int current) {
        playlist = std::move(files);
        currentIndex = current;
        shell.playlistVisible = true;
        LayoutChildren(main_);
    }

    const LanguageTexts* texts_ = nullptr;
};

TEST_F(AccessibleTest, ClientObjectIsThePlayersOwnTree) {
    const ComPtr<IAccessible> main = ClientObject(main_);
    ASSERT_TRUE(main);
    EXPECT_EQ(RoleOf(main.Get(), CHILDID_SELF), ROLE_SYSTEM_CLIENT);
    // The controls, then the picture window (the panel is hidden).
    EXPECT_EQ(ChildCount(main.Get()), kAccMainElementCount + 1);
    // The first object child with the graphic role is taken as the picture window.
    const ComPtr<IAccessible> picture = ObjectChildWithRole(main.Get(), ROLE_SYSTEM_GRAPHIC);
    EXPECT_TRUE(picture) << "the picture is a child object";
}

TEST_F(AccessibleTest, EveryButtonHasItsTooltipNameAndRole) {
    const ComPtr<IAccessible> main = ClientObject(main_);
    ASSERT_TRUE(main);
    // A zone's child id is kAccFirstZoneChild plus the zone index. The speed button's name is a
    // template filled with the current speed label, and every other button is named by its tooltip
    // text.
    for (int zone = 0; zone < kControlZoneCount; ++zone) {
        const long id = kAccFirstZoneChild + zone;
        EXPECT_EQ(RoleOf(main.Get(), id), ROLE_SYSTEM_PUSHBUTTON) << zone;
        if (zone == kZoneSpeed)
            EXPECT_EQ(NameOf(main.Get(), id),
                      FillTemplate(Text(kAccSpeedName), {FormatSpeedLabel(engine.speed)}));
        else
            EXPECT_EQ(NameOf(main.Get(), id), TooltipTextFor(zone)) << zone;
    }
    EXPECT_EQ(NameOf(main.Get(), kAccFirstZoneChild + kZoneMute), texts_->mute);
    // The maximise button's name depends on whether the window is zoomed at the time of the check,
    // Restore when zoomed and Maximise otherwise.
    const std::pair<long, std::u16string> captions[] = {
        {kAccMinimiseChild, texts_->minimise},
        {kAccMaximiseChild, Text(IsZoomed(main_) ? kAccRestoreName : kAccMaximiseName)},
        {kAccCloseChild, texts_->close},
    };
    for (const auto& [id, name] : captions) {
        EXPECT_EQ(RoleOf(main.Get(), id), ROLE_SYSTEM_PUSHBUTTON) << id;
        EXPECT_EQ(NameOf(main.Get(), id), name) << id;
        // Each caption button must be reported visible.
        EXPECT_FALSE(StateOf(main.Get(), id) & STATE_SYSTEM_INVISIBLE) << id;
    }
}

TEST_F(AccessibleTest, SlidersHaveNamesAndValues) {
    // 2.35 must read as 235 percent in the volume slider's value, in the running language's number
    // format.
    engine.volume = 2.35f;
    const ComPtr<IAccessible> main = ClientObject(main_);
    ASSERT_TRUE(main);
    EXPECT_EQ(RoleOf(main.Get(), kAccSeekChild), ROLE_SYSTEM_SLIDER);
    EXPECT_EQ(NameOf(main.Get(), kAccSeekChild), texts_->seekBar);
    EXPECT_EQ(ValueOf(main.Get(), kAccSeekChild), texts_->seekValueNothingOpen);
    // With no file open, the seek slider is reported unavailable.
    EXPECT_TRUE(StateOf(main.Get(), kAccSeekChild) & STATE_SYSTEM_UNAVAILABLE) << "nothing open to seek in";
    EXPECT_EQ(RoleOf(main.Get(), kAccVolumeChild), ROLE_SYSTEM_SLIDER);
    EXPECT_EQ(NameOf(main.Get(), kAccVolumeChild), texts_->volume);
    EXPECT_EQ(ValueOf(main.Get(), kAccVolumeChild), texts_->volumeValue235);
}

TEST_F(AccessibleTest, TogglesShowPressedAndIdleButtonsUnavailable) {
    const ComPtr<IAccessible> main = ClientObject(main_);
    ASSERT_TRUE(main);
    const long mute = kAccFirstZoneChild + kZoneMute;
    EXPECT_FALSE(StateOf(main.Get(), mute) & STATE_SYSTEM_PRESSED);
    // Mute is sent the way a click arrives, as WM_COMMAND. The same accessible object, queried
    // again, then reports pressed, so its state is read at query time.
    SendMessageW(main_, WM_COMMAND, CMD_MUTE, 0);
    EXPECT_TRUE(engine.muted);
    EXPECT_TRUE(StateOf(main.Get(), mute) & STATE_SYSTEM_PRESSED);
    EXPECT_EQ(NameOf(main.Get(), mute), TooltipTextFor(kZoneMute)) << "the name follows the tooltip (unmute)";
    // Setting repeatMode directly, with no command sent, is enough for the Repeat button to read
    // as pressed.
    transport.repeatMode = 1;
    EXPECT_TRUE(StateOf(main.Get(), kAccFirstZoneChild + kZoneRepeat) & STATE_SYSTEM_PRESSED);
    // With nothing open, Previous, Next, Play and Back 10 are unavailable, while Fullscreen stays
    // available.
    for (int zone : {kZonePrevious, kZoneNext, kZonePlay, kZoneBack10})
        EXPECT_TRUE(StateOf(main.Get(), kAccFirstZoneChild + zone) & STATE_SYSTEM_UNAVAILABLE) << zone;
    EXPECT_FALSE(StateOf(main.Get(), kAccFirstZoneChild + kZoneFullscreen) & STATE_SYSTEM_UNAVAILABLE);
}

TEST_F(AccessibleTest, LocationsAreThePaintedPlacesOnScreen) {
    const ComPtr<IAccessible> main = ClientObject(main_);
    ASSERT_TRUE(main);
    RECT client{};
    GetClientRect(main_, &client);
    // The expected rectangles come from the same layout functions the window paints with, in
    // client coordinates.
    const ControlBarLayout layout = ComputeControlBarLayout(client.right, client.bottom);
    const EdgeRect close = CaptionButtonRect(CaptionButton::Close, client.right);
    const std::pair<long, RECT> places[] = {
        {kAccSeekChild,
         {layout.seekBar.left, layout.seekBar.top, layout.seekBar.right, layout.seekBar.bottom}},
        {kAccFirstZoneChild + kZonePlay,
         {layout.playButton.left, layout.playButton.top, layout.playButton.right, layout.playButton.bottom}},
        {kAccCloseChild, {close.left, close.top, close.right, close.bottom}},
    };
    for (auto [id, r] : places) {
        // Treats the RECT as two POINTs and maps both corners to the screen, because accLocation
        // reports screen coordinates.
        MapWindowPoints(main_, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
        long x = 0, y = 0, w = 0, h = 0;
        ASSERT_EQ(main->accLocation(&x, &y, &w, &h, ChildVariant(id)), S_OK) << id;
        EXPECT_EQ(x, r.left) << id;
        EXPECT_EQ(y, r.top) << id;
        EXPECT_EQ(w, r.right - r.left) << id;
        EXPECT_EQ(h, r.bottom - r.top) << id;
        VARIANT hit;
        VariantInit(&hit);
        // A hit test at the centre of each place must return that same child id as a simple VT_I4
        // element.
        ASSERT_EQ(main->accHitTest(x + w / 2, y + h / 2, &hit), S_OK) << id;
        EXPECT_EQ(hit.vt, VT_I4);
        EXPECT_EQ(hit.lVal, id);
    }
}

TEST_F(AccessibleTest, PanelRowsAreListItemsWithTheCurrentSelected) {
    // Current index 1 is the second row, the only one that must read as selected.
    ShowPlaylist({u"C:\\media\\first clip.mp4", u"C:\\media\\second clip.mp4"}, 1);
    const ComPtr<IAccessible> panel = ObjectChildWithRole(ClientObject(main_).Get(), ROLE_SYSTEM_LIST);
    ASSERT_TRUE(panel) << "the shown panel is a child object of the main window";
    const ComPtr<IAccessible> direct = ClientObject(ui.panel);
    ASSERT_TRUE(direct);
    // The panel is reached two ways: through the main window's tree and directly from its own
    // window. Both must give the same list.
    for (IAccessible* list : {panel.Get(), direct.Get()}) {
        ASSERT_EQ(ChildCount(list), 2);
        EXPECT_EQ(NameOf(list, CHILDID_SELF), Text(u"재생 목록"));
        const std::u16string names[] = {u"first clip.mp4", u"second clip.mp4"};
        for (long id = 1; id <= 2; ++id) {
            EXPECT_EQ(RoleOf(list, id), ROLE_SYSTEM_LISTITEM);
            EXPECT_EQ(NameOf(list, id), names[id - 1]);
            EXPECT_EQ(bool(StateOf(list, id) & STATE_SYSTEM_SELECTED), id == 2) << id;
        }
    }
}

TEST_F(AccessibleTest, PictureIsNamedByItsStatusText) {
    // The status text is set in the running language, and the picture's name must be exactly that
    // text, whether reached directly or through the main window.
    engine.statusText = U16(I18nText(L"이 파일을 열 수 없습니다."));
    const ComPtr<IAccessible> picture = ClientObject(ui.video);
    ASSERT_TRUE(picture);
    EXPECT_EQ(RoleOf(picture.Get(), CHILDID_SELF), ROLE_SYSTEM_GRAPHIC);
    EXPECT_EQ(NameOf(picture.Get(), CHILDID_SELF), texts_->cannotOpen);
    const ComPtr<IAccessible> child = ObjectChildWithRole(ClientObject(main_).Get(), ROLE_SYSTEM_GRAPHIC);
    ASSERT_TRUE(child);
    EXPECT_EQ(NameOf(child.Get(), CHILDID_SELF), texts_->cannotOpen);
}

// The WinEvents the process raises, recorded by an out-of-context hook (delivered while the
// thread pumps messages).
struct EventRecord {
    DWORD event;
    HWND window;
    LONG object;
    LONG child;
};
// Kept at namespace scope because the hook callback is a plain function with no context pointer.
std::vector<EventRecord> recorded;

void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
    recorded.push_back({event, window, object, child});
}

class EventHook {
  public:
    EventHook() {
        recorded.clear();
        // Records only events from EVENT_OBJECT_STATECHANGE through EVENT_OBJECT_VALUECHANGE in
        // this process, a range that includes name changes. Out of context, they reach this thread
        // as messages.
        hook_ = SetWinEventHook(EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, RecordEvent,
                                GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    }
    ~EventHook() {
        if (hook_)
            UnhookWinEvent(hook_);
    }
    bool Ready() const { return hook_ != nullptr; }
    // Pumps first so that queued events reach RecordEvent. It then counts only client-object
    // events for the given window and child.
    int Count(DWORD event, HWND window, LONG child) {
        Pump();
        int n = 0;
        for (const auto& r : recorded)
            n += r.event == event && r.window == window && r.object == OBJID_CLIENT && r.child == child;
        return n;
    }

  private:
    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    HWINEVENTHOOK hook_ = nullptr;
};

TEST_F(AccessibleTest, SeekDragChangesTheSeekValueAndRaisesOneEvent) {
    // A duration of 296 seconds makes the total read 4:56 in the value template.
    engine.durationSec = 296; // 4:56
    currentIndex = 0;
    playlist = {u"C:\\media\\clip.mp4"};
    const ComPtr<IAccessible> main = ClientObject(main_);
    ASSERT_TRUE(main);
    const std::u16string before = ValueOf(main.Get(), kAccSeekChild);
    // Noted before the hook exists, so changes made during setup are already reported and only the
    // drag's own changes are counted below.
    NoteAccessibleChanges();
    EventHook hook;
    ASSERT_TRUE(hook.Ready());

    RECT client{};
    GetClientRect(main_, &client);
    const BarRect bar = ComputeControlBarLayout(client.right, client.bottom).seekBar;
    // The press lands on the seek bar's horizontal midpoint, at its vertical centre.
    const LPARAM middle = MAKELPARAM(bar.left + bar.Width() / 2, bar.CentreY());
    SendMessageW(main_, WM_LBUTTONDOWN, MK_LBUTTON, middle); // the user's press on the seek bar
    ASSERT_EQ(shell.mouseMode, 1) << "the press started a seek drag";
    const std::u16string during = ValueOf(main.Get(), kAccSeekChild);
    EXPECT_NE(during, before);
    // During the drag the value follows the shown position, not the playing position.
    EXPECT_EQ(during, FillTemplate(Text(kAccTimeOfTotal), {FormatBarTime(ShownPosition()), u"4:56"}));

    NoteAccessibleChanges();
    // Noting after the press raises exactly one value change for the seek child.
    EXPECT_EQ(hook.Count(EVENT_OBJECT_VALUECHANGE, main_, kAccSeekChild), 1);
    SendMessageW(main_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(bar.left + bar.Width() * 3 / 4, bar.CentreY()));
    NoteAccessibleChanges(); // at once: inside the quarter second, so held
    EXPECT_EQ(hook.Count(EVENT_OBJECT_VALUECHANGE, main_, kAccSeekChild), 1);
    // 300 ms passes the quarter second, so the held change goes out at the next note.
    Sleep(300);
    NoteAccessibleChanges();
    EXPECT_EQ(hook.Count(EVENT_OBJECT_VALUECHANGE, main_, kAccSeekChild), 2) << "the held change went out";
    // The volume slider raises no event, because only the seek value changed.
    EXPECT_EQ(hook.Count(EVENT_OBJECT_VALUECHANGE, main_, kAccVolumeChild), 0);
    // Ends the drag the press started and releases the mouse capture it took.
    shell.mouseMode = 0;
    ReleaseCapture();
}

TEST_F(AccessibleTest, OsdMessageBecomesTheOsdNameWithANameChange) {
    ASSERT_NE(ui.osd, nullptr);
    EventHook hook;
    ASSERT_TRUE(hook.Ready());
    // The OSD key is the same catalog text as the mute button's name, which the final check relies
    // on.
    ShowOsd(U16(I18nText(L"음소거")));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg); // WM_APP_SHOW_OSD places it
    // At least one name change must be raised on the OSD window itself.
    EXPECT_GE(hook.Count(EVENT_OBJECT_NAMECHANGE, ui.osd, CHILDID_SELF), 1);
    const ComPtr<IAccessible> osdObject = ClientObject(ui.osd);
    ASSERT_TRUE(osdObject);
    EXPECT_EQ(NameOf(osdObject.Get(), CHILDID_SELF), texts_->mute);
}

TEST_F(AccessibleTest, DefaultActionClicksTheButton) {
    const ComPtr<IAccessible> main = ClientObject(main_);
    ASSERT_TRUE(main);
    ASSERT_FALSE(engine.muted);
    // Messages are pumped before the check, so an action delivered through the window's queue has
    // landed by then.
    ASSERT_EQ(main->accDoDefaultAction(ChildVariant(kAccFirstZoneChild + kZoneMute)), S_OK);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_TRUE(engine.muted);
    // An unavailable button and an id past the last child are both refused with
    // DISP_E_MEMBERNOTFOUND.
    EXPECT_EQ(main->accDoDefaultAction(ChildVariant(kAccFirstZoneChild + kZoneNext)), DISP_E_MEMBERNOTFOUND)
        << "an unavailable button takes no action";
    EXPECT_EQ(main->accDoDefaultAction(ChildVariant(kAccMainElementCount + 40)), DISP_E_MEMBERNOTFOUND);
}

TEST_F(AccessibleTest, UnknownChildrenAreRefused) {
    const ComPtr<IAccessible> main = ClientObject(main_);
    ASSERT_TRUE(main);
    BSTR name = nullptr;
    // Ids out of range, above or below, are refused with E_INVALIDARG, and no name is returned.
    EXPECT_EQ(main->get_accName(ChildVariant(kAccMainElementCount + 40), &name), E_INVALIDARG);
    EXPECT_EQ(name, nullptr);
    VARIANT role;
    VariantInit(&role);
    EXPECT_EQ(main->get_accRole(ChildVariant(-7), &role), E_INVALIDARG);
    ComPtr<IDispatch> element;
    // Elements are not objects of their own, so get_accChild returns S_FALSE and no dispatch.
    EXPECT_EQ(main->get_accChild(ChildVariant(kAccSeekChild), &element), S_FALSE)
        << "elements are simple children";
    EXPECT_FALSE(element);
}

} // namespace

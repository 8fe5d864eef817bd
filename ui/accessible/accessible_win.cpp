/*
 * Answers Windows accessibility requests for the main, panel and video windows, and raises change
 * events for them. WM_GETOBJECT reaches AnswerGetObject, which hands out a WindowAccessible. Each
 * of that object's IAccessible calls rebuilds an AccView from the global shell, transport,
 * playlist and engine state through the portable access model, then maps roles, states and
 * rectangles to their platform forms. Child ids 1 to N name the view's elements, and the ids after
 * them its child windows. NoteAccessibleChanges compares the main window's elements and the
 * picture's name with the previous look, then passes events through a throttle keyed by window,
 * change and child.
 */
#include "ui/accessible/accessible_win.h"

#include "ui/control_bar_win.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "base/no_throw.h"
#include "base/wide_win.h"
#include "engine/engine_state.h"
#include "engine/playback_controls_win.h"
#include "i18n/i18n_win.h"
#include "playlist/playlist_model.h"
#include "playlist/playlist_state.h"
#include "ui/accessible/access_model.h"
#include "ui/accessible/event_throttle.h"
#include "ui/item_text.h"
#include "ui/main_window_win.h"
#include "ui/panel_rows.h"
#include "ui/shell_state.h"
#include "ui/tooltip_win.h"
#include "ui/transport_state.h"
#include "ui/transport_win.h"

namespace {

std::u16string Translate(const char16_t* source) {
    // The char16_t units are reinterpreted as wchar_t, which is 16-bit on Windows.
    return U16(I18nText(reinterpret_cast<const wchar_t*>(source)));
}

std::u16string CurrentItemName() {
    // Empty when no current item is valid, which leaves PictureName only the status text.
    return CurrentIndexValid() ? DisplayName(playlist[static_cast<size_t>(currentIndex)]) : std::u16string();
}

// Whether StepItem would open another item: it is asked with a host that only records the choice.
bool StepWouldOpen(int delta) {
    bool opens = false;
    PlaylistHost probe;
    probe.openItem = [&](int) { opens = true; };
    // The live repeat mode is passed so that the answer matches what a press of previous or next
    // would do now.
    StepItem(probe, delta, static_cast<RepeatMode>(transport.repeatMode));
    return opens;
}

MainAccessInput GatherMainInput(HWND main) {
    RECT client{};
    GetClientRect(main, &client);
    MainAccessInput in;
    // GetClientRect's origin is always 0,0, so right and bottom are the width and height.
    in.clientWidth = client.right;
    in.clientHeight = client.bottom;
    in.fullscreen = shell.isFullscreen;
    in.controlsShown = shell.controlsShown;
    in.maximised = IsZoomed(main) != FALSE;
    in.playlistVisible = shell.playlistVisible;
    in.mediaOpen = CurrentIndexValid();
    in.canStepPrevious = StepWouldOpen(-1);
    in.canStepNext = StepWouldOpen(+1);
    in.shown = CurrentBarShown();
    for (int zone = 0; zone < kControlZoneCount; ++zone)
        in.buttonNames[static_cast<size_t>(zone)] = TooltipTextFor(zone);
    return in;
}

PanelAccessInput GatherPanelInput(HWND panel) {
    RECT client{};
    GetClientRect(panel, &client);
    PanelAccessInput in;
    in.clientWidth = client.right;
    in.clientHeight = client.bottom;
    in.rows = BuildPanelRows();
    in.scroll = panelScroll;
    in.currentIndex = currentIndex;
    // One name per playlist entry, indexed as the item numbers in rows expect.
    for (const auto& path : playlist)
        in.itemNames.push_back(DisplayName(path));
    return in;
}

// One window's accessible content at the moment it is asked for.
struct AccView {
    // Kept for any window other than the three known ones, which then has no name and no children.
    LONG role = ROLE_SYSTEM_CLIENT;
    std::u16string name;
    std::vector<AccElement> elements;
    std::vector<HWND> windows; // child windows, the children after the elements
};

bool Shown(HWND window) {
    return window != nullptr && IsWindowVisible(window);
}

std::u16string WindowText(HWND window) {
    wchar_t text[256] = L"";
    // Titles longer than 255 characters are cut to fit the buffer.
    GetWindowTextW(window, text, ARRAYSIZE(text));
    return U16(text);
}

AccView ViewOf(HWND window) {
    AccView view;
    if (window == ui.main) {
        view.name = WindowText(window);
        view.elements = MainWindowElements(GatherMainInput(window), Translate);
        // Only the main window has window children: the video window, then the panel, each only
        // while it is visible.
        for (HWND child : {ui.video, ui.panel}) {
            if (Shown(child))
                view.windows.push_back(child);
        }
    } else if (window == ui.panel) {
        view.role = ROLE_SYSTEM_LIST;
        view.name = Translate(u"재생 목록");
        view.elements = PanelElements(GatherPanelInput(window));
    } else if (window == ui.video) {
        view.role = ROLE_SYSTEM_GRAPHIC;
        view.name = PictureName(engine.statusText, CurrentItemName());
    }
    return view;
}

bool IsOwnWindow(HWND window) {
    return window != nullptr && (window == ui.main || window == ui.panel || window == ui.video);
}

LONG RoleOf(AccRole role) {
    switch (role) {
    case AccRole::PushButton:
        return ROLE_SYSTEM_PUSHBUTTON;
    case AccRole::Slider:
        return ROLE_SYSTEM_SLIDER;
    case AccRole::ListItem:
        return ROLE_SYSTEM_LISTITEM;
    case AccRole::Graphic:
        return ROLE_SYSTEM_GRAPHIC;
    }
    return ROLE_SYSTEM_CLIENT;
}

LONG StateOf(const AccElement& e) {
    LONG state = 0;
    if (e.states & kAccPressed)
        state |= STATE_SYSTEM_PRESSED;
    if (e.states & kAccUnavailable)
        state |= STATE_SYSTEM_UNAVAILABLE;
    // An invisible element reports both invisible and offscreen.
    if (e.states & kAccInvisible)
        state |= STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
    // List items are always selectable; only the current item adds selected.
    if (e.role == AccRole::ListItem)
        state |= STATE_SYSTEM_SELECTABLE | ((e.states & kAccSelected) ? STATE_SYSTEM_SELECTED : 0);
    return state;
}

HRESULT PutText(const std::u16string& text, BSTR* out) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // Empty text yields S_FALSE and a null BSTR rather than an empty string.
    if (text.empty())
        return S_FALSE;
    *out = SysAllocStringLen(Wide(text), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT NoText(BSTR* out) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return S_FALSE;
}

} // namespace

namespace {

// The accessible object of one of the player's windows. It keeps only the window: every answer
// is worked out from the state at the time of the call, so a reader never hears a stale value.
class WindowAccessible final : public IAccessible {
  public:
    // refs_ starts at 1, so the creator owns the first reference. get_accChild and HitTest hand
    // new objects straight to their caller with it.
    explicit WindowAccessible(HWND window) : window_(window) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr)
            return E_POINTER;
        // All three interfaces resolve to the same IAccessible pointer, and each success adds a
        // reference for the caller.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&refs_);
        // The object deletes itself when the last reference goes.
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    // Readers use IAccessible's own methods; no type information is offered through IDispatch.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (parent == nullptr)
            return E_POINTER;
        *parent = nullptr;
        return Guard([&] {
            // The parent is the standard window object of the same window, created by the system.
            return AccessibleObjectFromWindow(window_, OBJID_WINDOW, IID_IDispatch,
                                              reinterpret_cast<void**>(parent));
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        if (count == nullptr)
            return E_POINTER;
        return Guard([&] {
            const AccView view = ViewOf(window_);
            *count = static_cast<long>(view.elements.size() + view.windows.size());
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        return Guard([&] {
            const AccView view = ViewOf(window_);
            const long id = ChildId(child);
            // Window ids get an object of their own. An element id gives S_FALSE and no object,
            // the IAccessible way of marking a simple child whose properties are asked of this
            // object.
            if (const HWND window = WindowChild(view, id)) {
                *out = new WindowAccessible(window);
                return S_OK;
            }
            return Element(view, id) ? S_FALSE : E_INVALIDARG; // elements are simple children
        });
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        return Guard([&] {
            const AccView view = ViewOf(window_);
            const long id = ChildId(child);
            // CHILDID_SELF is tested first because Element returns null for it.
            if (id == CHILDID_SELF)
                return PutText(view.name, name);
            const AccElement* e = Element(view, id);
            return e ? PutText(e->name, name) : E_INVALIDARG;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return Guard([&] {
            const AccView view = ViewOf(window_);
            const long id = ChildId(child);
            if (id == CHILDID_SELF)
                return NoText(value);
            const AccElement* e = Element(view, id);
            return e ? PutText(e->value, value) : E_INVALIDARG;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR* text) override { return NoText(text); }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* text) override { return NoText(text); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
        if (topic)
            *topic = 0;
        return NoText(file);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* text) override { return NoText(text); }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT, BSTR* text) override { return NoText(text); }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (role == nullptr)
            return E_POINTER;
        VariantInit(role);
        return Guard([&] {
            const AccView view = ViewOf(window_);
            const long id = ChildId(child);
            const AccElement* e = Element(view, id);
            // Element is null for CHILDID_SELF as well, so only ids that are neither self nor an
            // element are rejected, window child ids among them.
            if (id != CHILDID_SELF && e == nullptr)
                return E_INVALIDARG;
            role->vt = VT_I4;
            role->lVal = e ? RoleOf(e->role) : view.role;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (state == nullptr)
            return E_POINTER;
        VariantInit(state);
        return Guard([&] {
            const AccView view = ViewOf(window_);
            const long id = ChildId(child);
            const AccElement* e = Element(view, id);
            if (id != CHILDID_SELF && e == nullptr)
                return E_INVALIDARG;
            state->vt = VT_I4;
            state->lVal = e ? StateOf(*e) : SelfState();
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (focus == nullptr)
            return E_POINTER;
        VariantInit(focus);
        // Focus is reported only for the window itself, never for an element.
        if (GetFocus() != window_)
            return S_FALSE;
        focus->vt = VT_I4;
        focus->lVal = CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        if (selection == nullptr)
            return E_POINTER;
        VariantInit(selection);
        return Guard([&] {
            const AccView view = ViewOf(window_);
            // The first element marked selected is reported by its 1-based id. Only panel list
            // items carry that mark, so other windows return S_FALSE.
            for (size_t i = 0; i < view.elements.size(); ++i) {
                if (view.elements[i].states & kAccSelected) {
                    selection->vt = VT_I4;
                    selection->lVal = static_cast<LONG>(i) + 1;
                    return S_OK;
                }
            }
            return S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        if (!left || !top || !width || !height)
            return E_POINTER;
        *left = *top = *width = *height = 0;
        return Guard([&] {
            const AccView view = ViewOf(window_);
            const long id = ChildId(child);
            RECT r{};
            if (id == CHILDID_SELF) {
                // The window itself reports its whole client area.
                GetClientRect(window_, &r);
            } else if (const AccElement* e = Element(view, id)) {
                r = {e->rect.left, e->rect.top, e->rect.right, e->rect.bottom};
            } else {
                return E_INVALIDARG;
            }
            // The RECT's two corners are mapped as two POINTs from client to screen coordinates,
            // so width and height are unchanged.
            MapWindowPoints(window_, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
            *left = r.left;
            *top = r.top;
            *width = r.right - r.left;
            *height = r.bottom - r.top;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long, VARIANT, VARIANT* end) override {
        if (end)
            VariantInit(end);
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
        if (hit == nullptr)
            return E_POINTER;
        VariantInit(hit);
        return Guard([&] { return HitTest(x, y, *hit); });
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return Guard([&] {
            const AccView view = ViewOf(window_);
            const AccElement* e = Element(view, ChildId(child));
            // Refuses elements with no click action, such as sliders and unshown panel rows, and
            // any unavailable or invisible element.
            if (e == nullptr || !e->clickable || (e->states & (kAccUnavailable | kAccInvisible)))
                return DISP_E_MEMBERNOTFOUND;
            // A click at the element's centre runs exactly what a click of the mouse runs; posted,
            // so that a reader's call never waits on a menu or a dialog the click opens.
            const LPARAM at = MAKELPARAM(e->rect.CentreX(), e->rect.CentreY());
            PostMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, at);
            // The release message carries no MK_LBUTTON because the button is up by then.
            PostMessageW(window_, WM_LBUTTONUP, 0, at);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

  private:
    template <class Function> static HRESULT Guard(Function&& function) {
        // E_OUTOFMEMORY is the fallback result handed to CallNoThrow with each body.
        return CallNoThrow<HRESULT>(E_OUTOFMEMORY, std::forward<Function>(function));
    }

    // Any non-integer VARIANT becomes -1, which matches neither CHILDID_SELF nor any element id.
    static long ChildId(const VARIANT& child) { return child.vt == VT_I4 ? child.lVal : -1; }

    static const AccElement* Element(const AccView& view, long id) {
        // Ids start at 1, so CHILDID_SELF (0) and negative ids give null.
        if (id < 1 || id > static_cast<long>(view.elements.size()))
            return nullptr;
        return &view.elements[static_cast<size_t>(id - 1)];
    }

    static HWND WindowChild(const AccView& view, long id) {
        // Example: with 10 elements, id 11 gives index 0, the first child window.
        const long index = id - 1 - static_cast<long>(view.elements.size());
        if (index < 0 || index >= static_cast<long>(view.windows.size()))
            return nullptr;
        return view.windows[static_cast<size_t>(index)];
    }

    LONG SelfState() const {
        // Every window is reported focusable, with invisible and focused added as they apply.
        LONG state = STATE_SYSTEM_FOCUSABLE;
        if (!IsWindowVisible(window_))
            state |= STATE_SYSTEM_INVISIBLE;
        if (GetFocus() == window_)
            state |= STATE_SYSTEM_FOCUSED;
        return state;
    }

    HRESULT HitTest(long x, long y, VARIANT& hit) const {
        POINT p{x, y};
        // Screen coordinates become client coordinates, the ones element rectangles are kept in.
        ScreenToClient(window_, &p);
        RECT client{};
        GetClientRect(window_, &client);
        // A point outside the client area returns S_FALSE with hit left VT_EMPTY.
        if (!PtInRect(&client, p))
            return S_FALSE;
        const AccView view = ViewOf(window_);
        // Child windows are tested first, in screen coordinates from GetWindowRect, so a visible
        // child window takes the hit over any element beneath it.
        for (HWND child : view.windows) {
            RECT r{};
            GetWindowRect(child, &r);
            if (PtInRect(&r, POINT{x, y})) {
                hit.vt = VT_DISPATCH;
                hit.pdispVal = new WindowAccessible(child);
                return S_OK;
            }
        }
        // The window itself is the answer unless a visible element contains the point. The first
        // such element in list order wins.
        hit.vt = VT_I4;
        hit.lVal = CHILDID_SELF;
        for (size_t i = 0; i < view.elements.size(); ++i) {
            const AccElement& e = view.elements[i];
            if (!(e.states & kAccInvisible) && e.rect.Contains(p.x, p.y)) {
                hit.lVal = static_cast<LONG>(i) + 1;
                break;
            }
        }
        return S_OK;
    }

    HWND window_;
    LONG refs_ = 1;
};

} // namespace

IAccessible* CreateWindowAccessible(HWND window) {
    // Only the main, panel and video windows get an object; any other window gets null.
    if (!IsOwnWindow(window))
        return nullptr;
    return CallNoThrow<IAccessible*>(nullptr, [&]() -> IAccessible* { return new WindowAccessible(window); });
}

LRESULT AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam) {
    // Only client-object requests are answered here; any other request goes to the default
    // handling.
    if (static_cast<LONG>(lParam) != OBJID_CLIENT || !IsOwnWindow(window))
        return DefWindowProcW(window, WM_GETOBJECT, wParam, lParam);
    IAccessible* object = CreateWindowAccessible(window);
    if (object == nullptr)
        return DefWindowProcW(window, WM_GETOBJECT, wParam, lParam);
    // __uuidof, not IID_IAccessible: mingw-w64 defines that symbol in two libraries at once.
    const LRESULT result = LresultFromObject(__uuidof(IAccessible), wParam, object);
    object->Release(); // LresultFromObject holds its own reference
    return result;
}

namespace {

// Which window an event is about; the key of an object in the throttle holds it with the change
// and the child id.
enum class EventWindow : std::uint64_t { Main = 1, Picture = 2, Osd = 3 };

// started stays false until the first NoteAccessibleChanges. mainElements and pictureName hold the
// last look that the next one is compared with. osdWindow is set by AnnounceOsdText and read by
// WindowOf.
struct AccessNotices {
    bool started = false;
    std::vector<AccElement> mainElements;
    std::u16string pictureName;
    HWND osdWindow = nullptr;
    EventThrottle throttle;
};

AccessNotices notices;

std::uint64_t EventKey(EventWindow window, AccChange change, int child) {
    // Example: Main (1), a State change (value 2) and child 5 give (1 << 40) | (2 << 32) | 5. The
    // child passes through uint32_t so a negative id stays in the low 32 bits.
    return (static_cast<std::uint64_t>(window) << 40) | (static_cast<std::uint64_t>(change) << 32) |
           static_cast<std::uint32_t>(child);
}

DWORD WinEventOf(AccChange change) {
    switch (change) {
    case AccChange::Name:
        return EVENT_OBJECT_NAMECHANGE;
    case AccChange::Value:
        return EVENT_OBJECT_VALUECHANGE;
    case AccChange::State:
        return EVENT_OBJECT_STATECHANGE;
    }
    return EVENT_OBJECT_NAMECHANGE;
}

// The OSD window is null until AnnounceOsdText has recorded one.
HWND WindowOf(EventWindow window) {
    switch (window) {
    case EventWindow::Main:
        return ui.main;
    case EventWindow::Picture:
        return ui.video;
    case EventWindow::Osd:
        return notices.osdWindow;
    }
    return nullptr;
}

void Send(std::uint64_t key) {
    const HWND window = WindowOf(static_cast<EventWindow>(key >> 40));
    // Unpacks the fields EventKey packed: window from bit 40 up, change from the byte at bit 32,
    // child from the low 32 bits.
    const auto change = static_cast<AccChange>((key >> 32) & 0xFF);
    const auto child = static_cast<LONG>(key & 0xFFFFFFFFu);
    // An event about a window that does not exist is dropped.
    if (window != nullptr)
        NotifyWinEvent(WinEventOf(change), window, OBJID_CLIENT, child);
}

void Raise(EventWindow window, AccChange change, int child) {
    const std::uint64_t key = EventKey(window, change, child);
    // When Offer returns true the event is sent at once. Otherwise it stays with the throttle, and
    // SendHeldEvents sends what TakeDue later hands back.
    if (notices.throttle.Offer(key, GetTickCount64()))
        Send(key);
}

void SendHeldEvents() {
    for (std::uint64_t key : notices.throttle.TakeDue(GetTickCount64()))
        Send(key);
}

void NoteMainChanges() {
    // The whole element list is rebuilt so that ElementChanges can compare it position by position
    // with the previous look.
    std::vector<AccElement> now = MainWindowElements(GatherMainInput(ui.main), Translate);
    if (notices.started) {
        for (const AccEvent& event : ElementChanges(notices.mainElements, now))
            Raise(EventWindow::Main, event.change, event.child);
    }
    // Stored even on the first look, which becomes the baseline later looks compare with.
    notices.mainElements = std::move(now);
}

void NotePictureChange() {
    std::u16string now = PictureName(engine.statusText, CurrentItemName());
    // A name change is raised only once the video window exists, but the name is still recorded so
    // the next comparison is current.
    if (notices.started && ui.video && now != notices.pictureName)
        Raise(EventWindow::Picture, AccChange::Name, CHILDID_SELF);
    notices.pictureName = std::move(now);
}

} // namespace

void NoteAccessibleChanges() {
    CallNoThrow(0, [] {
        // Nothing is noted before the main window exists, so started stays false until then.
        if (ui.main == nullptr)
            return 0;
        NoteMainChanges();
        NotePictureChange();
        notices.started = true; // the first look only sets what later looks compare with
        // Held events are flushed after this look's events have been offered.
        SendHeldEvents();
        return 0;
    });
}

void AnnounceOsdText(HWND osdWindow, const std::u16string& text) {
    if (osdWindow == nullptr)
        return;
    // Recorded so that WindowOf can turn the Osd key back into this window.
    notices.osdWindow = osdWindow;
    SetWindowTextW(osdWindow, Wide(text));
    // The key is always Osd, Name, CHILDID_SELF, so announcements close together share one
    // throttle key.
    Raise(EventWindow::Osd, AccChange::Name, CHILDID_SELF);
}

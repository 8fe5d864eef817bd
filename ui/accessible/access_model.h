#pragma once
// What the owner-drawn windows tell screen readers: their elements with role, name, value, state
// and place, worked out from plain input so that the rules run the same in the portable tests.
// The window layer (ui/accessible/accessible_win.h) gathers the input and answers the platform.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ui/control_bar.h"

enum class AccRole { PushButton, Slider, ListItem, Graphic };

enum AccState : unsigned {
    kAccPressed = 1u << 0,
    kAccUnavailable = 1u << 1,
    kAccSelected = 1u << 2,
    kAccInvisible = 1u << 3,
};

struct AccElement {
    AccRole role = AccRole::PushButton;
    std::u16string name;
    std::u16string value;
    unsigned states = 0;
    BarRect rect;           // client coordinates of the element's window
    bool clickable = false; // its default action is a click at the centre of rect
    bool operator==(const AccElement&) const = default;
};

// The source texts the catalog translates for the names and values no other part shows.
inline constexpr const char16_t* kAccSeekBarName = u"재생 위치";
inline constexpr const char16_t* kAccVolumeName = u"볼륨";
inline constexpr const char16_t* kAccTimeOfTotal = u"%ls / 전체 %ls";
inline constexpr const char16_t* kAccPercent = u"%d%%";
inline constexpr const char16_t* kAccSpeedName = u"재생 속도 %ls";
inline constexpr const char16_t* kAccMinimiseName = u"최소화";
inline constexpr const char16_t* kAccMaximiseName = u"최대화";
inline constexpr const char16_t* kAccRestoreName = u"이전 크기로 복원";
inline constexpr const char16_t* kAccCloseName = u"닫기";

// The catalog's translation of a source text.
using AccTranslate = std::function<std::u16string(const char16_t* source)>;

// Fills each %ls and %d of a translated template with the next argument; %% is a percent sign.
std::u16string FillTemplate(const std::u16string& format, const std::vector<std::u16string>& args);

struct MainAccessInput {
    int clientWidth = 0;
    int clientHeight = 0;
    bool fullscreen = false;
    bool controlsShown = true;
    bool maximised = false;
    bool playlistVisible = false;
    bool mediaOpen = false;       // a valid current item
    bool canStepPrevious = false; // the previous/next buttons would open another item
    bool canStepNext = false;
    BarShown shown; // position is the shown one (the drag position while dragging)
    std::array<std::u16string, kControlZoneCount> buttonNames; // the tooltips' texts, by zone
};

// The main window's elements have fixed child ids (1-based, in this order), so that a change
// event names the same element before and after.
inline constexpr int kAccMinimiseChild = 1;
inline constexpr int kAccMaximiseChild = 2;
inline constexpr int kAccCloseChild = 3;
inline constexpr int kAccFirstZoneChild = 4; // zone z is child kAccFirstZoneChild + z
inline constexpr int kAccSeekChild = kAccFirstZoneChild + kControlZoneCount;
inline constexpr int kAccVolumeChild = kAccSeekChild + 1;
inline constexpr int kAccMainElementCount = kAccVolumeChild;

std::vector<AccElement> MainWindowElements(const MainAccessInput& in, const AccTranslate& translate);

// The seek bar's value: "position of duration" in the control bar's own time format.
std::u16string SeekValueText(double position, double duration, const AccTranslate& translate);
// The volume slider's value, e.g. "235 %".
std::u16string VolumeValueText(float volume, const AccTranslate& translate);

struct PanelAccessInput {
    int clientWidth = 0;
    int clientHeight = 0;
    std::vector<int> rows; // the panel's display rows (ui/panel_rows.h)
    int scroll = 0;
    int currentIndex = -1;
    std::vector<std::u16string> itemNames; // display name of each playlist item
};

// One list item per playlist item, in the panel's display order; rows scrolled out of sight
// are invisible.
std::vector<AccElement> PanelElements(const PanelAccessInput& in);

// The picture's name: the engine's status text ("Cannot open this file."), else the current
// item's name.
std::u16string PictureName(const std::u16string& statusText, const std::u16string& itemName);

enum class AccChange { Name, Value, State };
struct AccEvent {
    int child = 0; // 1-based
    AccChange change = AccChange::Name;
    bool operator==(const AccEvent&) const = default;
};

// What changed from one look at the elements to the next; everything when the count differs.
std::vector<AccEvent> ElementChanges(const std::vector<AccElement>& before,
                                     const std::vector<AccElement>& after);

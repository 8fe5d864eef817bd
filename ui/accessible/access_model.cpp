/*
 * Builds the screen-reader view of the main window and the playlist panel from plain input
 * structs, with no platform calls. MainWindowElements lists the three caption buttons, one button
 * per control-bar zone, then the seek and volume sliders, in the order the header's fixed child
 * ids assume. PanelElements turns the panel's display rows into list items. ElementChanges
 * compares two such lists position by position to tell which names, values and states to announce.
 * Texts go through the caller's translate function, and FillTemplate fills in the templates among
 * them.
 */
#include "ui/accessible/access_model.h"

#include <cstddef>

#include "ui/frame_geometry.h"
#include "ui/panel_rows.h"
#include "ui/transport_rules.h"

namespace {

std::u16string Ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

BarRect FromEdge(const EdgeRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

AccElement Button(std::u16string name, const BarRect& rect, unsigned states) {
    AccElement e;
    e.role = AccRole::PushButton;
    e.name = std::move(name);
    e.rect = rect;
    // An empty rectangle always adds the invisible state on top of the states passed in. Every
    // button is clickable, and accDoDefaultAction still refuses unavailable or invisible ones.
    e.states = states | (rect.Empty() ? kAccInvisible : 0u);
    e.clickable = true;
    return e;
}

unsigned When(bool condition, unsigned state) {
    return condition ? state : 0u;
}

std::vector<AccElement> CaptionButtons(const MainAccessInput& in, const AccTranslate& translate) {
    const unsigned hidden = When(in.fullscreen, kAccInvisible);
    const auto rect = [&](CaptionButton b) { return FromEdge(CaptionButtonRect(b, in.clientWidth)); };
    // The order minimise, maximise, close must match kAccMinimiseChild to kAccCloseChild, because
    // a child id is a position in the list. In fullscreen all three are invisible, and the
    // maximise button's name follows the maximised state.
    return {
        Button(translate(kAccMinimiseName), rect(CaptionButton::Minimise), hidden),
        Button(translate(in.maximised ? kAccRestoreName : kAccMaximiseName), rect(CaptionButton::Maximise),
               hidden),
        Button(translate(kAccCloseName), rect(CaptionButton::Close), hidden),
    };
}

// Whether a press of the zone's button does anything in the state given.
bool ZoneAvailable(const MainAccessInput& in, int zone) {
    // Zones not listed here fall to the default and are always available.
    switch (zone) {
    case kZonePrevious:
        return in.canStepPrevious;
    case kZoneNext:
        return in.canStepNext;
    case kZonePlay:
    case kZoneAb:
    case kZoneSpeed:
        return in.mediaOpen;
    case kZoneBack10:
    case kZoneForward10:
        return in.mediaOpen && in.shown.duration > 0;
    default:
        return true;
    }
}

// Only the listed toggle zones can report pressed. Any repeat mode other than zero counts as
// pressed.
bool ZonePressed(const MainAccessInput& in, int zone) {
    switch (zone) {
    case kZonePlaylist:
        return in.playlistVisible;
    case kZoneRepeat:
        return in.shown.repeatMode != 0;
    case kZoneAb:
        return in.shown.loopActive;
    case kZoneMute:
        return in.shown.muted;
    case kZoneFullscreen:
        return in.fullscreen;
    default:
        return false;
    }
}

// The speed button's name carries the current speed, filled into its translated template. Every
// other zone reuses its tooltip text, so zone must lie in 0 to kControlZoneCount - 1.
std::u16string ZoneName(const MainAccessInput& in, int zone, const AccTranslate& translate) {
    if (zone == kZoneSpeed)
        return FillTemplate(translate(kAccSpeedName), {FormatSpeedLabel(in.shown.speed)});
    return in.buttonNames[static_cast<size_t>(zone)];
}

AccElement Slider(std::u16string name, std::u16string value, const BarRect& rect, bool available) {
    AccElement e;
    e.role = AccRole::Slider;
    e.name = std::move(name);
    e.value = std::move(value);
    e.rect = rect;
    // clickable stays false, so accDoDefaultAction never clicks a slider.
    e.states = When(!available, kAccUnavailable) | When(rect.Empty(), kAccInvisible);
    return e;
}

} // namespace

// Worked example: the format "%d%%" with args {"50"} gives "50%". At i=0, "%d" appends "50" and i
// becomes 1, then 2 after the loop step. At i=2, "%%" appends '%' and the loop ends at 4.
std::u16string FillTemplate(const std::u16string& format, const std::vector<std::u16string>& args) {
    std::u16string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const std::u16string_view rest = std::u16string_view(format).substr(i);
        if (rest.starts_with(u"%%")) {
            out += u'%';
            ++i;
        } else if (rest.starts_with(u"%ls") || rest.starts_with(u"%d")) {
            // A placeholder with no argument left becomes empty text, and extra arguments are
            // ignored.
            if (next < args.size())
                out += args[next++];
            // "%ls" is three characters and "%d" two; the loop's own increment covers the last
            // one.
            i += rest[1] == u'l' ? 2 : 1;
        } else {
            out += format[i];
        }
    }
    return out;
}

std::u16string SeekValueText(double position, double duration, const AccTranslate& translate) {
    return FillTemplate(translate(kAccTimeOfTotal), {FormatBarTime(position), FormatBarTime(duration)});
}

std::u16string VolumeValueText(float volume, const AccTranslate& translate) {
    return FillTemplate(translate(kAccPercent), {Ascii(std::to_string(VolumePercent(volume)))});
}

std::vector<AccElement> MainWindowElements(const MainAccessInput& in, const AccTranslate& translate) {
    std::vector<AccElement> elements = CaptionButtons(in, translate);
    const ControlBarLayout layout = ComputeControlBarLayout(in.clientWidth, in.clientHeight);
    // Applies to the zone buttons and both sliders only. The caption buttons take their hidden
    // state from fullscreen alone.
    const unsigned barHidden = When(in.fullscreen && !in.controlsShown, kAccInvisible);
    for (int zone = 0; zone < kControlZoneCount; ++zone) {
        const unsigned states = When(!ZoneAvailable(in, zone), kAccUnavailable) |
                                When(ZonePressed(in, zone), kAccPressed) | barHidden;
        elements.push_back(Button(ZoneName(in, zone, translate), ZoneRect(layout, zone), states));
    }
    const bool seekable = in.mediaOpen && in.shown.duration > 0;
    elements.push_back(Slider(translate(kAccSeekBarName),
                              SeekValueText(in.shown.position, in.shown.duration, translate), layout.seekBar,
                              seekable));
    elements.push_back(Slider(translate(kAccVolumeName), VolumeValueText(in.shown.volume, translate),
                              layout.volumeSlider, true));
    // Slider takes no extra states, so the bar's hidden flag is added here through the fixed
    // 1-based child ids, hence the - 1.
    elements[kAccSeekChild - 1].states |= barHidden;
    elements[kAccVolumeChild - 1].states |= barHidden;
    return elements;
}

std::vector<AccElement> PanelElements(const PanelAccessInput& in) {
    std::vector<AccElement> elements;
    // Header rows are skipped, so an item's child id is its place among the kept rows, not its row
    // number.
    for (int r = 0; r < static_cast<int>(in.rows.size()); ++r) {
        const int item = in.rows[static_cast<size_t>(r)];
        if (item < 0 || item >= static_cast<int>(in.itemNames.size()))
            continue; // a group header
        AccElement e;
        e.role = AccRole::ListItem;
        e.name = in.itemNames[static_cast<size_t>(item)];
        const int top = PanelRowTop(r, in.scroll);
        e.rect = {0, top, in.clientWidth, top + kPanelRowHeight};
        // Only the top edge is tested. A row partly cut off at the bottom still counts as shown,
        // while one whose top sits under the header does not.
        const bool shown = top >= kPanelHeaderHeight && top < in.clientHeight;
        e.states = When(item == in.currentIndex, kAccSelected) | When(!shown, kAccInvisible);
        // Only shown rows are clickable, so a default action never posts a click outside the
        // visible list.
        e.clickable = shown;
        elements.push_back(std::move(e));
    }
    return elements;
}

std::u16string PictureName(const std::u16string& statusText, const std::u16string& itemName) {
    // A non-empty status text always wins over the item's name.
    return statusText.empty() ? itemName : statusText;
}

std::vector<AccEvent> ElementChanges(const std::vector<AccElement>& before,
                                     const std::vector<AccElement>& after) {
    std::vector<AccEvent> events;
    // When the counts differ, positions no longer name the same elements. Every element of after
    // then gets Name and State events, and sliders also Value, while elements dropped from before
    // raise nothing.
    const bool sameSet = before.size() == after.size();
    for (size_t i = 0; i < after.size(); ++i) {
        const int child = static_cast<int>(i) + 1;
        const AccElement* old = sameSet ? &before[i] : nullptr;
        if (!old || old->name != after[i].name)
            events.push_back({child, AccChange::Name});
        // Only sliders carry a value, so buttons and list items never raise Value events.
        if (after[i].role == AccRole::Slider && (!old || old->value != after[i].value))
            events.push_back({child, AccChange::Value});
        if (!old || old->states != after[i].states)
            events.push_back({child, AccChange::State});
    }
    return events;
}

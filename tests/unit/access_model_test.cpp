/*
 * Tests the accessibility model, which turns the main window's shown state, and the playlist
 * panel's rows, into a flat list of elements, each with a role, name, value, rect and state flags.
 * Each main-window test starts from PlayingInput, changes a few fields and calls
 * MainWindowElements with the English lookup as its translator. Elements are then picked by their
 * 1-based child id through Child. Rects are checked against the same layout functions the painting
 * uses. ElementChanges is tested by diffing two element lists into events.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ui/accessible/access_model.h"
#include "ui/control_bar.h"
#include "ui/frame_geometry.h"
#include "ui/panel_rows.h"

namespace {

// A stand-in catalog: the English texts of the keys the model translates.
std::u16string English(const char16_t* source) {
    // The map is built on the first call only; find turns the char16_t pointer into a u16string,
    // so keys match by content and not by address.
    static const std::map<std::u16string, std::u16string> texts = {
        {kAccSeekBarName, u"Playback position"},
        {kAccVolumeName, u"Volume"},
        {kAccTimeOfTotal, u"%ls of %ls"},
        {kAccPercent, u"%d%%"},
        {kAccSpeedName, u"Playback speed %ls"},
        {kAccMinimiseName, u"Minimize"},
        {kAccMaximiseName, u"Maximize"},
        {kAccRestoreName, u"Restore Down"},
        {kAccCloseName, u"Close"},
    };
    const auto it = texts.find(source);
    // A key the table lacks yields "<missing>", so an expectation that names an English text fails
    // visibly when the model asks for an untranslated key.
    return it == texts.end() ? u"<missing>" : it->second;
}

// The input is a window playing media: 83 s of 296 s (shown as 1:23 of 4:56), volume 1.0 (shown as
// 100%), speed 1.0, with both step buttons enabled. Every toggle keeps its default.
MainAccessInput PlayingInput() {
    MainAccessInput in;
    in.clientWidth = 1000;
    in.clientHeight = 620;
    in.mediaOpen = true;
    in.canStepPrevious = true;
    in.canStepNext = true;
    in.shown.position = 83;
    in.shown.duration = 296;
    in.shown.volume = 1.0f;
    in.shown.speed = 1.0f;
    // Each zone gets a distinct name, so a test can tell zones apart: zone 0 is "tip A" and zone 3
    // is "tip D".
    for (int zone = 0; zone < kControlZoneCount; ++zone)
        in.buttonNames[static_cast<size_t>(zone)] =
            u"tip " + std::u16string(1, static_cast<char16_t>(u'A' + zone));
    return in;
}

// Child ids are 1-based, so child 1 is elements[0]. at() throws on a bad id, which makes a wrong
// element count fail the test instead of reading past the end.
const AccElement& Child(const std::vector<AccElement>& elements, int child) {
    return elements.at(static_cast<size_t>(child - 1));
}

// The control zones take a run of consecutive child ids, with zone 0 at kAccFirstZoneChild.
int ZoneChild(int zone) {
    return kAccFirstZoneChild + zone;
}

// Each %ls or %d takes the next argument's text in order, and %% gives one percent sign. Extra
// arguments are ignored.
TEST(AccessModel, FillTemplateFillsConversionsInOrder) {
    struct Case {
        std::u16string format;
        std::vector<std::u16string> args;
        std::u16string expected;
    } cases[] = {
        {u"%ls of %ls", {u"1:23", u"4:56"}, u"1:23 of 4:56"},
        {u"%d %%", {u"235"}, u"235 %"},
        {u"%d%%", {u"7"}, u"7%"},
        {u"no conversion", {u"x"}, u"no conversion"},
        {u"%ls and %ls", {u"one"}, u"one and "}, // a missing argument leaves nothing, not garbage
        {u"100%% %ls", {u"x"}, u"100% x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FillTemplate(c.format, c.args), c.expected);
}

TEST(AccessModel, ValuesUseTheBarTimeAndThePercent) {
    // The seconds go through the "%ls of %ls" template: 83 gives 1:23 and 296 gives 4:56, while -1
    // on either side shows as 0:00. The hour-long case is built from FormatBarTime, so it follows
    // whatever hour form the bar itself uses.
    EXPECT_EQ(SeekValueText(83, 296, English), u"1:23 of 4:56");
    EXPECT_EQ(SeekValueText(-1, -1, English), u"0:00 of 0:00");
    EXPECT_EQ(SeekValueText(3725, 7200, English), FormatBarTime(3725) + u" of " + FormatBarTime(7200));
    // The gain is scaled by 100 into "%d%%", so 2.35 shows as 235%; a gain above 1.0 is not
    // clamped to 100%.
    EXPECT_EQ(VolumeValueText(2.35f, English), u"235%");
    EXPECT_EQ(VolumeValueText(0.0f, English), u"0%");
}

TEST(AccessModel, MainWindowHasEveryControlWithItsRoleAndName) {
    const auto elements = MainWindowElements(PlayingInput(), English);
    // The count must match exactly, so every id from 1 to kAccMainElementCount is valid for Child
    // in the checks below.
    ASSERT_EQ(static_cast<int>(elements.size()), kAccMainElementCount);
    EXPECT_EQ(Child(elements, kAccMinimiseChild).name, u"Minimize");
    EXPECT_EQ(Child(elements, kAccMaximiseChild).name, u"Maximize");
    EXPECT_EQ(Child(elements, kAccCloseChild).name, u"Close");
    for (int zone = 0; zone < kControlZoneCount; ++zone) {
        const AccElement& e = Child(elements, ZoneChild(zone));
        EXPECT_EQ(e.role, AccRole::PushButton) << zone;
        EXPECT_TRUE(e.clickable) << zone;
        // The speed button's name comes from the speed label and not from buttonNames, so it is
        // checked on its own after the loop.
        if (zone != kZoneSpeed)
            EXPECT_EQ(e.name, PlayingInput().buttonNames[static_cast<size_t>(zone)]) << zone;
    }
    EXPECT_EQ(Child(elements, ZoneChild(kZoneSpeed)).name, u"Playback speed " + FormatSpeedLabel(1.0f));
    const AccElement& seek = Child(elements, kAccSeekChild);
    EXPECT_EQ(seek.role, AccRole::Slider);
    EXPECT_EQ(seek.name, u"Playback position");
    EXPECT_EQ(seek.value, u"1:23 of 4:56");
    const AccElement& volume = Child(elements, kAccVolumeChild);
    EXPECT_EQ(volume.role, AccRole::Slider);
    EXPECT_EQ(volume.name, u"Volume");
    EXPECT_EQ(volume.value, u"100%");
}

// The client is 1000 by 620. Zone, seek and volume rects must equal the control bar layout for
// that size, and the close button must equal the caption button rect.
TEST(AccessModel, PlacesAreThoseThePaintingUses) {
    const MainAccessInput in = PlayingInput();
    const auto elements = MainWindowElements(in, English);
    const ControlBarLayout layout = ComputeControlBarLayout(in.clientWidth, in.clientHeight);
    for (int zone = 0; zone < kControlZoneCount; ++zone)
        EXPECT_EQ(Child(elements, ZoneChild(zone)).rect, ZoneRect(layout, zone)) << zone;
    EXPECT_EQ(Child(elements, kAccSeekChild).rect, layout.seekBar);
    EXPECT_EQ(Child(elements, kAccVolumeChild).rect, layout.volumeSlider);
    // CaptionButtonRect returns an EdgeRect while elements hold a BarRect, so the fields are
    // copied across one by one for the comparison.
    const EdgeRect close = CaptionButtonRect(CaptionButton::Close, in.clientWidth);
    EXPECT_EQ(Child(elements, kAccCloseChild).rect,
              (BarRect{close.left, close.top, close.right, close.bottom}));
}

// Each case turns on one toggle, and only its own zone may report pressed. Repeat modes 1 and 2
// both count as on.
TEST(AccessModel, TogglesThatAreOnArePressed) {
    struct Case {
        const char* what;
        void (*set)(MainAccessInput&);
        int zone;
    } cases[] = {
        {"mute", [](MainAccessInput& in) { in.shown.muted = true; }, kZoneMute},
        {"repeat all", [](MainAccessInput& in) { in.shown.repeatMode = 1; }, kZoneRepeat},
        {"repeat one", [](MainAccessInput& in) { in.shown.repeatMode = 2; }, kZoneRepeat},
        {"A-B loop", [](MainAccessInput& in) { in.shown.loopActive = true; }, kZoneAb},
        {"playlist", [](MainAccessInput& in) { in.playlistVisible = true; }, kZonePlaylist},
        {"full screen", [](MainAccessInput& in) { in.fullscreen = true; }, kZoneFullscreen},
    };
    // This is the baseline: with PlayingInput, none of the toggle zones is pressed.
    const auto plain = MainWindowElements(PlayingInput(), English);
    for (const auto& c : cases) {
        EXPECT_FALSE(Child(plain, ZoneChild(c.zone)).states & kAccPressed) << c.what;
        MainAccessInput in = PlayingInput();
        c.set(in);
        const auto elements = MainWindowElements(in, English);
        EXPECT_TRUE(Child(elements, ZoneChild(c.zone)).states & kAccPressed) << c.what;
        for (int zone = 0; zone < kControlZoneCount; ++zone) {
            if (zone != c.zone)
                EXPECT_FALSE(Child(elements, ZoneChild(zone)).states & kAccPressed)
                    << c.what << " zone " << zone;
        }
    }
}

// With no media open, the buttons that act on media, and the seek bar, must be unavailable.
// Playlist, repeat, mute, full screen and volume stay available.
TEST(AccessModel, ButtonsThatDoNothingAreUnavailable) {
    MainAccessInput nothingOpen = PlayingInput();
    nothingOpen.mediaOpen = false;
    nothingOpen.canStepPrevious = nothingOpen.canStepNext = false;
    nothingOpen.shown.duration = -1;
    const auto elements = MainWindowElements(nothingOpen, English);
    for (int zone : {kZonePrevious, kZoneNext, kZonePlay, kZoneAb, kZoneBack10, kZoneForward10, kZoneSpeed})
        EXPECT_TRUE(Child(elements, ZoneChild(zone)).states & kAccUnavailable) << zone;
    for (int zone : {kZonePlaylist, kZoneRepeat, kZoneMute, kZoneFullscreen})
        EXPECT_FALSE(Child(elements, ZoneChild(zone)).states & kAccUnavailable) << zone;
    EXPECT_TRUE(Child(elements, kAccSeekChild).states & kAccUnavailable);
    EXPECT_FALSE(Child(elements, kAccVolumeChild).states & kAccUnavailable);

    // Clearing only canStepNext affects only Next; Previous stays available.
    MainAccessInput lastItem = PlayingInput();
    lastItem.canStepNext = false;
    const auto atEnd = MainWindowElements(lastItem, English);
    EXPECT_TRUE(Child(atEnd, ZoneChild(kZoneNext)).states & kAccUnavailable);
    EXPECT_FALSE(Child(atEnd, ZoneChild(kZonePrevious)).states & kAccUnavailable);
    // While playing, no element of any kind is unavailable. The failure message narrows each
    // UTF-16 unit of the name to a char.
    for (const AccElement& e : MainWindowElements(PlayingInput(), English))
        EXPECT_FALSE(e.states & kAccUnavailable) << std::string(e.name.begin(), e.name.end());
}

// In full screen with the controls shown, the caption buttons are invisible but the bar is not.
TEST(AccessModel, WhatIsNotShownIsInvisible) {
    MainAccessInput fullscreen = PlayingInput();
    fullscreen.fullscreen = true;
    fullscreen.controlsShown = true;
    auto elements = MainWindowElements(fullscreen, English);
    for (int child : {kAccMinimiseChild, kAccMaximiseChild, kAccCloseChild})
        EXPECT_TRUE(Child(elements, child).states & kAccInvisible) << child;
    EXPECT_FALSE(Child(elements, kAccSeekChild).states & kAccInvisible);

    // With the controls hidden, every child id from the first zone through the volume slider must
    // be invisible.
    fullscreen.controlsShown = false;
    elements = MainWindowElements(fullscreen, English);
    for (int child = kAccFirstZoneChild; child <= kAccVolumeChild; ++child)
        EXPECT_TRUE(Child(elements, child).states & kAccInvisible) << child;

    // At the minimum width, a zone is invisible exactly when its layout rect is empty, so the
    // model and the painting drop the same buttons.
    MainAccessInput narrow = PlayingInput();
    narrow.clientWidth = kMinClientWidth; // the bar drops its less used buttons
    elements = MainWindowElements(narrow, English);
    const ControlBarLayout layout = ComputeControlBarLayout(narrow.clientWidth, narrow.clientHeight);
    for (int zone = 0; zone < kControlZoneCount; ++zone)
        EXPECT_EQ(bool(Child(elements, ZoneChild(zone)).states & kAccInvisible),
                  ZoneRect(layout, zone).Empty())
            << zone;
}

// When maximised, the maximise button takes the restore text instead.
TEST(AccessModel, MaximisedWindowOffersRestore) {
    MainAccessInput in = PlayingInput();
    in.maximised = true;
    EXPECT_EQ(Child(MainWindowElements(in, English), kAccMaximiseChild).name, u"Restore Down");
}

// A speed of 1.5 must appear in the name through FormatSpeedLabel, not as a fixed string.
TEST(AccessModel, SpeedNameCarriesTheLabel) {
    MainAccessInput in = PlayingInput();
    in.shown.speed = 1.5f;
    EXPECT_EQ(Child(MainWindowElements(in, English), ZoneChild(kZoneSpeed)).name,
              u"Playback speed " + FormatSpeedLabel(1.5f));
}

// Items 1 and 3 are flagged, so the rows in display order are a header, b, d, a second header, a
// and c. The panel has room for 3 rows below its header: the first header row, b and d. The
// current item, 1, is b, which is the first element.
TEST(AccessModel, PanelListsItemsInDisplayOrderWithTheCurrentSelected) {
    PanelAccessInput in;
    in.clientWidth = 300;
    in.clientHeight = kPanelHeaderHeight + 3 * kPanelRowHeight;
    in.itemNames = {u"a.mp4", u"b.mp3", u"c.mp4", u"d.mp3"};
    in.rows = BuildPanelRows({false, true, false, true}, 1); // music first: the current is music
    in.currentIndex = 1;
    const auto elements = PanelElements(in);
    ASSERT_EQ(elements.size(), 4u);
    const std::u16string order[] = {u"b.mp3", u"d.mp3", u"a.mp4", u"c.mp4"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(elements[i].role, AccRole::ListItem);
        EXPECT_EQ(elements[i].name, order[i]);
        EXPECT_EQ(bool(elements[i].states & kAccSelected), i == 0) << i;
    }
    // Header, "Music", b, d shown; "Videos", a and c below the panel's bottom.
    EXPECT_EQ(elements[0].rect, (BarRect{0, PanelRowTop(1, 0), 300, PanelRowTop(1, 0) + kPanelRowHeight}));
    // d.mp3 fits in the third visible row; a.mp4 falls below it and so is neither visible nor
    // clickable.
    EXPECT_FALSE(elements[1].states & kAccInvisible);
    EXPECT_TRUE(elements[2].states & kAccInvisible);
    EXPECT_FALSE(elements[2].clickable);
}

// Only 2 rows fit. Scrolling by 2 pushes the header row and a.mp4 above the band, which leaves b
// and c visible.
TEST(AccessModel, PanelRowsScrolledAboveAreInvisible) {
    PanelAccessInput in;
    in.clientWidth = 300;
    in.clientHeight = kPanelHeaderHeight + 2 * kPanelRowHeight;
    in.itemNames = {u"a.mp4", u"b.mp4", u"c.mp4"};
    in.rows = BuildPanelRows({false, false, false}, 0);
    in.scroll = 2; // the header row and a.mp4 above the band
    in.currentIndex = 0;
    const auto elements = PanelElements(in);
    ASSERT_EQ(elements.size(), 3u);
    // Being invisible does not clear selection: a.mp4 stays selected while scrolled out of view.
    EXPECT_TRUE(elements[0].states & kAccInvisible);
    EXPECT_TRUE(elements[0].states & kAccSelected);
    EXPECT_FALSE(elements[1].states & kAccInvisible);
    EXPECT_FALSE(elements[2].states & kAccInvisible);
}

// A non-empty status text wins; otherwise the item's name is used, and two empty texts give an
// empty name.
TEST(AccessModel, PictureNameIsTheStatusTextElseTheItem) {
    EXPECT_EQ(PictureName(u"Cannot open this file.", u"film.mp4"), u"Cannot open this file.");
    EXPECT_EQ(PictureName(u"", u"film.mp4"), u"film.mp4");
    EXPECT_EQ(PictureName(u"", u""), u"");
}

// Identical lists give no events. One change of each kind is then made: position 83 to 84 changes
// the seek value, gain 1.2 changes the volume value to 120%, and muting changes the mute zone's
// state as well as its new name.
TEST(AccessModel, ChangesNameWhatChanged) {
    const auto before = MainWindowElements(PlayingInput(), English);
    EXPECT_TRUE(ElementChanges(before, before).empty());

    MainAccessInput later = PlayingInput();
    later.shown.position = 84;
    later.shown.volume = 1.2f;
    later.shown.muted = true;
    later.buttonNames[kZoneMute] = u"Unmute";
    // The expected order runs by child id, and within one child the name comes before the state.
    const std::vector<AccEvent> expected = {
        {ZoneChild(kZoneMute), AccChange::Name},
        {ZoneChild(kZoneMute), AccChange::State},
        {kAccSeekChild, AccChange::Value},
        {kAccVolumeChild, AccChange::Value},
    };
    EXPECT_EQ(ElementChanges(before, MainWindowElements(later, English)), expected);
}

// Diffing against an empty list reports the single list item, child 1, as a name change and a
// state change, and nothing else.
TEST(AccessModel, ChangesOfADifferentSetNameEverything) {
    const std::vector<AccElement> none;
    PanelAccessInput in;
    in.clientWidth = 100;
    in.clientHeight = 200;
    in.itemNames = {u"a.mp4"};
    in.rows = BuildPanelRows({false}, 0);
    const auto events = ElementChanges(none, PanelElements(in));
    const std::vector<AccEvent> expected = {{1, AccChange::Name}, {1, AccChange::State}};
    EXPECT_EQ(events, expected);
}

} // namespace

// Which subtitle files beside a video belong to it, and which track shows when the video opens.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/utf.h"
#include "subtitles/sidecar.h"
#include "subtitles/subtitle_tracks.h"
#include "subtitles/track_choice.h"

namespace {

using Names = std::vector<std::u16string>;

// One expected sidecar. The three flags default to false, so a case names only the ones it sets.
// AsSidecars copies the fields into Sidecar in this order, so the order must follow Sidecar's own
// members.
struct Expected {
    std::u16string path;
    SubtitleFormat format;
    std::string language;
    bool forced = false;
    bool hearingImpaired = false;
    bool isDefault = false;
};

// Turns expected rows into Sidecar values, so one EXPECT_EQ compares the whole vector FindSidecars
// returns, order included.
std::vector<Sidecar> AsSidecars(const std::vector<Expected>& expected) {
    std::vector<Sidecar> sidecars;
    for (const Expected& e : expected)
        sidecars.push_back({e.path, e.format, e.language, e.forced, e.hearingImpaired, e.isDefault});
    return sidecars;
}

// Keeps only the paths, as UTF-8, so a failed comparison prints readable strings. No other field
// is checked by the test that uses it.
std::vector<std::string> PathsOf(const std::vector<Sidecar>& sidecars) {
    std::vector<std::string> paths;
    for (const Sidecar& sidecar : sidecars)
        paths.push_back(Utf16ToUtf8(sidecar.path));
    return paths;
}

// Short aliases keep the tables narrow. Both ".ass" and ".ssa" files are expected with kAss.
constexpr SubtitleFormat kSrt = SubtitleFormat::Srt;
constexpr SubtitleFormat kVtt = SubtitleFormat::WebVtt;
constexpr SubtitleFormat kAss = SubtitleFormat::Ass;

// Each case lists the entries beside one video and the sidecars expected back, and the expected
// lists are written in path order ignoring case: "film.En.Srt" comes before "FILM.SRT" because
// "film.e" sorts before "film.s". Known language tags come back as lowercase short codes ("eng" to
// "en", "pt-BR" to "pt-br"). Unknown tags are kept as written ("XYZ"). Names that only start like
// the video, such as "The.Film.2019.srt" for "The.Film.2019.1080p.mkv", are left out.
TEST(Sidecars, NamesThatBelongToTheVideo) {
    const struct {
        const char* name;
        std::u16string video;
        Names listed;
        std::vector<Expected> found;
    } cases[] = {
        {"plain name, every format",
         u"Film.mkv",
         {u"Film.srt", u"Film.vtt", u"Film.ass", u"Film.ssa", u"Film.mkv"},
         {{u"Film.ass", kAss, ""},
          {u"Film.srt", kSrt, ""},
          {u"Film.ssa", kAss, ""},
          {u"Film.vtt", kVtt, ""}}},
        {"any case",
         u"Film.MKV",
         {u"FILM.SRT", u"film.En.Srt"},
         {{u"film.En.Srt", kSrt, "en"}, {u"FILM.SRT", kSrt, ""}}},
        {"language codes",
         u"Film.mkv",
         {u"Film.eng.srt", u"Film.ger.srt", u"Film.pt-BR.srt", u"Film.zh_Hant.srt"},
         {{u"Film.eng.srt", kSrt, "en"},
          {u"Film.ger.srt", kSrt, "de"},
          {u"Film.pt-BR.srt", kSrt, "pt-br"},
          {u"Film.zh_Hant.srt", kSrt, "zh-hant"}}},
        {"language names",
         u"Film.mkv",
         {u"Film.English.srt", u"Film.GERMAN.srt", u"Film.Fran\u00E7ais.srt", u"Film.FRAN\u00C7AIS.vtt",
          u"Film.\u0420\u0443\u0441\u0441\u043A\u0438\u0439.srt", u"Film.\u65E5\u672C\u8A9E.ass",
          u"Film.chs.srt"},
         {{u"Film.chs.srt", kSrt, "zh-hans"},
          {u"Film.English.srt", kSrt, "en"},
          {u"Film.Fran\u00E7ais.srt", kSrt, "fr"},
          {u"Film.FRAN\u00C7AIS.vtt", kVtt, "fr"},
          {u"Film.GERMAN.srt", kSrt, "de"},
          {u"Film.\u0420\u0443\u0441\u0441\u043A\u0438\u0439.srt", kSrt, "ru"},
          {u"Film.\u65E5\u672C\u8A9E.ass", kAss, "ja"}}},
        {"flags in any order",
         u"Film.mkv",
         {u"Film.en.forced.srt", u"Film.Forced.de.srt", u"Film.en.sdh.srt", u"Film.cc.srt",
          u"Film.default.fr.srt", u"Film.foreign.srt"},
         {{u"Film.cc.srt", kSrt, "", false, true},
          {u"Film.default.fr.srt", kSrt, "fr", false, false, true},
          {u"Film.en.forced.srt", kSrt, "en", true},
          {u"Film.en.sdh.srt", kSrt, "en", false, true},
          {u"Film.Forced.de.srt", kSrt, "de", true},
          {u"Film.foreign.srt", kSrt, "", true}}},
        {"unknown code kept as written",
         u"Film.mkv",
         {u"Film.XYZ.srt", u"Film.und.srt"},
         {{u"Film.und.srt", kSrt, "und"}, {u"Film.XYZ.srt", kSrt, "XYZ"}}},
        {"first language wins", u"Film.mkv", {u"Film.en.de.srt"}, {{u"Film.en.de.srt", kSrt, "en"}}},
        {"the video's extension as a tag",
         u"Film.mkv",
         {u"Film.mkv.srt", u"Film.mkv.en.srt"},
         {{u"Film.mkv.en.srt", kSrt, "en"}, {u"Film.mkv.srt", kSrt, ""}}},
        {"dots in the video's name",
         u"The.Film.2019.1080p.mkv",
         {u"The.Film.2019.1080p.en.srt", u"The.Film.2019.srt", u"The.Film.2019.1080p.srt"},
         {{u"The.Film.2019.1080p.en.srt", kSrt, "en"}, {u"The.Film.2019.1080p.srt", kSrt, ""}}},
        {"video without extension",
         u"Film",
         {u"Film.srt", u"Film.en.srt"},
         {{u"Film.en.srt", kSrt, "en"}, {u"Film.srt", kSrt, ""}}},
        {"video given with its folders", u"D:\\Videos\\Film.mp4", {u"Film.srt"}, {{u"Film.srt", kSrt, ""}}},
        {"other videos' names",
         u"Film.mkv",
         {u"Film 2.srt", u"Film2.srt", u"Film.part2.srt", u"Film.2.srt", u"Fil.srt", u"Film..srt",
          u"Film.en..srt", u"Film.English Commentary.srt", u"Film.e.srt", u"Film.engl.srt", u"Film-en.srt",
          u"Film.en-.srt"},
         {}},
        {"not subtitles", u"Film.mkv", {u"Film.nfo", u"Film.en.sub", u"Film.srt.bak", u"Film.jpg"}, {}},
        {"too many tags", u"Film.mkv", {u"Film.en.en.en.en.en.en.en.en.en.srt"}, {}},
    };
    // All rows share one test, so the case name is streamed to tell which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(FindSidecars(c.video, c.listed), AsSidecars(c.found)) << c.name;
}

// Going by the expectations, a folder prefix is accepted only one level deep and only for folders
// named Subs or Subtitles in any case, with either slash. "Other\\", "Subs\\deep\\", a bare
// "Subs\\" and a leading backslash are dropped. The results keep the same case-insensitive path
// order.
TEST(Sidecars, FoldersAndOrder) {
    const Names listed = {u"subtitles/Film.srt", u"Subs\\Film.de.srt",    u"Film.srt", u"SUBS\\Film.en.srt",
                          u"Other\\Film.srt",    u"Subs\\deep\\Film.srt", u"Subs\\",   u"\\Film.srt",
                          u"Film.en.srt",        u"Subtitles\\Other.srt"};
    const std::vector<std::string> expected = {"Film.en.srt", "Film.srt", "Subs\\Film.de.srt",
                                               "SUBS\\Film.en.srt", "subtitles/Film.srt"};
    EXPECT_EQ(PathsOf(FindSidecars(u"Film.mkv", listed)), expected);
    EXPECT_TRUE(FindSidecars(u"Film.mkv", {}).empty());
}

// Builds a track info in SubtitleTrackInfo's member order. The trailing flags default off, so each
// table row names only what differs.
SubtitleTrackInfo Track(std::string language, bool isDefault = false, bool isForced = false,
                        bool isSidecar = false) {
    return {std::move(language), isDefault, isForced, isSidecar};
}

// The expectations encode a priority. First comes a non-forced track in the interface language,
// then a non-forced default, then the first non-forced sidecar. Forced tracks are taken only when
// no full track qualifies, so even a non-matching sidecar beats a matching forced track.
// Three-letter track codes such as "eng", "chi" and "nor" must match interface codes such as "en",
// "zh-tw" and "nb".
TEST(SubtitleChoice, Rule) {
    const SubtitleTrackInfo english = Track("eng"), korean = Track("kor"), defaultGerman = Track("ger", true),
                            forcedEnglish = Track("en", false, true), forcedDefault = Track("fr", true, true),
                            sidecar = Track("", false, false, true),
                            germanSidecar = Track("de", false, false, true),
                            forcedSidecar = Track("", false, true, true), unknown = Track("");
    const struct {
        const char* name;
        std::vector<SubtitleTrackInfo> tracks;
        const char* interfaceCode;
        // Index into tracks, or -1 for no subtitles.
        int chosen;
    } cases[] = {
        {"no tracks", {}, "en", -1},
        {"interface language", {korean, english}, "en", 1},
        {"interface language over default", {defaultGerman, korean}, "ko", 1},
        {"default when no language matches", {korean, defaultGerman}, "en", 1},
        {"first sidecar when nothing else", {korean, sidecar, germanSidecar}, "en", 1},
        {"sidecar in the interface language", {sidecar, germanSidecar}, "de", 1},
        {"default over sidecar", {sidecar, defaultGerman}, "en", 1},
        {"nothing matches", {korean, unknown}, "en", -1},
        {"first of several matches", {english, Track("en-GB"), english}, "en", 0},
        {"Chinese interface takes any Chinese", {english, Track("chi")}, "zh-tw", 1},
        {"zho for the other Chinese", {Track("zho"), english}, "zh-cn", 0},
        {"Norwegian for Bokmal", {english, Track("nor")}, "nb", 1},
        {"forced passed over for a full track", {forcedEnglish, english}, "en", 1},
        {"forced passed over for a default", {forcedEnglish, defaultGerman}, "en", 1},
        {"forced passed over for a sidecar", {forcedEnglish, sidecar}, "en", 1},
        {"forced in the language when nothing else", {korean, forcedEnglish}, "en", 1},
        {"forced default when nothing else", {korean, forcedEnglish, forcedDefault}, "de", 2},
        {"forced sidecar last", {forcedSidecar}, "en", 0},
        {"forced of another language alone", {forcedEnglish}, "ko", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseSubtitleTrack(c.tracks, c.interfaceCode), c.chosen) << c.name;
}

} // namespace

namespace {

// The cues are wrapped in a shared pointer to a const list, the same form UpdateCues takes. The
// test below expects UpdateCues(4, ...) to reach the track made with number 4.
SubtitleTrack MakeTrack(SubtitleOrigin origin, std::string language, std::vector<Cue> cues = {},
                        std::u16string file = u"", std::uint64_t number = 0) {
    SubtitleTrack track;
    track.origin = origin;
    track.language = std::move(language);
    track.file = std::move(file);
    track.embeddedNumber = number;
    track.cues = std::make_shared<const CueList>(std::move(cues));
    return track;
}

// Collects the cues active at ms into a vector and joins their text the way it is shown on screen.
std::u16string ShownAt(const SubtitleTracks& tracks, std::int64_t ms) {
    std::vector<const Cue*> cues;
    tracks.ActiveCuesAt(ms, cues);
    return ShownSubtitleText(cues);
}

} // namespace

// The choice when a video opens is made once, over all the tracks then known; tracks that
// arrive later (a user file) or a user's own choice are never overridden.
TEST(SubtitleTracksState, InitialChoiceCycleAndUserChoice) {
    SubtitleTracks tracks;
    tracks.AddFound({MakeTrack(SubtitleOrigin::Embedded, "eng", {}, u"", 3),
                     MakeTrack(SubtitleOrigin::Sidecar, "de", {}, u"Film.de.srt")},
                    "de");
    // The interface code "de" matches the German sidecar at index 1, so it is picked over the
    // English embedded track.
    EXPECT_EQ(tracks.Active(), 1);
    // The French track matches its own "fr" code, yet the choice stays at 1, because only the
    // first list is chosen from.
    tracks.AddFound({MakeTrack(SubtitleOrigin::Sidecar, "fr")}, "fr");
    EXPECT_EQ(tracks.Active(), 1) << "a second list does not choose again";
    // With three tracks, Cycle goes 1, 2, Off, 0, 1, 2, Off. Off sits after the last track and
    // wraps to index 0.
    const int expected[] = {2, -1, 0, 1, 2, -1};
    for (const int index : expected)
        EXPECT_EQ(tracks.Cycle(), index);
    // Choose takes any int. An index of 7 is past the three tracks and turns subtitles off instead
    // of failing.
    tracks.Choose(7);
    EXPECT_EQ(tracks.Active(), -1) << "an index past the list is Off";

    // Cycling an empty list lands on Off, which counts as a user choice. The English sidecar added
    // afterwards is therefore not picked, though it matches "en".
    SubtitleTracks empty;
    EXPECT_EQ(empty.Cycle(), -1);
    empty.AddFound({MakeTrack(SubtitleOrigin::Sidecar, "en")}, "en");
    EXPECT_EQ(empty.Active(), -1) << "the user turned them off before the list came";
}

TEST(SubtitleTracksState, UserFilesAndGrowingEmbeddedCues) {
    SubtitleTracks tracks;
    // "ja" matches nothing, and the embedded track is neither default nor sidecar, so nothing is
    // chosen.
    tracks.AddFound({MakeTrack(SubtitleOrigin::Embedded, "en", {}, u"", 4)}, "ja");
    EXPECT_EQ(tracks.Active(), -1) << "no language match, no default, no sidecar: none";
    // Cues for embedded number 4 replace the track's empty list. Number 9 belongs to no track, and
    // the check at 500 ms still shows "one".
    tracks.UpdateCues(4, std::make_shared<const CueList>(std::vector<Cue>{{0, 1000, u"one"}}));
    tracks.UpdateCues(9, std::make_shared<const CueList>(std::vector<Cue>{{0, 1000, u"other"}}));
    tracks.Choose(0);
    EXPECT_EQ(ShownAt(tracks, 500), u"one");

    const std::vector<Cue> cues{{0, 2000, u"dropped"}};
    // A user file is appended and its index returned. Dropping the same path again returns the
    // existing index 1 without adding a row, so the count stays at 2.
    EXPECT_EQ(tracks.AddUserFile(MakeTrack(SubtitleOrigin::UserFile, "", cues, u"x.srt")), 1);
    EXPECT_EQ(tracks.AddUserFile(MakeTrack(SubtitleOrigin::UserFile, "", cues, u"x.srt")), 1)
        << "the same file dropped twice is listed once";
    EXPECT_EQ(tracks.Tracks().size(), 2u);
    // At 1500 ms the embedded cue (0–1000) has ended, so "dropped" shows that the user file became
    // the active track.
    EXPECT_EQ(ShownAt(tracks, 1500), u"dropped");
}

// A positive delay shows each cue later; the delay stays within its bounds and the lookup never
// overflows at the ends of the time range.
TEST(SubtitleTracksState, DelayShiftsTheShownCue) {
    SubtitleTracks tracks;
    // At 2000 "second" is expected, not "first", so a cue ending at 2000 is already gone then. The
    // empty-text cue at 1500–2500 overlaps both and adds nothing to the shown text.
    tracks.AddFound({MakeTrack(SubtitleOrigin::Sidecar, "",
                               {{1000, 2000, u"first"}, {2000, 3000, u"second"}, {1500, 2500, u""}})},
                    "en");
    // Each step is added to the running delay before the lookup, giving delays 0, 0, 200, -200, 0,
    // 200. For example, with a delay of 200 at position 2100, the cue time is 1900, which shows
    // "first". With -200 at 1850, the cue time is 2050, which shows "second".
    struct Case {
        std::int64_t step, position;
        std::u16string shown;
    } cases[] = {
        {0, 1900, u"first"}, {0, 2000, u"second"}, {200, 2100, u"first"}, {-400, 1850, u"second"},
        {200, 999, u""},     {200, 3100, u"second"},
    };
    for (const Case& c : cases) {
        tracks.ShiftDelay(c.step);
        EXPECT_EQ(ShownAt(tracks, c.position), c.shown) << "delay " << tracks.DelayMs() << " at " << c.position;
    }
    SubtitleTracks bounded;
    // A huge step is clamped to kMaxSubtitleDelayMs, and a further positive step stays at the
    // bound. ShiftDelay returns the new delay.
    EXPECT_EQ(bounded.ShiftDelay(std::numeric_limits<std::int64_t>::max()), kMaxSubtitleDelayMs);
    EXPECT_EQ(bounded.ShiftDelay(kMaxSubtitleDelayMs), kMaxSubtitleDelayMs);
    bounded.AddFound({MakeTrack(SubtitleOrigin::Sidecar, "", {{0, 1000, u"x"}})}, "en");
    // The lowest int64 position with the maximum delay must not wrap around into the cue's range,
    // so nothing is shown.
    EXPECT_EQ(ShownAt(bounded, std::numeric_limits<std::int64_t>::min()), u"");
    EXPECT_EQ(bounded.ShiftDelay(std::numeric_limits<std::int64_t>::min()), 0);
    // From 0, a step three times the bound below zero is clamped to the negative bound.
    EXPECT_EQ(bounded.ShiftDelay(-kMaxSubtitleDelayMs * 3), -kMaxSubtitleDelayMs);
    // With the negative bound, the largest position must not overflow when the delay is applied,
    // so nothing is shown.
    EXPECT_EQ(ShownAt(bounded, std::numeric_limits<std::int64_t>::max()), u"");
}

// Active cues are joined with newlines in the order passed, which here is start order. The empty
// cue adds no blank line, a cue's own line break is kept, and no cues give empty text.
TEST(SubtitleTracksState, StackedCuesJoinInStartOrder) {
    const Cue a{0, 10, u"top"}, b{0, 10, u""}, c{5, 10, u"bottom\nline"};
    EXPECT_EQ(ShownSubtitleText({&a, &b, &c}), u"top\nbottom\nline");
    EXPECT_EQ(ShownSubtitleText({}), u"");
}

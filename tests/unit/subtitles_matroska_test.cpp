// The text tracks of Matroska files: which are listed, how each codec's blocks become cues, when
// cues end, how they are handed over while the file is read, and what damaged, hostile or
// cancelled reads give.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/webm/webm_scan.h"
#include "subtitles/matroska_text.h"
#include "tests/unit/subtitles_fixtures.h"
#include "tests/unit/webm_fixtures.h"

namespace {

using namespace webm_fixture;
using subtitles_fixture::Italic;
using subtitles_fixture::MakeCue;
using Cues = std::vector<::Cue>;

// Largest 64-bit millisecond time; ExtremeTimes expects times that would pass it to stop here.
constexpr std::int64_t kMaxMs = std::numeric_limits<std::int64_t>::max();
// Track numbers, not types: the video track is number 1 (and also of type 1 in kVideoEntry), the
// text track number 3.
constexpr std::uint8_t kVideo = 1;
constexpr std::uint8_t kText = 3;

// A string element holds the characters only, with no terminating zero.
Bytes Str(std::uint32_t id, std::string_view text) {
    return Element(id, Bytes(text.begin(), text.end()));
}

// Children are appended after number, type and codec ID, so extra elements such as Language or
// CodecPrivate follow them in the entry.
Bytes Entry(std::uint64_t number, std::uint64_t type, std::string_view codec, const Bytes& children = {}) {
    return Element(webm_id::kTrackEntry,
                   Cat({UInt(webm_id::kTrackNumber, number), UInt(webm_id::kTrackType, type),
                        Str(webm_id::kCodecId, codec), children}));
}

// 17 is Matroska's TrackType for subtitles; the listing goes by this type, as track 9 in
// ListsTextTracksOnly shows.
Bytes TextEntry(std::uint64_t number, std::string_view codec, const Bytes& children = {}) {
    return Entry(number, 17, codec, children);
}

// One ContentEncoding with one inner setting; ListsTextTracksOnly expects a text track carrying it
// to be listed as unreadable, and BlocksThatGiveNoCue expects its blocks to give no cue.
const Bytes kZlib =
    Element(webm_id::kContentEncodings, Element(webm_id::kContentEncoding, Element(0x5034, UInt(0x4254, 0))));

// A block's data: track number, relative timecode, flags, then the frame.
Bytes Frame(std::uint8_t track, std::int16_t relative, std::uint8_t flags, std::string_view text) {
    // The track number is written as a one-byte EBML size (the 0x80 marker bit plus the number),
    // so this holds only for tracks up to 127; the timecode is big-endian, e.g. -500 gives 0xFE
    // 0x0C.
    Bytes out = {static_cast<std::uint8_t>(0x80 | track), static_cast<std::uint8_t>(relative >> 8),
                 static_cast<std::uint8_t>(relative), flags};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// A nullopt duration leaves out BlockDuration, so the cue's end must come from the track's next
// block or the 5 s cap, as CueTimes expects; flags default to 0, meaning no lacing.
Bytes Group(std::uint8_t track, std::int16_t relative, std::string_view text,
            std::optional<std::uint64_t> duration, std::uint8_t flags = 0) {
    const Bytes block = Element(webm_id::kBlock, Frame(track, relative, flags, text));
    return Element(webm_id::kBlockGroup,
                   duration ? Cat({block, UInt(webm_id::kBlockDuration, *duration)}) : block);
}

// 0x80 is the SimpleBlock keyframe flag; SimpleBlocks carry no duration, so their cues end by the
// open-cue rules of CueTimes.
Bytes Simple(std::uint8_t track, std::int16_t relative, std::string_view text, std::uint8_t flags = 0x80) {
    return Element(webm_id::kSimpleBlock, Frame(track, relative, flags, text));
}

// Timecode comes first, so every block has a cluster time; a test that wants a block before it
// builds the Cluster by hand.
Bytes Cluster(std::uint64_t timecode, std::initializer_list<Bytes> blocks) {
    return Element(webm_id::kCluster, Cat({UInt(webm_id::kTimecode, timecode), Cat(blocks)}));
}

const Bytes kVideoEntry = Entry(kVideo, 1, "V_VP9");
const Bytes kUtf8Entry = TextEntry(kText, "S_TEXT/UTF8");

// The Segment has an unknown size, so clusters appended by Mkv need no total length. A
// TimecodeScale of 1000000 ns makes one tick a millisecond. MuxingApp is what the SSA cases vary,
// since the two muxers lay out SSA blocks differently.
Bytes Head(const Bytes& entries, std::uint64_t timecodeScale = 1000000,
           std::string_view muxingApp = "libebml") {
    return Cat({kEbmlHeader, UnknownSizeHeader(webm_id::kSegment),
                Element(webm_id::kInfo, Cat({UInt(webm_id::kTimecodeScale, timecodeScale),
                                             Str(webm_id::kMuxingApp, muxingApp)})),
                Element(webm_id::kTracks, entries)});
}

Bytes Mkv(const Bytes& entries, const Bytes& clusters, std::uint64_t timecodeScale = 1000000,
          std::string_view muxingApp = "libebml") {
    return Cat({Head(entries, timecodeScale, muxingApp), clusters});
}

// Everything the reader reported, in the order it did.
struct Reported {
    // Overwritten by Read with what ReadEmbeddedText returns.
    EmbeddedTextRead result = EmbeddedTextRead::Complete;
    // How often tracksFound ran; the tests expect 0 when the read ends before the Tracks,
    // otherwise 1.
    int listings = 0;
    // The last listing; cues is resized to match it.
    std::vector<EmbeddedTextTrack> tracks;
    std::vector<Cues> cues; // by track index
    // Size of each cuesRead batch, in call order.
    std::vector<std::size_t> batchSizes;
    std::vector<std::string> log; // "cues N" and "too large N"
};

// Records every callback into one Reported; the lambdas capture out by reference and are only
// called from within ReadEmbeddedText. afterBatch runs after each batch is stored, which lets a
// test raise cancel in the middle of the read.
Reported Read(ByteSource& source, const std::atomic<bool>* cancel = nullptr,
              std::uint64_t maxTrackTextBytes = kMaxTextFileBytes,
              const std::function<void()>& afterBatch = {}) {
    Reported out;
    EmbeddedTextEvents events;
    events.tracksFound = [&](const std::vector<EmbeddedTextTrack>& tracks) {
        ++out.listings;
        out.tracks = tracks;
        // Each listing starts every track's cue list empty, so cues.size() equals the number of
        // listed tracks.
        out.cues.assign(tracks.size(), {});
    };
    events.cuesRead = [&](std::size_t index, std::vector<::Cue>&& cues) {
        out.batchSizes.push_back(cues.size());
        out.log.push_back("cues " + std::to_string(index));
        // at() throws for an index beyond the listed tracks, so a batch before the listing or for
        // an unlisted track fails the test instead of writing out of range; batches for one track
        // are appended in order.
        out.cues.at(index).insert(out.cues.at(index).end(), cues.begin(), cues.end());
        if (afterBatch)
            afterBatch();
    };
    events.trackTooLarge = [&](std::size_t index) {
        out.log.push_back("too large " + std::to_string(index));
    };
    out.result = ReadEmbeddedText(source, events, cancel, maxTrackTextBytes);
    return out;
}

// Reads with no cancel flag and no afterBatch hook.
Reported Read(const Bytes& file, std::uint64_t maxTrackTextBytes = kMaxTextFileBytes) {
    MemorySource source(file);
    return Read(source, nullptr, maxTrackTextBytes);
}

// The same bytes read from a source that does not lie in memory, so that payloads are copied.
Reported ReadInBlocks(const Bytes& file) {
    MemorySource memory(file);
    // Wraps memory; the cancel tests use its BytesRead to see how far a read got.
    CountingSource source(memory);
    return Read(source);
}

// Only track 3 is a text track here, so the listing has one entry and index 0 holds its cues.
Cues TextCues(const Bytes& clusters, std::uint64_t timecodeScale = 1000000) {
    const Reported reported = Read(Mkv(Cat({kVideoEntry, kUtf8Entry}), clusters, timecodeScale));
    EXPECT_EQ(reported.tracks.size(), 1u);
    // Falls back to no cues when nothing was listed, so the check above reports the failure rather
    // than an out-of-range index.
    return reported.cues.empty() ? Cues{} : reported.cues[0];
}

// Style Thoughts has Bold 0, Italic -1 and Underline 0; -1 is ASS for true, so cues in this style
// come out italic, as the first ASS case expects.
const std::string kAssHead =
    "[Script Info]\r\nScriptType: v4.00+\r\n\r\n[V4+ Styles]\r\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline\r\n"
    "Style: Thoughts,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,-1,0\r\n\r\n"
    "[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
    "Text\r\n";
// An SSA script whose events have no Name field.
const std::string kSsaHead =
    "[Script Info]\nScriptType: v4.00\n\n[V4 Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, "
    "BackColour, Bold, Italic\n"
    "Style: Default,Arial,20,65535,65535,65535,0,0,-1\n\n[Events]\n"
    "Format: Marked, Start, End, Style, MarginL, MarginR, MarginV, Effect, Text\n";

// Every case is one BlockGroup at cluster time 1000 with relative 0 and duration 2500, so each cue
// runs from 1000 to 3500 ms. ASS and SSA blocks hold event fields without the times; the two SSA
// cases differ in MuxingApp and in whether a Name field is present, and both must give the same
// cue.
TEST(MatroskaText, EachCodecsBlocks) {
    const struct {
        const char* name;
        std::string_view codec;
        std::string codecPrivate;
        std::string_view muxingApp;
        std::string_view payload;
        SubtitleFormat format;
        ::Cue expected;
    } cases[] = {
        {"UTF8 with SRT tags and CR LF", "S_TEXT/UTF8", "", "libebml",
         "<i>Where are</i>\r\n<i>you going?</i>", SubtitleFormat::Srt,
         MakeCue(1000, 3500, u"Where are\nyou going?", Italic)},
        {"ASCII", "S_TEXT/ASCII", "", "libebml", "Plain {\\an8}text", SubtitleFormat::Srt,
         MakeCue(1000, 3500, u"Plain text")},
        {"ASS: text after the eighth comma, override blocks, drawings, \\N, the style's italic", "S_TEXT/ASS",
         kAssHead, "libebml",
         "7,0,Thoughts,Ann,0,0,0,,{\\p1}m 0 0 l 100 0{\\p0}{\\pos(10,20)}I wonder,\\Nif {\\i0}she{\\i1} "
         "knows",
         SubtitleFormat::Ass, MakeCue(1000, 3500, u"I wonder,\nif she knows", Italic)},
        {"ASS without CodecPrivate", "S_TEXT/ASS", "", "libebml", "1,0,Default,,0,0,0,,Plain, with commas",
         SubtitleFormat::Ass, MakeCue(1000, 3500, u"Plain, with commas")},
        {"SSA with its own Format, as mkvmerge stores it", "S_TEXT/SSA", kSsaHead,
         "libebml v1.4.2 + libmatroska", "0,,Default,,0000,0000,0000,,Hello, world", SubtitleFormat::Ass,
         MakeCue(1000, 3500, u"Hello, world", Italic)},
        {"SSA with its own Format, as libavformat stores it", "S_TEXT/SSA", kSsaHead, "Lavf59.27.100",
         "0,0,Default,0000,0000,0000,,Hello, world", SubtitleFormat::Ass,
         MakeCue(1000, 3500, u"Hello, world", Italic)},
        {"WEBVTT: tags dropped, entities decoded", "S_TEXT/WEBVTT", "", "libebml",
         "<v Bob>Hi</v> <c.loud>there</c> &amp;\n<i>you</i>", SubtitleFormat::WebVtt,
         MakeCue(1000, 3500, u"Hi there &\nyou")},
        {"WebM's WebVTT: identifier and settings lines first", "D_WEBVTT/SUBTITLES", "", "libwebm",
         "intro\nalign:start line:0\n<i>Hi</i> there", SubtitleFormat::WebVtt,
         MakeCue(1000, 3500, u"Hi there")},
        {"WebM's WebVTT captions without either", "D_WEBVTT/CAPTIONS", "", "libwebm", "\n\n[door slams]",
         SubtitleFormat::WebVtt, MakeCue(1000, 3500, u"[door slams]")},
    };
    for (const auto& c : cases) {
        // An empty codecPrivate means no CodecPrivate element at all, which the ASS case without
        // it relies on.
        const Bytes entry = TextEntry(
            kText, c.codec, c.codecPrivate.empty() ? Bytes{} : Str(webm_id::kCodecPrivate, c.codecPrivate));
        const Bytes file =
            Mkv(entry, Cluster(1000, {Group(kText, 0, c.payload, 2500)}), 1000000, c.muxingApp);
        // Both sources must give the same listing and cues.
        for (const Reported& reported : {Read(file), ReadInBlocks(file)}) {
            EXPECT_EQ(reported.result, EmbeddedTextRead::Complete) << c.name;
            ASSERT_EQ(reported.tracks.size(), 1u) << c.name;
            EXPECT_EQ(reported.tracks[0].format, c.format) << c.name;
            EXPECT_EQ(reported.cues[0], Cues{c.expected}) << c.name;
        }
    }
}

// Listing goes by TrackType and by a codec known as text: audio, VobSub, PGS, WebVTT metadata and
// the type-1 track with a text codec are left out. Tracks keep their file order, and the
// compressed ASS track is listed but marked unreadable.
TEST(MatroskaText, ListsTextTracksOnly) {
    const Bytes entries = Cat({
        kVideoEntry, Entry(2, 2, "A_OPUS"),
        TextEntry(3, "S_TEXT/UTF8",
                  Cat({Str(webm_id::kLanguage, "fre"), Str(webm_id::kTrackName, "Forced"),
                       UInt(webm_id::kFlagDefault, 0), UInt(webm_id::kFlagForced, 1)})),
        TextEntry(4, "S_TEXT/ASS", Cat({kZlib, Str(webm_id::kCodecPrivate, kAssHead)})),
        TextEntry(5, "S_VOBSUB"), TextEntry(6, "S_HDMV/PGS"), TextEntry(7, "S_TEXT/WEBVTT"),
        TextEntry(8, "S_TEXT/UTF8", Element(webm_id::kContentEncodings, {})),
        TextEntry(10, "D_WEBVTT/METADATA"),
        Entry(9, 1, "S_TEXT/UTF8"), // a video track, whatever its codec says
    });
    // One video block gives the scan a cluster to reach, so the tracks are listed; it adds no
    // cues.
    const Reported reported = Read(Mkv(entries, Cluster(0, {Simple(kVideo, 0, "frame")})));
    EXPECT_EQ(reported.listings, 1);
    ASSERT_EQ(reported.tracks.size(), 4u);
    const struct {
        std::uint64_t number;
        SubtitleFormat format;
        bool readable;
    } expected[] = {
        {3, SubtitleFormat::Srt, true},
        {4, SubtitleFormat::Ass, false}, // compressed
        {7, SubtitleFormat::WebVtt, true},
        {8, SubtitleFormat::Srt, true}, // an empty ContentEncodings encodes nothing
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(reported.tracks[i].info.number, expected[i].number);
        EXPECT_EQ(reported.tracks[i].format, expected[i].format) << expected[i].number;
        EXPECT_EQ(reported.tracks[i].readable, expected[i].readable) << expected[i].number;
    }
    // Track 3 carries Language, Name and both flags; the Name arrives as UTF-16, and FlagDefault 0
    // and FlagForced 1 come through as false and true.
    const TrackInfo& french = reported.tracks[0].info;
    EXPECT_EQ(french.kind, TrackKind::Text);
    EXPECT_EQ(french.language, "fre");
    EXPECT_EQ(french.name, u"Forced");
    EXPECT_FALSE(french.isDefault);
    EXPECT_TRUE(french.isForced);
}

// Start is (cluster Timecode + relative) × TimecodeScale in ms, and end is start + BlockDuration ×
// TimecodeScale. With a 100 µs scale, 12345 + 5 ticks give 1235 ms and 20000 ticks give 2000 ms,
// so 1235 to 3235. Without a duration a cue stays open until the next block of its own track, or 5
// s after its start if that comes first or never.
TEST(MatroskaText, CueTimes) {
    // The duration precedes the Block, so it must still be applied to the block that follows it
    // within the same group.
    const Bytes groupDurationFirst =
        Element(webm_id::kBlockGroup,
                Cat({UInt(webm_id::kBlockDuration, 700), Element(webm_id::kBlock, Frame(kText, 0, 0, "a"))}));
    // An empty block, or one whose text is empty once tags and blanks go, gives no cue but ends
    // the open cue at its time; a block at the open cue's own start does not end it, so "a" keeps
    // its full 5 s.
    const struct {
        const char* name;
        Bytes clusters;
        std::uint64_t timecodeScale;
        Cues expected;
    } cases[] = {
        {"BlockGroup with BlockDuration",
         Cluster(10000, {Group(kText, 250, "a", 2000)}),
         1000000,
         {MakeCue(10250, 12250, u"a")}},
        {"BlockDuration before the Block",
         Cluster(0, {groupDurationFirst}),
         1000000,
         {MakeCue(0, 700, u"a")}},
        {"negative relative timecode",
         Cluster(10000, {Group(kText, -500, "a", 1000)}),
         1000000,
         {MakeCue(9500, 10500, u"a")}},
        {"SimpleBlocks end at their track's next block, the last after 5 s",
         Cluster(0, {Simple(kText, 1000, "a"), Simple(kVideo, 1500, "frame"), Simple(kText, 3000, "b")}),
         1000000,
         {MakeCue(1000, 3000, u"a"), MakeCue(3000, 8000, u"b")}},
        {"groups without BlockDuration likewise",
         Cat({Cluster(0, {Group(kText, 0, "a", std::nullopt)}),
              Cluster(1000, {Group(kText, 200, "b", std::nullopt)})}),
         1000000,
         {MakeCue(0, 1200, u"a"), MakeCue(1200, 6200, u"b")}},
        {"an open cue lasts 5 s at most",
         Cat({Cluster(0, {Simple(kText, 0, "a")}), Cluster(60000, {Group(kText, 0, "b", 1000)})}),
         1000000,
         {MakeCue(0, 5000, u"a"), MakeCue(60000, 61000, u"b")}},
        {"an empty block ends the open cue",
         Cluster(0, {Simple(kText, 0, "a"), Simple(kText, 2000, ""), Simple(kText, 2500, "<i> </i>")}),
         1000000,
         {MakeCue(0, 2000, u"a")}},
        {"a block at the same moment does not end the open cue",
         Cluster(0, {Simple(kText, 100, "a"), Group(kText, 100, "b", 500)}),
         1000000,
         {MakeCue(100, 5100, u"a"), MakeCue(100, 600, u"b")}},
        {"TimecodeScale of 100 us",
         Cluster(12345, {Group(kText, 5, "a", 20000)}),
         100000,
         {MakeCue(1235, 3235, u"a")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextCues(c.clusters, c.timecodeScale), c.expected) << c.name;
}

// Times near the ends of the 64-bit range saturate instead of wrapping.
TEST(MatroskaText, ExtremeTimes) {
    // The 2^63 ns scale gives 9223372036854.775808 ms for one tick, truncated to 9223372036854.
    // The last case starts 32768 ms before zero: a negative start is kept, and 40000 ms later it
    // ends at 7232.
    constexpr std::uint64_t kInt64Max = static_cast<std::uint64_t>(kMaxMs);
    const struct {
        const char* name;
        std::uint64_t clusterTimecode;
        std::int16_t relative;
        std::uint64_t duration;
        std::uint64_t timecodeScale;
        std::int64_t startMs;
        std::int64_t endMs;
    } cases[] = {
        {"largest Timecode and a positive relative one", kInt64Max, 1, 10, 1000000, kMaxMs, kMaxMs},
        {"largest Timecode", kInt64Max, 0, 0, 1000000, kMaxMs, kMaxMs},
        {"largest BlockDuration", 1000, 0, ~std::uint64_t{0}, 1000000, 1000, kMaxMs},
        {"TimecodeScale of 2^63 ns", 1, 0, 0, std::uint64_t{1} << 63, 9223372036854, 9223372036854},
        {"before the start", 0, -32768, 40000, 1000000, -32768, 7232},
    };
    for (const auto& c : cases) {
        const Cues cues = TextCues(Cluster(c.clusterTimecode, {Group(kText, c.relative, "a", c.duration)}),
                                   c.timecodeScale);
        EXPECT_EQ(cues, Cues{MakeCue(c.startMs, c.endMs, u"a")}) << c.name;
    }
}

// The entries list tracks 3 and 4 (VobSub track 5 is not listed), so cues has two lists. Each
// cluster ends with the group "last" at 9000 to show the read goes on past the rejected block;
// track 4, being compressed, never gets a cue.
TEST(MatroskaText, BlocksThatGiveNoCue) {
    const Bytes entries =
        Cat({kVideoEntry, kUtf8Entry, TextEntry(4, "S_TEXT/UTF8", kZlib), TextEntry(5, "S_VOBSUB")});
    const Bytes last = Group(kText, 9000, "last", 100);
    // "\x01" and "ab" are split because a hex escape would take the following a and b as more hex
    // digits. Flags 0x82 and 0x06 set lacing bits, and {0x83, 0} holds a track number and one
    // timecode byte but no flags.
    const struct {
        const char* name;
        Bytes cluster;
    } cases[] = {
        {"laced SimpleBlock", Cluster(0, {Simple(kText, 0,
                                                 "\x01"
                                                 "ab",
                                                 0x82),
                                          last})},
        {"laced Block", Cluster(0, {Group(kText, 0,
                                          "\x01"
                                          "ab",
                                          100, 0x06),
                                    last})},
        {"a video block", Cluster(0, {Group(kVideo, 0, "frame", 100), last})},
        {"a compressed track's block", Cluster(0, {Group(4, 0, "x\x9c", 100), last})},
        {"a picture subtitle's block", Cluster(0, {Group(5, 0, "bitmap", 100), last})},
        {"a block before its cluster's Timecode",
         Element(webm_id::kCluster, Cat({Group(kText, 0, "early", 100), UInt(webm_id::kTimecode, 0), last}))},
        {"a Block too short for its header",
         Cluster(0, {Element(webm_id::kBlockGroup, Element(webm_id::kBlock, {0x83, 0})), last})},
    };
    for (const auto& c : cases) {
        const Reported reported = Read(Mkv(entries, c.cluster));
        EXPECT_EQ(reported.result, EmbeddedTextRead::Complete) << c.name;
        ASSERT_EQ(reported.cues.size(), 2u) << c.name;
        EXPECT_EQ(reported.cues[0], Cues{MakeCue(9000, 9100, u"last")}) << c.name;
        EXPECT_TRUE(reported.cues[1].empty()) << c.name;
    }
}

// 600 groups at relative 0, 10, …, 5990 all fit an int16 and sit in one cluster, so 256 + 256 + 88
// shows the batch cap. A cluster with only a video block yields no batch. Unknown-sized clusters
// end where the next Cluster starts, giving one batch of 3 each. The open cue "a" is not sent with
// cluster 0; it goes in one batch of 2 with "b", which ends it.
TEST(MatroskaText, Batches) {
    Bytes film;
    for (int i = 0; i < 600; ++i)
        film = Cat({film, Group(kText, static_cast<std::int16_t>(i * 10), "line", 5)});
    film = Element(webm_id::kCluster, Cat({UInt(webm_id::kTimecode, 0), film}));
    const Bytes unknownSized =
        Cat({UnknownSizeHeader(webm_id::kCluster), UInt(webm_id::kTimecode, 0), Group(kText, 0, "a", 5),
             Group(kText, 10, "b", 5), Group(kText, 20, "c", 5), UnknownSizeHeader(webm_id::kCluster),
             UInt(webm_id::kTimecode, 1000), Group(kText, 0, "d", 5), Group(kText, 10, "e", 5),
             Group(kText, 20, "f", 5)});
    const struct {
        const char* name;
        Bytes clusters;
        std::vector<std::size_t> batchSizes;
    } cases[] = {
        {"at most 256 a batch", film, {256, 256, 88}},
        {"each cluster's cues at its end",
         Cat({Cluster(0, {Group(kText, 0, "a", 5), Group(kText, 10, "b", 5)}),
              Cluster(1000, {Simple(kVideo, 0, "frame")}),
              Cluster(2000, {Group(kText, 0, "c", 5), Group(kText, 10, "d", 5)})}),
         {2, 2}},
        {"clusters of unknown size", unknownSized, {3, 3}},
        {"an open cue goes with the block that ends it",
         Cat({Cluster(0, {Simple(kText, 0, "a")}), Cluster(1000, {Group(kText, 0, "b", 5)})}),
         {2}},
    };
    for (const auto& c : cases) {
        // Only the text track is listed, so the video blocks in these cases belong to no listed
        // track.
        const Reported reported = Read(Mkv(kUtf8Entry, c.clusters));
        EXPECT_EQ(reported.batchSizes, c.batchSizes) << c.name;
    }
}

// Cut anywhere, a file gives the cues of the blocks before the cut, and no others.
TEST(MatroskaText, TruncatedFile) {
    // The head alone, with no clusters; cuts start at its size, so every prefix reaches the Tracks
    // and is listed.
    Bytes file = Mkv(Cat({kVideoEntry, kUtf8Entry}), {});
    const std::size_t head = file.size();
    std::vector<std::size_t> blockEnds; // where each text Block ends in the file
    Cues all;
    for (int c = 0; c < 4; ++c) {
        const std::string text = "line " + std::to_string(c);
        const Bytes block = Element(webm_id::kBlock, Frame(kText, 0, 0, text));
        // BlockDuration precedes the Block, so the group ends exactly where its Block does, and a
        // cut right after the Block already completes the cue.
        const Bytes group = Element(webm_id::kBlockGroup, Cat({UInt(webm_id::kBlockDuration, 500), block}));
        const Bytes cluster =
            Cluster(1000u * c, {Simple(kVideo, 0, "frame"), group, Simple(kVideo, 40, "frame")});
        // The group ends before the trailing video SimpleBlock: the file size before appending,
        // plus the cluster, minus that block.
        blockEnds.push_back(file.size() + cluster.size() - Simple(kVideo, 40, "frame").size());
        all.push_back(MakeCue(1000 * c, 1000 * c + 500, std::u16string(text.begin(), text.end())));
        file = Cat({file, cluster});
    }
    for (std::size_t cut = head; cut < file.size(); ++cut) {
        const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
        // whole counts the Blocks lying wholly before the cut; the expected cues are that many
        // from the front of all.
        const auto whole = static_cast<std::size_t>(
            std::count_if(blockEnds.begin(), blockEnds.end(), [&](std::size_t end) { return end <= cut; }));
        for (const Reported& reported : {Read(prefix), ReadInBlocks(prefix)}) {
            // A cut file may end Complete or Damaged, but once it holds the head it is never
            // NotMatroska.
            EXPECT_NE(reported.result, EmbeddedTextRead::NotMatroska) << cut;
            ASSERT_EQ(reported.cues.size(), 1u) << cut;
            EXPECT_EQ(reported.cues[0], Cues(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(whole)))
                << cut;
        }
    }
}

// Bytes that are no element stop the scan: the cues before them are kept.
TEST(MatroskaText, DamagedFile) {
    // A zero byte cannot start an EBML ID, so the scan stops there: the result is Damaged, cues a
    // and b are kept, and c is never read.
    const Bytes before =
        Cat({Cluster(0, {Group(kText, 0, "a", 100)}), Cluster(1000, {Group(kText, 0, "b", 100)})});
    const Bytes after = Cluster(2000, {Group(kText, 0, "c", 100)});
    const Reported reported = Read(Mkv(Cat({kVideoEntry, kUtf8Entry}), Cat({before, {0x00, 0x00}, after})));
    EXPECT_EQ(reported.result, EmbeddedTextRead::Damaged);
    ASSERT_EQ(reported.cues.size(), 1u);
    EXPECT_EQ(reported.cues[0], (Cues{MakeCue(0, 100, u"a"), MakeCue(1000, 1100, u"b")}));
}

// Forty clusters of a 100 KiB video frame and a line each: about 4 MiB.
Bytes LongFilm() {
    // The large frames make bytes read a measure of how far the scan got: the first cluster's text
    // lies far before half the file.
    const std::string frame(100 * 1024, 'v');
    Bytes clusters;
    for (int c = 0; c < 40; ++c)
        clusters =
            Cat({clusters, Cluster(1000u * c, {Simple(kVideo, 0, frame), Group(kText, 0, "line", 500)})});
    return Mkv(Cat({kVideoEntry, kUtf8Entry}), clusters);
}

TEST(MatroskaText, CancelStopsTheRead) {
    const Bytes film = LongFilm();
    MemorySource memory(film);
    {
        // Cancel is already raised: the read stops before even listing the tracks, so no callback
        // runs.
        std::atomic<bool> cancel{true};
        const Reported reported = Read(memory, &cancel);
        EXPECT_EQ(reported.result, EmbeddedTextRead::Cancelled);
        EXPECT_EQ(reported.listings, 0);
        EXPECT_TRUE(reported.log.empty());
    }
    CountingSource counting(memory);
    std::atomic<bool> cancel{false};
    // afterBatch raises cancel as soon as the first batch is stored, so only cluster 0's cues are
    // reported and the read stops well before the middle of the file.
    const Reported reported = Read(counting, &cancel, kMaxTextFileBytes, [&] { cancel = true; });
    EXPECT_EQ(reported.result, EmbeddedTextRead::Cancelled);
    EXPECT_EQ(reported.log, std::vector<std::string>{"cues 0"});
    EXPECT_LT(counting.BytesRead(), film.size() / 2);
}

// The limit is 10 per track. Track 3 grows by 4 a cluster: 4 and 8 fit, but the third block would
// make 12, so "too large 0" is logged once, when that block is met and before cluster 2's batch,
// and track 3 gets nothing after. Track 4 grows by 2 to a total of 8 and keeps all four cues.
TEST(MatroskaText, TrackTooLarge) {
    const Bytes entries = Cat({kUtf8Entry, TextEntry(4, "S_TEXT/UTF8")});
    Bytes clusters;
    for (int c = 0; c < 4; ++c)
        clusters =
            Cat({clusters, Cluster(1000u * c, {Group(kText, 0, "abcd", 100), Group(4, 0, "wx", 100)})});
    const Reported reported = Read(Mkv(entries, clusters), 10); // two blocks of track 3, all of track 4
    EXPECT_EQ(reported.result, EmbeddedTextRead::Complete);
    EXPECT_EQ(reported.log, (std::vector<std::string>{"cues 0", "cues 1", "cues 0", "cues 1", "too large 0",
                                                      "cues 1", "cues 1"}));
    ASSERT_EQ(reported.cues.size(), 2u);
    EXPECT_EQ(reported.cues[0], (Cues{MakeCue(0, 100, u"abcd"), MakeCue(1000, 1100, u"abcd")}));
    EXPECT_EQ(reported.cues[1].size(), 4u);
}

// A text track that can take no more leaves nothing to read: the rest of the file is not read.
TEST(MatroskaText, ReadEndsWhenNoTrackNeedsMore) {
    // With a limit of 4 the first "line" fits and the second overflows; that is the only text
    // track and it takes no more, so the read ends early, Complete rather than Cancelled.
    const Bytes film = LongFilm();
    MemorySource memory(film);
    CountingSource tooLarge(memory);
    const Reported reported = Read(tooLarge, nullptr, 4);
    EXPECT_EQ(reported.result, EmbeddedTextRead::Complete);
    EXPECT_EQ(reported.log, (std::vector<std::string>{"cues 0", "too large 0"}));
    EXPECT_LT(tooLarge.BytesRead(), film.size() / 2);

    // A file with no text track is listed once with an empty set and completes.
    const Bytes withoutText = Mkv(kVideoEntry, Cluster(0, {Simple(kVideo, 0, "frame")}));
    const Reported none = Read(withoutText);
    EXPECT_EQ(none.result, EmbeddedTextRead::Complete);
    EXPECT_EQ(none.listings, 1);
    EXPECT_TRUE(none.tracks.empty());
}

TEST(MatroskaText, NotMatroska) {
    // An empty file, an AVI header and a two-byte fragment; none of them gets a listing.
    const std::vector<Bytes> files = {{}, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, {0x1A, 0x45}};
    for (const Bytes& file : files) {
        const Reported reported = Read(file);
        EXPECT_EQ(reported.result, EmbeddedTextRead::NotMatroska) << file.size();
        EXPECT_EQ(reported.listings, 0) << file.size();
    }
}

// A file without clusters still lists its tracks, once the scan has passed its head.
TEST(MatroskaText, HeadOnly) {
    // Head gives no Cluster, so the read ends at the file's end having listed the one track and
    // sent no batch.
    const Reported reported = Read(Head(kUtf8Entry));
    EXPECT_EQ(reported.result, EmbeddedTextRead::Complete);
    EXPECT_EQ(reported.listings, 1);
    EXPECT_EQ(reported.tracks.size(), 1u);
    EXPECT_TRUE(reported.log.empty());
}

} // namespace

// What the WebM scan lists of a Matroska file's tracks: numbers, kinds, languages, names, codecs,
// flags and audio formats, with Matroska's defaults where an element is left out, and bounds on
// whatever a file declares.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/webm/scan_bytes.h"
#include "engine/webm/webm_scan.h"
#include "tests/unit/webm_fixtures.h"

namespace {

using namespace webm_fixture;

// Builds small Matroska files in memory and checks the track list that Scan reports for them.
// Entry writes a TrackEntry whose TrackNumber and TrackType always come before any extra children.
// FileWithTracks wraps the entries in the EBML header, an unknown-size Segment, Info, Tracks and
// one Cluster holding a single block. Track builds the expected TrackInfo, leaving every field
// other than kind, number, language and codec at TrackInfo's defaults. Table-driven cases pin each
// field's default and bound, and the last test compares ScanWebmInBlocks against ScanWebm over
// every prefix of one file.
Bytes Str(std::uint32_t id, std::string_view text) {
    return Element(id, Bytes(text.begin(), text.end()));
}

// Children default to none, so Entry(n, t) gives an entry with only its number and type, as the
// number-0 entry in ListIsBounded uses.
Bytes Entry(std::uint64_t number, std::uint64_t type, const Bytes& children = {}) {
    return Element(webm_id::kTrackEntry,
                   Cat({UInt(webm_id::kTrackNumber, number), UInt(webm_id::kTrackType, type), children}));
}

Bytes FileWithTracks(const Bytes& entries) {
    const Bytes cluster = Element(webm_id::kCluster, Cat({UInt(webm_id::kTimecode, 0), SimpleBlock(0)}));
    return Cat({kEbmlHeader, UnknownSizeHeader(webm_id::kSegment), Info(), Element(webm_id::kTracks, entries),
                cluster});
}

// Tests set channels, sampleRate, name and the flags afterwards, only where they differ from
// TrackInfo's defaults.
TrackInfo Track(TrackKind kind, std::uint64_t number, std::string language, std::string codec) {
    TrackInfo track;
    track.kind = kind;
    track.number = number;
    track.language = std::move(language);
    track.codec = std::move(codec);
    return track;
}

TEST(WebmTracks, VideoAndTwoAudioTracks) {
    // The video entry has no Language element, so the expected video track below carries "eng",
    // Matroska's default.
    const Bytes video = Entry(1, 1, Str(webm_id::kCodecId, "V_VP9"));
    const Bytes english =
        Entry(2, 2,
              Cat({Str(webm_id::kCodecId, "A_AAC"), Str(webm_id::kLanguage, "eng"),
                   Element(webm_id::kAudio, Cat({DoubleElement(webm_id::kSamplingFrequency, 48000.0),
                                                 UInt(webm_id::kChannels, 6)}))}));
    // The English rate is an 8-byte double and the French one a 4-byte float; both must come out
    // as whole sample rates. The name literal is split after the escapes so that \xA9 does not
    // swallow the following "a" as another hex digit. The UTF-8 bytes must come back as the UTF-16
    // name below.
    const Bytes french =
        Entry(3, 2,
              Cat({Str(webm_id::kCodecId, "A_OPUS"), Str(webm_id::kLanguage, "fre"),
                   Str(webm_id::kTrackName, "Commentaire du r\xC3\xA9"
                                            "alisateur"),
                   UInt(webm_id::kFlagDefault, 0), UInt(webm_id::kFlagForced, 1),
                   Element(webm_id::kAudio, FloatElement(webm_id::kSamplingFrequency, 44100.0f))}));
    const WebmScan scan = Scan(FileWithTracks(Cat({video, english, french})));
    ASSERT_TRUE(scan.scanOk);
    // With the video entry listed first, both videoTrack and firstTrack are track 1.
    EXPECT_EQ(scan.videoTrack, 1u);
    EXPECT_EQ(scan.firstTrack, 1u);
    TrackInfo expectedEnglish = Track(TrackKind::Audio, 2, "eng", "A_AAC");
    expectedEnglish.channels = 6;
    expectedEnglish.sampleRate = 48000;
    TrackInfo expectedFrench = Track(TrackKind::Audio, 3, "fre", "A_OPUS");
    expectedFrench.name = u"Commentaire du r\u00E9alisateur";
    expectedFrench.isDefault = false;
    expectedFrench.isForced = true;
    expectedFrench.channels = 1; // Matroska's default
    expectedFrench.sampleRate = 44100;
    EXPECT_EQ(scan.tracks, (std::vector<TrackInfo>{Track(TrackKind::Video, 1, "eng", "V_VP9"),
                                                   expectedEnglish, expectedFrench}));
}

// One audio track 1 with the given children: the fields it ends up with.
TEST(WebmTracks, FieldCases) {
    // Each expected result starts from audio track 1, "eng", no codec and one channel, which is
    // what an entry with only number and type yields. Each case's lambda changes just the fields
    // that case tests.
    auto audio = [](auto change) {
        TrackInfo track = Track(TrackKind::Audio, 1, "eng", "");
        track.channels = 1;
        change(track);
        return track;
    };
    const auto same = [](TrackInfo&) {};
    // 4096 bytes is far past both kMaxLanguageChars and kMaxNameUnits, so the expected values show
    // the text cut to its cap.
    const std::string long4k(4096, 'a');
    // Each case gives the TrackType, the children appended after number and type, and the single
    // TrackInfo the scan must list.
    const struct {
        const char* name;
        std::uint64_t type;
        Bytes children;
        TrackInfo expected;
    } cases[] = {
        {"no elements: Matroska's defaults", 2, {}, audio(same)},
        {"empty Language", 2, Element(webm_id::kLanguage, {}), audio(same)},
        {"Language und", 2, Str(webm_id::kLanguage, "und"), audio([](TrackInfo& t) { t.language = ""; })},
        {"Language padded with NULs", 2, Str(webm_id::kLanguage, std::string("ger\0\0", 5)),
         audio([](TrackInfo& t) { t.language = "ger"; })},
        {"LanguageBCP47 over Language", 2,
         Cat({Str(webm_id::kLanguageBcp47, "pt-BR"), Str(webm_id::kLanguage, "por")}),
         audio([](TrackInfo& t) { t.language = "pt-BR"; })},
        {"LanguageBCP47 und leaves none", 2,
         Cat({Str(webm_id::kLanguage, "jpn"), Str(webm_id::kLanguageBcp47, "und")}),
         audio([](TrackInfo& t) { t.language = ""; })},
        {"4 KB Language", 2, Str(webm_id::kLanguage, long4k),
         audio([](TrackInfo& t) { t.language = std::string(kMaxLanguageChars, 'a'); })},
        {"4 KB Name", 2, Str(webm_id::kTrackName, long4k + "b"),
         audio([](TrackInfo& t) { t.name = std::u16string(kMaxNameUnits, u'a'); })},
        {"Name with control characters", 2, Str(webm_id::kTrackName, "Dub\r\n\t"),
         audio([](TrackInfo& t) { t.name = u"Dub"; })},
        {"non-ASCII Language", 2, Str(webm_id::kLanguage, "fr\xC3\xA9"),
         audio([](TrackInfo& t) { t.language = ""; })},
        {"empty flags keep their defaults", 2,
         Cat({Element(webm_id::kFlagDefault, {}), Element(webm_id::kFlagForced, {})}), audio(same)},
        {"Channels 0 stays unknown", 2, Element(webm_id::kAudio, UInt(webm_id::kChannels, 0)),
         audio([](TrackInfo& t) { t.channels = 0; })},
        {"empty Channels is one", 2, Element(webm_id::kAudio, Element(webm_id::kChannels, {})), audio(same)},
        {"2-byte SamplingFrequency", 2,
         Element(webm_id::kAudio, Element(webm_id::kSamplingFrequency, {0x46, 0x2C})), audio(same)},
        {"NaN SamplingFrequency", 2,
         Element(webm_id::kAudio,
                 DoubleElement(webm_id::kSamplingFrequency, std::numeric_limits<double>::quiet_NaN())),
         audio(same)},
        {"Name declaring more than its entry", 2,
         Cat({Str(webm_id::kCodecId, "A_FLAC"),
              Id(webm_id::kTrackName),
              {0x01, 0x00, 0x00, 0x01, 0, 0, 0, 0},
              Bytes{'x', 'y'}}),
         audio([](TrackInfo& t) {
             // The TrackName declares a size running past the end of its entry. The CodecID read
             // before it is kept, and the name is cut to the two bytes actually present.
             t.codec = "A_FLAC";
             t.name = u"xy";
         })},
        {"subtitles", 17, Str(webm_id::kLanguage, "spa"),
         [] { return Track(TrackKind::Text, 1, "spa", ""); }()},
        {"a type the player does not play", 0x21, Str(webm_id::kCodecId, "D_WEBVTT/METADATA"),
         [] { return Track(TrackKind::Other, 1, "eng", "D_WEBVTT/METADATA"); }()},
    };
    // Each case is scanned as a file of its own holding only that entry. Even the malformed
    // children must leave scanOk true, and the case name labels any failure.
    for (const auto& c : cases) {
        const WebmScan scan = Scan(FileWithTracks(Entry(1, c.type, c.children)));
        EXPECT_TRUE(scan.scanOk) << c.name;
        EXPECT_EQ(scan.tracks, std::vector<TrackInfo>{c.expected}) << c.name;
    }
}

// Entries past the cap are not listed, yet still give the track to index; entries without a
// usable number are never listed.
TEST(WebmTracks, ListIsBounded) {
    // Number 0 is not a usable track number, so this entry is never listed and takes no place
    // under the cap.
    Bytes entries = Entry(0, 2);
    for (std::uint64_t number = 1; number <= 200; ++number)
        entries = Cat({entries, Entry(number, 2, Str(webm_id::kTrackName, "track"))});
    // A video entry placed after 200 audio entries falls past the cap, yet it must still become
    // videoTrack.
    entries = Cat({entries, Entry(201, 1)});
    const WebmScan scan = Scan(FileWithTracks(entries));
    ASSERT_TRUE(scan.scanOk);
    // Only the first kMaxTracks numbered entries are listed, in file order, so the last one listed
    // has number kMaxTracks.
    ASSERT_EQ(scan.tracks.size(), kMaxTracks);
    EXPECT_EQ(scan.tracks.front().number, 1u);
    EXPECT_EQ(scan.tracks.back().number, kMaxTracks);
    EXPECT_EQ(scan.videoTrack, 201u);
    // The skipped number-0 entry does not become firstTrack.
    EXPECT_EQ(scan.firstTrack, 1u);
}

// Texts longer than the scan's peek are copied, shorter ones read in place: both give the same
// tracks wherever the blocks end and wherever the file is cut.
TEST(WebmTracks, BlockReadsAgreeWithParsingInPlace) {
    // The first entry's codec, BCP47 tag and 100-byte name are the long texts. The codec must come
    // back exactly kMaxCodecChars long, while the tag is listed whole.
    const Bytes file = FileWithTracks(Cat({
        Entry(1, 2,
              Cat({Str(webm_id::kCodecId, "A_AAC/MPEG4/LC/SBR/PS/and/a/long/tail"),
                   Str(webm_id::kLanguageBcp47, "zh-Hant-TW-u-co-stroke-x-private-ab"),
                   Str(webm_id::kTrackName, std::string(100, 'n'))})),
        Entry(2, 2, Cat({Str(webm_id::kLanguage, "ger"), Str(webm_id::kTrackName, "Deutsch")})),
    }));
    const WebmScan whole = Scan(file);
    ASSERT_EQ(whole.tracks.size(), 2u);
    EXPECT_EQ(whole.tracks[0].codec.size(), kMaxCodecChars);
    EXPECT_EQ(whole.tracks[0].language, "zh-Hant-TW-u-co-stroke-x-private-ab");
    // Every prefix of the file, from empty to whole, is scanned. The in-place scan of the cut
    // bytes is the reference, and each block read must compare equal to it, scanOk included.
    for (std::size_t length = 0; length <= file.size(); ++length) {
        MemorySource memory(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
        WebmScan inPlace;
        ScanWebm(memory, inPlace, nullptr, 0);
        // A block of exactly the peek size, an odd 45 bytes and 4096 bytes place the block
        // boundaries at different points inside the elements.
        for (const std::size_t block : {ScanBytes::kMaxPeek, std::size_t{45}, std::size_t{4096}}) {
            // Each block size gets a fresh source over the same memory and a fresh WebmScan, so
            // nothing carries over between runs.
            CountingSource hidden(memory);
            WebmScan read;
            ScanWebmInBlocks(hidden, read, nullptr, 0, block);
            ASSERT_EQ(read, inPlace) << "length " << length << ", block " << block;
        }
    }
}

} // namespace

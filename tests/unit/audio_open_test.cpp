// The portable parts of opening a file's audio: when the resampler goes in, when the end of media
// is overdue, how a Matroska head hides all audio tracks but one, how the platform's stream list
// is completed from the file and found again after a switch, and how a track is named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio_track_list.h"
#include "engine/session/audio_format.h"
#include "engine/session/end_rules.h"
#include "engine/tracks/track_label.h"
#include "engine/webm/track_filter.h"
#include "tests/unit/webm_fixtures.h"

namespace {

using namespace webm_fixture;

// A resampler is needed when either the rate or the channel count differs, as in 44100 to 48000 or
// mono to stereo. A zero in the stream's rate or channels, or a zero mix, means unknown and gives
// false.
TEST(AudioFormat, ResamplerOnlyWhereRateOrChannelsDiffer) {
    const struct {
        AudioLayout stream, mix;
        bool needed;
    } cases[] = {
        {{48000, 2}, {48000, 2}, false}, {{44100, 2}, {48000, 2}, true}, {{48000, 1}, {48000, 2}, true},
        {{96000, 6}, {48000, 2}, true},  {{22050, 1}, {44100, 1}, true}, {{0, 2}, {48000, 2}, false},
        {{44100, 0}, {48000, 2}, false}, {{44100, 2}, {0, 0}, false},
    };
    // The failure message names only the stream side of each case.
    for (const auto& c : cases)
        EXPECT_EQ(NeedsResampling(c.stream, c.mix), c.needed) << c.stream.sampleRate << "/" << c.stream.channels;
}

TEST(AudioFormat, EndIsOverdueOnlyWellPastAKnownDurationWhilePlaying) {
    const struct {
        double clock, duration;
        bool paused, overdue;
    } cases[] = {
        {8.0, 8.0, false, false},  {9.4, 8.0, false, false}, {9.6, 8.0, false, true},
        {12.0, 8.0, true, false},  {12.0, -1.0, false, false}, {12.0, 0.0, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndIsOverdue(c.clock, c.duration, c.paused), c.overdue) << c.clock << " of " << c.duration;
}

// The last clock value was near the end, and now the clock either falls back to 0 or stands still.
// Going from 1.9 to 1.95 still advances, so nothing was missed. A standstill at 0.9 of 2.0 is too
// far from the end, while 59.2 of 60 counts as near. A step back from 1.9 to 1.6 does not count. A
// negative clock, last value or duration never reports a miss.
TEST(AudioFormat, AMissedEndIsAFallBackOrAStandstillNearTheEnd) {
    const struct {
        double last, now, duration;
        bool missed;
    } cases[] = {
        {1.9, 0.0, 2.0, true},   {1.9, 1.9, 2.0, true},  {1.9, 1.95, 2.0, false}, {0.5, 0.0, 2.0, false},
        {0.9, 0.9, 2.0, false},  {1.9, 1.6, 2.0, false}, {1.9, -1.0, 2.0, false}, {-1.0, 0.0, 2.0, false},
        {1.9, 0.0, -1.0, false}, {59.2, 0.0, 60.0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndWasMissed(c.last, c.now, c.duration), c.missed) << c.last << " -> " << c.now;
}

// Matroska track type 2 is audio; VideoEntry below uses 1, which is video.
Bytes AudioEntry(std::uint64_t number) {
    return Element(webm_id::kTrackEntry, Cat({UInt(webm_id::kTrackNumber, number), UInt(webm_id::kTrackType, 2)}));
}

Bytes VideoEntry(std::uint64_t number) {
    return Element(webm_id::kTrackEntry, Cat({UInt(webm_id::kTrackNumber, number), UInt(webm_id::kTrackType, 1)}));
}

// A head as muxers write it: a CRC-32 first in Tracks, then the entries; a cluster follows.
Bytes Head(const Bytes& entries, bool withChecksum = true) {
    // Without the checksum, Tracks holds only the entries.
    const Bytes crc = withChecksum ? Element(kCrc32Id, {1, 2, 3, 4}) : Bytes{};
    // A cluster with one block at timecode 0 closes the head, so a scan reaches a first cluster
    // after Tracks.
    const Bytes cluster = Element(webm_id::kCluster, Cat({UInt(webm_id::kTimecode, 0), SimpleBlock(0)}));
    return Cat({kEbmlHeader, UnknownSizeHeader(webm_id::kSegment), Info(),
                Element(webm_id::kTracks, Cat({crc, entries})), cluster});
}

// The bytes are scanned afresh, and the audio track numbers are kept in the order the scan lists
// them.
std::vector<std::uint64_t> AudioNumbers(const Bytes& head) {
    std::vector<std::uint64_t> numbers;
    for (const TrackInfo& track : Scan(head).tracks) {
        if (track.kind == TrackKind::Audio)
            numbers.push_back(track.number);
    }
    return numbers;
}

// Keeping 3 out of audio 2, 3 and 4 hides two tracks. The head keeps its exact length, video track
// 1 is untouched, and the CRC-32 ID byte no longer appears anywhere in the head.
TEST(TrackFilter, HidesEveryOtherAudioTrackInPlace) {
    Bytes head = Head(Cat({VideoEntry(1), AudioEntry(2), AudioEntry(3), AudioEntry(4)}));
    ASSERT_EQ(AudioNumbers(head), (std::vector<std::uint64_t>{2, 3, 4}));
    const std::size_t size = head.size();
    EXPECT_EQ(HideOtherAudioTracks(head, 3), 2);
    EXPECT_EQ(head.size(), size) << "nothing moves";
    EXPECT_EQ(AudioNumbers(head), (std::vector<std::uint64_t>{3}));
    const WebmScan scan = Scan(head);
    EXPECT_TRUE(scan.scanOk);
    EXPECT_EQ(scan.videoTrack, 1u) << "the video track stays";
    EXPECT_EQ(std::count(head.begin(), head.end(), kCrc32Id), 0) << "the stale checksum is gone";
}

// In each case there is nothing to hide. The call must return 0 and leave every byte as it was,
// including for bytes that are not Matroska at all and for empty input.
TEST(TrackFilter, LeavesTheHeadAsItIsWhenThereIsNothingToHide) {
    const struct {
        const char* what;
        Bytes head;
        std::uint64_t keep;
    } cases[] = {
        {"the kept track is video", Head(Cat({VideoEntry(1), AudioEntry(2), AudioEntry(3)})), 1},
        {"no such track", Head(Cat({AudioEntry(2), AudioEntry(3)})), 9},
        {"a single audio track", Head(AudioEntry(2), false), 2},
        {"no Tracks before the first cluster",
         Cat({kEbmlHeader, UnknownSizeHeader(webm_id::kSegment), Info(),
              Element(webm_id::kCluster, UInt(webm_id::kTimecode, 0))}),
         2},
        {"not Matroska at all", Bytes{0x00, 0x00, 0x00, 0x18, 'f', 't', 'y', 'p'}, 2},
        {"empty", Bytes{}, 2},
    };
    for (const auto& c : cases) {
        // The case's bytes are copied, so the original stays as the reference for the comparison
        // that follows.
        Bytes head = c.head;
        EXPECT_EQ(HideOtherAudioTracks(head, c.keep), 0) << c.what;
        EXPECT_EQ(head, c.head) << c.what;
    }
}

// Matroska track type 17 is a subtitle track.
Bytes TextEntry(std::uint64_t number) {
    return Element(webm_id::kTrackEntry, Cat({UInt(webm_id::kTrackNumber, number), UInt(webm_id::kTrackType, 17)}));
}

std::vector<std::uint64_t> NumbersOf(const Bytes& head, TrackKind kind) {
    std::vector<std::uint64_t> numbers;
    for (const TrackInfo& track : Scan(head).tracks) {
        if (track.kind == kind)
            numbers.push_back(track.number);
    }
    return numbers;
}

// Text tracks are drawn by the player, so the platform is shown none of them, with every audio
// track or with one.
TEST(TrackFilter, HidesTextTracksWithOrWithoutAnAudioChoice) {
    using Numbers = std::vector<std::uint64_t>;
    // The hiding holds an audio number to keep, where 0 keeps every audio track, and a flag that
    // hides text tracks. hidden is the count the call returns.
    const struct {
        const char* what;
        Bytes entries;
        TrackHiding hiding;
        int hidden;
        Numbers audio, text;
    } cases[] = {
        {"text only", Cat({VideoEntry(1), AudioEntry(2), TextEntry(3), TextEntry(4)}), {0, true}, 2, {2}, {}},
        {"text and audio", Cat({AudioEntry(2), AudioEntry(3), TextEntry(5)}), {3, true}, 2, {3}, {}},
        {"audio, text kept", Cat({AudioEntry(2), AudioEntry(3), TextEntry(5)}), {2, false}, 1, {2}, {5}},
        {"no text to hide", Cat({VideoEntry(1), AudioEntry(2)}), {0, true}, 0, {2}, {}},
        {"nothing asked", Cat({AudioEntry(2), TextEntry(3)}), {0, false}, 0, {2}, {3}},
        {"kept track is text", Cat({AudioEntry(2), TextEntry(3)}), {3, true}, 0, {2}, {3}},
    };
    for (const auto& c : cases) {
        Bytes head = Head(c.entries);
        EXPECT_EQ(HideTracks(head, c.hiding), c.hidden) << c.what;
        EXPECT_EQ(NumbersOf(head, TrackKind::Audio), c.audio) << c.what;
        EXPECT_EQ(NumbersOf(head, TrackKind::Text), c.text) << c.what;
    }
}

// The head is cut at every length from 0 up to one byte short of whole. The call must read only
// what is there, hide between 0 and 2 tracks, and never change the length.
TEST(TrackFilter, CutHeadsAreReadOnlyAsFarAsTheyGo) {
    const Bytes whole = Head(Cat({AudioEntry(2), AudioEntry(3), AudioEntry(4)}));
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        Bytes head(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        const int hidden = HideOtherAudioTracks(head, 4);
        EXPECT_GE(hidden, 0);
        EXPECT_LE(hidden, 2);
        EXPECT_EQ(head.size(), cut);
    }
}

// The stream is audio as the platform lists it: an index, a short language code and a decoded
// codec, defaulting to PCM, with the default flag cleared.
AudioTrack Stream(std::uint32_t index, std::string language, std::string codec = "PCM") {
    AudioTrack track;
    track.streamIndex = index;
    track.info.kind = TrackKind::Audio;
    track.info.language = std::move(language);
    track.info.codec = std::move(codec);
    track.info.isDefault = false;
    return track;
}

// The track is audio as the file stores it. Each one is given 2 channels, which lets a test see
// that the channel count was copied onto a stream.
TrackInfo FileTrack(std::uint64_t number, std::string language, std::string codec, bool isDefault,
                    std::u16string name = {}) {
    TrackInfo track;
    track.kind = TrackKind::Audio;
    track.number = number;
    track.language = std::move(language);
    track.codec = std::move(codec);
    track.isDefault = isDefault;
    track.name = std::move(name);
    track.channels = 2;
    return track;
}

// Platform "fr" pairs with file "fra" and "en" with "eng", even though the order is reversed. The
// name, stored codec and default flag come from the file, the language stays as the platform wrote
// it, and the channels are filled in from the file.
TEST(AudioTrackList, StreamsInAnotherOrderAreMatchedByTheirLanguage) {
    // The platform listed French first, the file stores English first.
    std::vector<AudioTrack> streams = {Stream(0, "fr"), Stream(1, "en")};
    const std::vector<TrackInfo> file = {FileTrack(1, "eng", "mp4a", true, u"Main"),
                                         FileTrack(2, "fra", "ac-3", false, u"Doublage")};
    CompleteFromContainer(streams, file);
    EXPECT_EQ(streams[0].info.name, u"Doublage");
    EXPECT_EQ(streams[0].info.codec, "ac-3") << "the stored codec, not the decoded one";
    EXPECT_FALSE(streams[0].info.isDefault);
    EXPECT_EQ(streams[1].info.name, u"Main");
    EXPECT_TRUE(streams[1].info.isDefault);
    EXPECT_EQ(streams[1].info.language, "en") << "what the platform says stays";
    EXPECT_EQ(streams[1].info.channels, 2u);
}

// With no language, stream 0 takes file track 7 by position and gains "deu". The two "en" streams
// match the two "eng" tracks in order.
TEST(AudioTrackList, StreamsWithoutLanguagesOrWithTwinLanguagesGoByPosition) {
    std::vector<AudioTrack> streams = {Stream(0, ""), Stream(1, "en"), Stream(2, "en")};
    const std::vector<TrackInfo> file = {
        FileTrack(7, "deu", "A_AAC", false), FileTrack(8, "eng", "A_OPUS", true, u"Film"),
        FileTrack(9, "eng", "A_OPUS", false, u"Commentary")};
    CompleteFromContainer(streams, file);
    EXPECT_EQ(streams[0].info.language, "deu");
    EXPECT_EQ(streams[1].info.name, u"Film");
    EXPECT_EQ(streams[2].info.name, u"Commentary");
    // A single file track fills only the first stream.
    std::vector<AudioTrack> more = {Stream(0, ""), Stream(1, ""), Stream(2, "")};
    CompleteFromContainer(more, {FileTrack(1, "eng", "A_AAC", true)});
    EXPECT_EQ(more[0].info.language, "eng");
    EXPECT_EQ(more[2].info.language, "") << "a stream beyond the file's list keeps what it had";
}

// The language match comes first ("fr" gives 1). With no match, the default track is chosen, which
// is 2. An empty list gives -1.
TEST(AudioTrackList, InitialTrackAndCycling) {
    std::vector<AudioTrack> streams = {Stream(0, "en"), Stream(1, "fr"), Stream(2, "de")};
    streams[2].info.isDefault = true;
    EXPECT_EQ(ChooseInitialTrack(streams, "fr"), 1);
    EXPECT_EQ(ChooseInitialTrack(streams, "ja"), 2) << "no Japanese: the default one";
    EXPECT_EQ(ChooseInitialTrack({}, "en"), -1);
    const struct {
        int current, count, next;
    } cycle[] = {{0, 3, 1}, {2, 3, 0}, {-1, 3, 0}, {7, 3, 0}, {0, 1, -1}, {-1, 0, -1}};
    for (const auto& c : cycle)
        EXPECT_EQ(NextTrack(c.current, c.count), c.next) << c.current << " of " << c.count;
}

// Matching goes by language and codec, so stream index 9 is ignored. When two streams fit, the
// ordinal decides. When none fits, the result falls back to 0 whatever the ordinal, and an empty
// list gives -1.
TEST(AudioTrackList, SwitchedTrackIsFoundAgainInANewOrder) {
    std::vector<AudioTrack> listed = {Stream(0, "fr", "A_AAC"), Stream(1, "en", "A_AAC")};
    EXPECT_EQ(FindTrackAgain(listed, Stream(9, "en", "A_AAC").info, 0), 1) << "by what it is, not where it was";
    std::vector<AudioTrack> twins = {Stream(0, "en"), Stream(1, "en")};
    EXPECT_EQ(FindTrackAgain(twins, Stream(9, "en").info, 1), 1) << "alike twice: by its ordinal";
    EXPECT_EQ(FindTrackAgain(twins, Stream(9, "ja").info, 5), 0) << "nothing fits: the first";
    EXPECT_EQ(FindTrackAgain({}, Stream(9, "en").info, 0), -1);
}

// Matroska IDs and MP4 codes map to one name each, as "A_AAC/MPEG4/LC/SBR" and "mp4a" both give
// "AAC". An unknown ID loses its "A_" prefix, so "A_TTA1" gives "TTA1", and "A_" alone gives an
// empty name.
TEST(TrackLabel, CodecsAreNamedAsUsersKnowThem) {
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"A_AAC/MPEG4/LC/SBR", "AAC"}, {"mp4a", "AAC"},     {"A_VORBIS", "Vorbis"}, {"A_MPEG/L3", "MP3"},
        {"ac-3", "AC-3"},              {"A_EAC3", "E-AC-3"}, {"A_PCM/INT/LIT", "PCM"}, {"AAC", "AAC"},
        {"A_TTA1", "TTA1"},            {"", ""},            {"fLaC", "FLAC"},       {"A_", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodecDisplayName(c.stored), c.shown) << c.stored;
}

// The parts are language, the track's own name, the codec's display name and channels, joined with
// a middle dot. Empty parts are left out.
TEST(TrackLabel, PartsThatAreKnownAreJoined) {
    TrackInfo track = FileTrack(2, "fra", "A_AAC", false, u"Commentaire");
    EXPECT_EQ(ComposeTrackLabel(track, {u"Fran\u00E7ais", u"Track 2", u"2 ch"}),
              u"Fran\u00E7ais \u00B7 Commentaire \u00B7 AAC \u00B7 2 ch");
    track.name.clear();
    EXPECT_EQ(ComposeTrackLabel(track, {u"", u"Track 2", u""}), u"Track 2 \u00B7 AAC")
        << "neither language nor name: the ordinal stands in";
    // Once the track has a name, the ordinal is not used even without a language, and an empty
    // codec adds no part.
    track.codec.clear();
    track.name = u"Director";
    EXPECT_EQ(ComposeTrackLabel(track, {u"", u"Track 2", u"6 ch"}), u"Director \u00B7 6 ch");
}

} // namespace

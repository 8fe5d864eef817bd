// The tracks of MP4/MOV files as the player lists them, the language rules that pick the audio
// track for the interface language, and the cleaning every stored text goes through.
#include <gtest/gtest.h>

#include <array>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/tracks/media_tracks.h"
#include "engine/tracks/mp4_tracks.h"
#include "engine/tracks/track_language.h"
#include "tests/unit/webm_fixtures.h"

namespace {

using webm_fixture::BigEndian;
using webm_fixture::Bytes;
using webm_fixture::Cat;
using webm_fixture::CountingSource;
using webm_fixture::SparseSource;

// Copies the characters as bytes, with no terminating NUL.
Bytes Text(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes Zeros(std::size_t n) {
    return Bytes(n, 0);
}

// An ISO box: a 32-bit big-endian size that counts the 8-byte header, then the four-letter type.
// Box("free", {}) is 00 00 00 08 followed by "free".
Bytes Box(std::string_view type, const Bytes& payload) {
    return Cat({BigEndian(8 + payload.size(), 4), Text(type), payload});
}

// The same box with size 1 and its size in the 64-bit field after the type.
Bytes LargeBox(std::string_view type, const Bytes& payload) {
    // The header grows to 16 bytes, so the 64-bit size is 16 plus the payload.
    return Cat({BigEndian(1, 4), Text(type), BigEndian(16 + payload.size(), 8), payload});
}

// A version byte and 24-bit flags come before the payload, making the header 12 bytes.
Bytes FullBox(std::string_view type, std::uint8_t version, std::uint32_t flags, const Bytes& payload) {
    return Box(type, Cat({{version}, BigEndian(flags, 3), payload}));
}

// Each letter minus 0x60 fills five bits, first letter highest. "eng" is 5, 14, 7, giving (5 <<
// 10) | (14 << 5) | 7 = 0x15C7, with the top bit left 0.
std::uint16_t Packed(const char (&language)[4]) {
    return static_cast<std::uint16_t>(((language[0] - 0x60) << 10) | ((language[1] - 0x60) << 5) |
                                      (language[2] - 0x60));
}

// An MPEG-4 audio configuration: AAC LC at 48 kHz with the given channel configuration.
Bytes Esds(std::uint8_t channelConfig) {
    // The channel configuration lands in bits 3 to 6 of the second byte, so Esds(6) makes it 0x80
    // | 0x30 = 0xB0.
    const Bytes specific = {0x11, static_cast<std::uint8_t>(0x80 | (channelConfig << 3))};
    const Bytes config =
        Cat({{0x40, 0x15}, Zeros(11), {0x05, static_cast<std::uint8_t>(specific.size())}, specific});
    // The descriptors nest with tags 0x03, 0x04 and 0x05, each followed by a one-byte length. That
    // holds only while each stays under 128 bytes.
    const Bytes es = Cat({{0x00, 0x01, 0x00}, {0x04, static_cast<std::uint8_t>(config.size())}, config});
    return FullBox("esds", 0, 0, Cat({{0x03, static_cast<std::uint8_t>(es.size())}, es}));
}

// An ISO audio sample entry (version 0): channels, 16-bit samples, the rate in 16.16.
Bytes AudioEntry(std::string_view format, std::uint16_t channels, std::uint32_t rate,
                 const Bytes& boxes = {}) {
    // The 16.16 field holds rates only up to 65535 Hz; a higher rate would lose its top bits. The
    // 96 kHz case therefore uses the version 2 entry.
    return Box(format, Cat({Zeros(6), BigEndian(1, 2), Zeros(8), BigEndian(channels, 2), BigEndian(16, 2),
                            Zeros(4), BigEndian(std::uint64_t{rate} << 16, 4), boxes}));
}

// QuickTime's version 1 entry: four more 32-bit fields before its boxes.
Bytes QuickTimeV1Entry(std::uint16_t channels, std::uint32_t rate, const Bytes& boxes) {
    // The 1 after the data reference index is the entry version. The 16 zero bytes after the rate
    // are the four extra fields, so the wave box starts 16 bytes later than in a version 0 entry.
    return Box("mp4a",
               Cat({Zeros(6), BigEndian(1, 2), BigEndian(1, 2), Zeros(6), BigEndian(channels, 2),
                    BigEndian(16, 2), Zeros(4), BigEndian(std::uint64_t{rate} << 16, 4), Zeros(16), boxes}));
}

// QuickTime's version 2 entry: the rate as a 64-bit float and a 32-bit channel count.
Bytes QuickTimeV2Entry(std::string_view format, std::uint32_t channels, double rate) {
    std::uint64_t bits;
    // memcpy takes the double's bits unchanged, so BigEndian can write them as a 64-bit field.
    std::memcpy(&bits, &rate, 8);
    // The 16-bit channel field holds 3, not the count, so the expected 8 channels can only come
    // from the 32-bit field after the rate.
    return Box(format, Cat({Zeros(6), BigEndian(1, 2), BigEndian(2, 2), Zeros(6), BigEndian(3, 2),
                            BigEndian(16, 2), BigEndian(0xFFFE, 2), Zeros(2), BigEndian(0x10000, 4),
                            BigEndian(72, 4), BigEndian(bits, 8), BigEndian(channels, 4), Zeros(20)}));
}

// The defaults make an enabled stereo AAC audio track in English with id 1; each test changes only
// the fields it checks.
struct TrakSpec {
    std::uint32_t id = 1;
    std::string handler = "soun";
    std::uint16_t language = Packed("eng");
    Bytes entry = AudioEntry("mp4a", 2, 48000, Esds(2));
    std::uint8_t version = 0; // of tkhd and mdhd
    // Sets tkhd's flags to 3 or 2. When the flag of value 1 is missing, the first test expects
    // isDefault false.
    bool enabled = true;
    Bytes mdiaExtra;   // e.g. an elng box
    Bytes trakExtra;   // e.g. a udta box
    Bytes tablesExtra; // after stsd in stbl
    // The display matrix's a, b, c, d in 16.16 fixed point (u, v, x, y, w as writers leave them).
    std::array<std::int32_t, 4> matrix{0x10000, 0, 0, 0x10000};
};

// Nine 32-bit words in the rows a b u, c d v, x y w. Here u, v, x and y are 0, and w is 1.0 in
// 2.30 fixed point.
Bytes DisplayMatrix(const std::array<std::int32_t, 4>& m) {
    const auto word = [](std::int32_t v) { return BigEndian(static_cast<std::uint32_t>(v), 4); };
    return Cat({word(m[0]), word(m[1]), word(0), word(m[2]), word(m[3]), word(0), word(0), word(0),
                word(0x40000000)});
}

Bytes Trak(const TrakSpec& t) {
    const bool v1 = t.version == 1;
    // Version 1 widens both times from 4 to 8 bytes each and the duration from 4 to 8, which moves
    // the track id. At version 0 tkhd is 92 bytes, the figure the malformed-file offsets use.
    const Bytes tkhd =
        FullBox("tkhd", t.version, t.enabled ? 3 : 2,
                Cat({Zeros(v1 ? 16 : 8), BigEndian(t.id, 4), Zeros(4), Zeros(v1 ? 8 : 4), Zeros(16),
                     DisplayMatrix(t.matrix), Zeros(8)}));
    // The timescale 48000 and the packed language; at version 0 the box is 32 bytes.
    const Bytes mdhd = FullBox("mdhd", t.version, 0,
                               Cat({Zeros(v1 ? 16 : 8), BigEndian(48000, 4), Zeros(v1 ? 8 : 4),
                                    BigEndian(t.language, 2), Zeros(2)}));
    // Four zero bytes, the handler type, 12 reserved bytes, then a NUL-terminated name.
    const Bytes hdlr =
        FullBox("hdlr", 0, 0, Cat({Zeros(4), Text(t.handler), Zeros(12), Text("Handler"), {0}}));
    // One stsd entry, an empty stts, then whatever tablesExtra adds, such as a large table the
    // reader must not touch.
    const Bytes stbl = Box("stbl", Cat({FullBox("stsd", 0, 0, Cat({BigEndian(1, 4), t.entry})),
                                        FullBox("stts", 0, 0, BigEndian(0, 4)), t.tablesExtra}));
    const Bytes minf = Box("minf", Cat({FullBox("smhd", 0, 0, Zeros(4)), stbl}));
    // mdiaExtra sits between mdhd and hdlr, so a broken box there hides hdlr and minf but not
    // mdhd.
    return Box("trak", Cat({tkhd, Box("mdia", Cat({mdhd, t.mdiaExtra, hdlr, minf})), t.trakExtra}));
}

Bytes Moov(const std::vector<Bytes>& traks) {
    // With its header, mvhd is 108 bytes, a figure the malformed-file offsets rely on.
    Bytes body = FullBox("mvhd", 0, 0, Zeros(96));
    for (const Bytes& trak : traks)
        body = Cat({body, trak});
    return Box("moov", body);
}

const Bytes kFtyp = Box("ftyp", Cat({Text("isom"), BigEndian(0x200, 4), Text("isomiso2mp41")}));
// 72 bytes: an 8-byte header and 64 bytes of filler.
const Bytes kMdat = Box("mdat", Bytes(64, 0x5A));

Bytes Udta(std::string_view type, const Bytes& payload) {
    return Box("udta", Box(type, payload));
}

struct ReadResult {
    bool ok = false;
    std::vector<TrackInfo> tracks;
};

ReadResult Read(const Bytes& file) {
    MemorySource source(file);
    ReadResult result;
    // ok is ReadMp4Tracks's own answer. tracks is whatever it leaves in the vector, which is also
    // checked when it fails.
    result.ok = ReadMp4Tracks(source, result.tracks);
    return result;
}

// The expected listing of an mp4a audio track; callers change any other field they expect to
// differ.
TrackInfo Audio(std::uint64_t number, std::string language, std::uint32_t channels, std::uint32_t rate) {
    TrackInfo track;
    track.kind = TrackKind::Audio;
    track.number = number;
    track.language = std::move(language);
    track.codec = "mp4a";
    track.channels = channels;
    track.sampleRate = rate;
    return track;
}

// English's entry says 2 channels and its configuration 1, and the configuration wins, while the
// 44100 rate comes from the entry. French is disabled, so not default, and is named in udta. The
// mdat lies before the moov.
TEST(Mp4Tracks, TwoAudioTracksInTwoLanguages) {
    TrakSpec english;
    english.entry = AudioEntry("mp4a", 2, 44100, Esds(1)); // the MP4 field says 2, the configuration 1
    TrakSpec french;
    french.id = 2;
    french.language = Packed("fra");
    french.enabled = false;
    // Split so the 'a' after \xA7 is not read as another hex digit of the escape.
    french.trakExtra = Udta("name", Text("Fran\xC3\xA7"
                                         "ais"));
    const ReadResult read = Read(Cat({kFtyp, kMdat, Moov({Trak(english), Trak(french)})}));
    ASSERT_TRUE(read.ok);
    TrackInfo expectedFrench = Audio(2, "fra", 2, 48000);
    expectedFrench.isDefault = false;
    expectedFrench.name = u"Fran\u00E7ais";
    EXPECT_EQ(read.tracks, (std::vector<TrackInfo>{Audio(1, "eng", 1, 44100), expectedFrench}));
}

// One track each; what it shows of the layouts the writers use.
TEST(Mp4Tracks, LayoutCases) {
    // Starts from a default TrakSpec and applies the change, so each case shows only its own
    // difference.
    auto spec = [](auto change) {
        TrakSpec t;
        change(t);
        return t;
    };
    const Bytes esds6 = Esds(6);
    // An elng box replaces mdhd's language unless it says und. Small values such as 1 and 151 are
    // read as Macintosh codes. 0x7FFF, a packed und and a letter outside a-z give no language:
    // 0x1F << 5 | 0x400 | 1 packs 1, 31, 1, and 31 + 0x60 is past 'z'.
    const struct {
        const char* name;
        TrakSpec trak;
        TrackInfo expected;
    } cases[] = {
        {"elng replaces mdhd's language", spec([](TrakSpec& t) {
             // elng holds a NUL-terminated tag.
             t.mdiaExtra = FullBox("elng", 0, 0, Cat({Text("fr-CA"), {0}}));
         }),
         Audio(1, "fr-CA", 2, 48000)},
        {"an elng of und leaves mdhd's",
         spec([](TrakSpec& t) { t.mdiaExtra = FullBox("elng", 0, 0, Text("und")); }),
         Audio(1, "eng", 2, 48000)},
        {"version 1 tkhd and mdhd", spec([](TrakSpec& t) {
             t.version = 1;
             // Four different bytes show all four are read, in order.
             t.id = 0x01020304;
             t.language = Packed("jpn");
         }),
         Audio(0x01020304, "jpn", 2, 48000)},
        {"QuickTime's Macintosh code 1 is French", spec([](TrakSpec& t) { t.language = 1; }),
         Audio(1, "fra", 2, 48000)},
        {"Macintosh code 151 is Nynorsk", spec([](TrakSpec& t) { t.language = 151; }),
         Audio(1, "nno", 2, 48000)},
        {"unspecified (0x7FFF)", spec([](TrakSpec& t) { t.language = 0x7FFF; }), Audio(1, "", 2, 48000)},
        {"packed und", spec([](TrakSpec& t) { t.language = Packed("und"); }), Audio(1, "", 2, 48000)},
        {"a letter outside a-z", spec([](TrakSpec& t) { t.language = 0x1F << 5 | 0x400 | 1; }),
         Audio(1, "", 2, 48000)},
        {"5.1 from the configuration",
         spec([&](TrakSpec& t) { t.entry = AudioEntry("mp4a", 2, 48000, esds6); }),
         Audio(1, "eng", 6, 48000)},
        {"QuickTime version 1 entry with esds inside wave", spec([&](TrakSpec& t) {
             // The esds sits inside wave after a frma box. Its 6 channels replace the entry's 2,
             // while the 44100 rate still comes from the entry.
             t.entry =
                 QuickTimeV1Entry(2, 44100, Box("wave", Cat({Box("frma", Text("mp4a")), esds6, Zeros(8)})));
         }),
         Audio(1, "eng", 6, 44100)},
        {"QuickTime version 2 entry, 96 kHz",
         spec([](TrakSpec& t) { t.entry = QuickTimeV2Entry("lpcm", 8, 96000.0); }),
         [] {
             // 96000 does not fit the 16-bit integer part of a 16.16 rate; only the version 2
             // double carries it.
             TrackInfo track = Audio(1, "eng", 8, 96000);
             track.codec = "lpcm";
             return track;
         }()},
        {"Opus keeps the entry's channels", spec([](TrakSpec& t) { t.entry = AudioEntry("Opus", 1, 48000); }),
         [] {
             // An Opus entry has no esds, so its own count of 1 stands.
             TrackInfo track = Audio(1, "eng", 1, 48000);
             track.codec = "Opus";
             return track;
         }()},
        {"3GPP titl in UTF-16", spec([](TrakSpec& t) {
             // Six zero bytes for version, flags and packed language. Then a byte order mark FE
             // FF, the big-endian units D55C and 0021, and a terminating zero unit.
             t.trakExtra = Udta("titl", Cat({Zeros(6), {0xFE, 0xFF, 0xD5, 0x5C, 0x00, 0x21, 0, 0}}));
         }),
         [] {
             TrackInfo track = Audio(1, "eng", 2, 48000);
             track.name = u"\uD55C!";
             return track;
         }()},
        {"name wins over titl", spec([](TrakSpec& t) {
             // name wins though titl comes first, and cleaning drops its tab.
             t.trakExtra =
                 Box("udta", Cat({Box("titl", Cat({Zeros(6), Text("T")})), Box("name", Text("N\tx"))}));
         }),
         [] {
             TrackInfo track = Audio(1, "eng", 2, 48000);
             track.name = u"Nx";
             return track;
         }()},
    };
    for (const auto& c : cases) {
        const ReadResult read = Read(Cat({kFtyp, Moov({Trak(c.trak)}), kMdat}));
        EXPECT_TRUE(read.ok) << c.name;
        EXPECT_EQ(read.tracks, std::vector<TrackInfo>{c.expected}) << c.name;
    }
}

// The handler type alone sets the kind. Every case has the same avc1 entry, and the codec still
// comes from it.
TEST(Mp4Tracks, HandlersGiveKinds) {
    const struct {
        const char* handler;
        TrackKind kind;
    } cases[] = {{"soun", TrackKind::Audio}, {"vide", TrackKind::Video}, {"text", TrackKind::Text},
                 {"sbtl", TrackKind::Text},  {"subt", TrackKind::Text},  {"clcp", TrackKind::Text},
                 {"tmcd", TrackKind::Other}, {"meta", TrackKind::Other}};
    for (const auto& c : cases) {
        TrakSpec t;
        t.handler = c.handler;
        t.entry = Box("avc1", Zeros(78));
        const ReadResult read = Read(Cat({kFtyp, Moov({Trak(t)})}));
        ASSERT_EQ(read.tracks.size(), 1u) << c.handler;
        EXPECT_EQ(read.tracks[0].kind, c.kind) << c.handler;
        EXPECT_EQ(read.tracks[0].codec, "avc1") << c.handler;
        if (c.kind != TrackKind::Audio) {
            EXPECT_EQ(read.tracks[0].channels, 0u) << c.handler << ": only audio entries have channels";
        }
    }
}

// Phone videos are stored on their side with a turn in the track header's matrix; the turn is
// read the way ffmpeg reads it (its autorotation is what the whole-player test compares with).
TEST(Mp4Tracks, VideoRotationFromTheDisplayMatrix) {
    // 1.0 in 16.16 fixed point.
    constexpr std::int32_t one = 0x10000;
    // Only a plain turn by a multiple of 90 degrees counts. b = 1 with c = -1 gives 90, and b = -1
    // with c = 1 gives 270. A mirror, a scaled turn and an all-zero matrix give 0.
    const struct {
        const char* name;
        std::array<std::int32_t, 4> matrix;
        std::uint8_t version;
        int rotation;
    } cases[] = {
        {"identity", {one, 0, 0, one}, 0, 0},
        {"a quarter turn clockwise", {0, one, -one, 0}, 0, 90},
        {"half a turn", {-one, 0, 0, -one}, 0, 180},
        {"ffmpeg's rotate=90 tag", {0, -one, one, 0}, 0, 270},
        {"version 1 header", {0, one, -one, 0}, 1, 90},
        {"a mirror is not a turn", {-one, 0, 0, one}, 0, 0},
        {"scaled, not a plain turn", {0, 2 * one, -2 * one, 0}, 0, 0},
        {"all zero", {0, 0, 0, 0}, 0, 0},
    };
    for (const auto& c : cases) {
        TrakSpec t;
        t.handler = "vide";
        t.entry = Box("avc1", Zeros(78));
        t.matrix = c.matrix;
        t.version = c.version;
        const ReadResult read = Read(Cat({kFtyp, Moov({Trak(t)})}));
        ASSERT_EQ(read.tracks.size(), 1u) << c.name;
        EXPECT_EQ(read.tracks[0].rotation, c.rotation) << c.name;
    }
}

// Where the moov lies and how box sizes are written.
TEST(Mp4Tracks, BoxSizeForms) {
    const Bytes trak = Trak({});
    const Bytes moovBody = Cat({FullBox("mvhd", 0, 0, Zeros(96)), trak});
    // Size 0 means the box runs to the end of the file, so this moov must come last.
    const Bytes zeroSizedMoov = Cat({BigEndian(0, 4), Text("moov"), moovBody});
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"moov before mdat", Cat({kFtyp, Moov({trak}), kMdat})},
        {"moov after mdat", Cat({kFtyp, kMdat, Moov({trak})})},
        {"64-bit sizes", Cat({kFtyp, LargeBox("mdat", Bytes(40, 1)), LargeBox("moov", moovBody)})},
        {"moov sized 0 runs to the end", Cat({kFtyp, kMdat, zeroSizedMoov})},
        {"a free box between", Cat({kFtyp, Box("free", {}), kMdat, Moov({trak})})},
    };
    for (const auto& c : cases) {
        const ReadResult read = Read(c.file);
        EXPECT_TRUE(read.ok) << c.name;
        EXPECT_EQ(read.tracks, std::vector<TrackInfo>{Audio(1, "eng", 2, 48000)}) << c.name;
    }
}

// at() throws for an offset outside the bytes, so a wrong offset fails the test instead of writing
// past them.
Bytes WithByte(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

TEST(Mp4Tracks, MalformedFiles) {
    const Bytes good = Cat({kFtyp, Moov({Trak({})})});
    const std::size_t moovAt = kFtyp.size();
    // The trak starts after moov's 8-byte header and the 108-byte mvhd.
    const std::size_t trakAt = moovAt + 8 + 108;
    // An elng box after mdhd whose size runs past mdia: hdlr and minf after it are out of reach.
    const Bytes pastMdia = [] {
        TrakSpec t;
        t.mdiaExtra = FullBox("elng", 0, 0, Text("de"));
        Bytes trak = Trak(t);
        const std::size_t elngAt = 8 + 92 + 8 + 32; // trak header, tkhd, mdia header, mdhd
        // The elng size, 14 (0x0000000E), becomes 0x00FF000E, over 16 MB and far past the end of
        // mdia.
        trak.at(elngAt + 1) = 0xFF;
        return trak;
    }();
    // A file broken at the top level gives false; a box broken inside a whole moov still gives
    // true, with what was read. Byte 1 of the trak size set to 0x10 makes it at least 0x100000,
    // past moov, so no track is kept. A 64-bit size of 15 is smaller than its own 16-byte header.
    const struct {
        const char* name;
        Bytes file;
        bool ok;
        std::size_t tracks;
    } cases[] = {
        {"empty", {}, false, 0},
        {"Matroska", webm_fixture::LiveFile(1), false, 0},
        {"no moov", Cat({kFtyp, kMdat}), false, 0},
        {"box shorter than its header", Cat({BigEndian(4, 4), Text("ftyp"), kMdat}), false, 0},
        {"64-bit size below 16", Cat({BigEndian(1, 4), Text("moov"), BigEndian(15, 8), Zeros(8)}), false, 0},
        {"moov cut short", Bytes(good.begin(), good.end() - 1), false, 0},
        {"moov after a box running past the file",
         Cat({Box("mdat", {}), BigEndian(1 << 20, 4), Text("mdat"), Moov({Trak({})})}), false, 0},
        {"trak larger than moov", WithByte(good, trakAt + 1, 0x10), true, 0},
        {"a box inside the track running past mdia", Cat({kFtyp, Moov({pastMdia})}), true, 1},
        {"stsd entry shorter than the audio fields", Cat({kFtyp, Moov({Trak([] {
                                                              TrakSpec t;
                                                              t.entry = Box("mp4a", Zeros(20));
                                                              return t;
                                                          }())})}),
         true, 1},
    };
    for (const auto& c : cases) {
        const ReadResult read = Read(c.file);
        EXPECT_EQ(read.ok, c.ok) << c.name;
        EXPECT_EQ(read.tracks.size(), c.tracks) << c.name;
    }
    // Read again so the one damaged track can be checked field by field.
    const ReadResult broken = Read(Cat({kFtyp, Moov({pastMdia})}));
    ASSERT_EQ(broken.tracks.size(), 1u);
    EXPECT_EQ(broken.tracks[0].number, 1u) << "what came before the broken box is kept";
    EXPECT_EQ(broken.tracks[0].language, "eng");
    EXPECT_EQ(broken.tracks[0].kind, TrackKind::Other) << "hdlr came after it";
}

// Cut anywhere, a file either yields no moov or, once the moov is whole, all of its tracks.
TEST(Mp4Tracks, EveryCutOfAFile) {
    TrakSpec second;
    second.id = 2;
    second.trakExtra = Udta("name", Text("Commentary"));
    // Two tracks, the second named, so a cut inside the second trak would show up as a half-read
    // list.
    const Bytes moov = Moov({Trak({}), Trak(second)});
    const Bytes file = Cat({kFtyp, moov, kMdat});
    const ReadResult whole = Read(file);
    ASSERT_EQ(whole.tracks.size(), 2u);
    for (std::size_t length = 0; length <= file.size(); ++length) {
        // Every prefix from 0 bytes to the whole file, each read as a file of its own.
        const ReadResult cut = Read(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
        // The mdat after the moov is not needed, so the answer turns true once the last moov byte
        // is present.
        const bool moovWhole = length >= kFtyp.size() + moov.size();
        ASSERT_EQ(cut.ok, moovWhole) << length;
        ASSERT_EQ(cut.tracks, moovWhole ? whole.tracks : std::vector<TrackInfo>{}) << length;
    }
}

TEST(Mp4Tracks, WhatItKeepsIsBounded) {
    auto traks = [](std::size_t count) {
        std::vector<Bytes> out;
        for (std::size_t i = 0; i < count; ++i) {
            TrakSpec t;
            t.id = static_cast<std::uint32_t>(i + 1);
            out.push_back(Trak(t));
        }
        return out;
    };
    const ReadResult sixtyFour = Read(Cat({kFtyp, Moov(traks(64))}));
    ASSERT_EQ(sixtyFour.tracks.size(), 64u);
    EXPECT_EQ(sixtyFour.tracks[63].number, 64u);
    const ReadResult many = Read(Cat({kFtyp, Moov(traks(200))}));
    // Of 200 tracks only kMaxTracks are kept. The last has id kMaxTracks, so the ones kept are the
    // first in the file.
    ASSERT_EQ(many.tracks.size(), kMaxTracks);
    EXPECT_EQ(many.tracks.back().number, kMaxTracks);

    TrakSpec named;
    // A 5000-byte name and a 5000-byte elng tag are cut to their limits, not refused.
    named.trakExtra = Udta("name", Bytes(5000, 'n'));
    named.mdiaExtra = FullBox("elng", 0, 0, Bytes(5000, 'a'));
    const ReadResult large = Read(Cat({kFtyp, Moov({Trak(named)})}));
    ASSERT_EQ(large.tracks.size(), 1u);
    EXPECT_EQ(large.tracks[0].name, std::u16string(kMaxNameUnits, u'n'));
    EXPECT_EQ(large.tracks[0].language, std::string(kMaxLanguageChars, 'a'));
}

// A recording's moov after gigabytes of media: the mdat is passed by its header, and the sample
// tables are never read.
TEST(Mp4Tracks, ReadsHeadersAndSmallBoxesOnly) {
    TrakSpec t;
    // A 1 MiB stsz per track, which the reader must pass over.
    t.tablesExtra = FullBox("stsz", 0, 0, Bytes(1 << 20, 0x11));
    const Bytes moov = Moov({Trak(t), Trak(t)});
    // Over 5 GiB, so the mdat needs the 64-bit size form; the moov begins at kFtyp.size() +
    // mdatSize.
    const std::uint64_t mdatSize = (std::uint64_t{5} << 30) + 3;
    SparseSource file(kFtyp.size() + mdatSize + moov.size());
    // Only the ftyp and the 16-byte large mdat header are written; the mdat's contents stay unset.
    file.Put(0, Cat({kFtyp, BigEndian(1, 4), Text("mdat"), BigEndian(mdatSize, 8)}));
    file.Put(kFtyp.size() + mdatSize, moov);
    CountingSource counting(file);
    std::vector<TrackInfo> tracks;
    EXPECT_TRUE(ReadMp4Tracks(counting, tracks));
    EXPECT_EQ(tracks.size(), 2u);
    // The two stsz tables are 2 MiB together, so fewer than 2048 bytes read shows they were
    // skipped.
    EXPECT_LT(counting.BytesRead(), 2048u);
    EXPECT_LT(counting.Reads(), 80u);
}

// An allocation failing inside a read leaves no tracks and lets nothing out.
TEST(Mp4Tracks, FailureInsideAReadIsContained) {
    const Bytes file = Cat({kFtyp, Moov({Trak({})})});
    MemorySource memory(file);
    // A good run counts the reads the loop then tries one at a time.
    CountingSource probe(memory);
    std::vector<TrackInfo> tracks;
    ASSERT_TRUE(ReadMp4Tracks(probe, tracks));
    for (std::uint64_t failAt = 0; failAt < probe.Reads(); ++failAt) {
        // failAt is given as the second argument, and each value below the good run's read count
        // must make the whole call fail.
        CountingSource failing(memory, failAt);
        // Filled beforehand, so an empty result shows failure clears the vector.
        tracks.assign(3, TrackInfo{});
        EXPECT_FALSE(ReadMp4Tracks(failing, tracks)) << failAt;
        EXPECT_TRUE(tracks.empty()) << failAt;
    }
}

TEST(TrackText, CleaningCases) {
    // Lengths are given so embedded NULs are part of the stored text. Language keeps " fr-CA" as
    // "fr-CA" and empties anything not a clean tag, "UND" included. The codec keeps the leading
    // space, drops trailing NULs and control bytes, and drops bytes outside ASCII, so "\xC3\xA9ng"
    // gives "ng".
    const struct {
        const char* stored;
        std::size_t length;
        const char* language;
        const char* codec;
    } ascii[] = {
        {"eng", 3, "eng", "eng"}, {" fr-CA\0\0", 8, "fr-CA", " fr-CA"}, {"UND", 3, "", "UND"},
        {"en g", 4, "", "en g"},  {"\xC3\xA9ng", 4, "", "ng"},          {"e\x01n", 3, "", "en"},
        {"", 0, "", ""},
    };
    for (const auto& c : ascii) {
        const std::string_view stored(c.stored, c.length);
        EXPECT_EQ(CleanLanguage(stored), c.language) << c.stored;
        EXPECT_EQ(CleanCodec(stored), c.codec) << c.stored;
    }
    EXPECT_EQ(CleanLanguage(std::string(100, 'x')).size(), kMaxLanguageChars);
    EXPECT_EQ(CleanCodec(std::string(100, 'x')).size(), kMaxCodecChars);

    // Controls, U+0085 among them, are dropped. A NUL ends the name, and invalid UTF-8 becomes
    // U+FFFD. F0 9F 8E B5 is one character of two UTF-16 units, left out whole if it would cross
    // kMaxNameUnits.
    const struct {
        const char* name;
        std::string utf8;
        std::u16string expected;
    } names[] = {
        {"plain", "Director's commentary", u"Director's commentary"},
        {"controls dropped",
         "a\tb\r\nc\x7F"
         "d\xC2\x85"
         "e",
         u"abcde"},
        {"up to the first NUL", std::string("ab\0cd", 5), u"ab"},
        {"invalid UTF-8 replaced", "x\xFFy", u"x\uFFFDy"},
        {"cut at the limit", std::string(300, 'z'), std::u16string(kMaxNameUnits, u'z')},
        {"a pair at the limit is left out whole", std::string(kMaxNameUnits - 1, 'z') + "\xF0\x9F\x8E\xB5",
         std::u16string(kMaxNameUnits - 1, u'z')},
        {"a pair just inside the limit stays", std::string(kMaxNameUnits - 2, 'z') + "\xF0\x9F\x8E\xB5",
         std::u16string(kMaxNameUnits - 2, u'z') + u"\U0001F3B5"},
    };
    for (const auto& c : names)
        EXPECT_EQ(CleanName(c.utf8), c.expected) << c.name;

    const struct {
        double hz;
        std::uint32_t rate;
    } rates[] = {{44100.0, 44100}, {22050.4, 22050}, {0.0, 0}, {-8000.0, 0}, {1e12, 0}, {0.5, 0}};
    for (const auto& c : rates)
        EXPECT_EQ(CleanSampleRate(c.hz), c.rate) << c.hz;
    EXPECT_EQ(CleanSampleRate(std::numeric_limits<double>::quiet_NaN()), 0u);
    EXPECT_EQ(CleanSampleRate(std::numeric_limits<double>::infinity()), 0u);
}

// Tags map to their two-letter primary language in lower case. Both three-letter forms map, as do
// the old iw and in; no, nor and nob all give nb. Spaces around are trimmed and anything after -
// or _ is dropped. Codes with no two-letter form stay three letters. und, mis, mul, zxx and
// anything that is not a tag give "".
TEST(TrackLanguage, PrimaryLanguages) {
    const struct {
        const char* tag;
        const char* primary;
    } cases[] = {
        // Every interface language by its two codes, and both ISO 639-2 codes where they differ.
        {"eng", "en"},
        {"kor", "ko"},
        {"jpn", "ja"},
        {"chi", "zh"},
        {"zho", "zh"},
        {"ger", "de"},
        {"deu", "de"},
        {"fre", "fr"},
        {"fra", "fr"},
        {"spa", "es"},
        {"dut", "nl"},
        {"nld", "nl"},
        {"rus", "ru"},
        {"may", "ms"},
        {"msa", "ms"},
        {"vie", "vi"},
        {"nob", "nb"},
        {"nor", "nb"},
        {"no", "nb"},
        {"swe", "sv"},
        {"slo", "sk"},
        {"slk", "sk"},
        {"ara", "ar"},
        {"ukr", "uk"},
        {"ita", "it"},
        {"ind", "id"},
        {"cze", "cs"},
        {"ces", "cs"},
        {"tha", "th"},
        {"tur", "tr"},
        {"per", "fa"},
        {"fas", "fa"},
        {"por", "pt"},
        {"pol", "pl"},
        {"hin", "hi"},
        // Others media files often carry.
        {"gre", "el"},
        {"ell", "el"},
        {"heb", "he"},
        {"iw", "he"},
        {"in", "id"},
        {"rum", "ro"},
        {"ron", "ro"},
        {"wel", "cy"},
        {"arm", "hy"},
        {"ice", "is"},
        {"baq", "eu"},
        {"tib", "bo"},
        {"hun", "hu"},
        {"fin", "fi"},
        {"dan", "da"},
        {"cat", "ca"},
        {"nno", "nn"},
        {"tgl", "tl"},
        // Case, BCP 47 and the underscore form.
        {"ENG", "en"},
        {"Fre", "fr"},
        {"en-US", "en"},
        {"zh-Hant-TW", "zh"},
        {"pt_BR", "pt"},
        {"sr-Latn", "sr"},
        {"FR-ca", "fr"},
        {" deu ", "de"},
        // Three-letter codes without a two-letter one stay as they are.
        {"fil", "fil"},
        {"YUE", "yue"},
        {"haw-US", "haw"},
        {"qaa", "qaa"},
        // No language, or not a tag.
        {"und", ""},
        {"UND", ""},
        {"mis", ""},
        {"mul", ""},
        {"zxx", ""},
        {"", ""},
        {"e", ""},
        {"engl", ""},
        {"x-klingon", ""},
        {"e1", ""},
        {"en US", ""},
        {"\xC3\xA9ng", ""},
        {"-en", ""},
        {"en/US", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrimaryLanguage(c.tag), c.primary) << c.tag;
}

// A track matches when its primary language equals the interface's, so chi, zho and zh-Hant match
// both zh-cn and zh-tw. nor matches nb, but nno does not. An empty language on either side never
// matches, and the interface code's case does not matter.
TEST(TrackLanguage, InterfaceMatches) {
    const struct {
        const char* track;
        const char* interface;
        bool matches;
    } cases[] = {
        {"eng", "en", true},    {"en-GB", "en", true},  {"fre", "fr", true},        {"fr-CA", "fr", true},
        {"chi", "zh-cn", true}, {"chi", "zh-tw", true}, {"zh-Hant", "zh-cn", true}, {"zho", "zh-tw", true},
        {"nor", "nb", true},    {"no", "nb", true},     {"nob", "nb", true},        {"ger", "de", true},
        {"per", "fa", true},    {"may", "ms", true},    {"hin", "hi", true},        {"eng", "fr", false},
        {"", "en", false},      {"und", "en", false},   {"nno", "nb", false},       {"ger", "", false},
        {"fre", "FR", true},    {"jpn", "ko", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageMatchesInterface(c.track, c.interface), c.matches)
            << c.track << " / " << c.interface;
}

TEST(TrackLanguage, ChooseAudioTrack) {
    // An audio track with only a language and the default flag set.
    auto track = [](const char* language, bool isDefault) {
        TrackInfo t;
        t.kind = TrackKind::Audio;
        t.language = language;
        t.isDefault = isDefault;
        return t;
    };
    // Expected choice: the first track in the interface language, else the first default track,
    // else index 0. An untagged default track is no match, and an empty list also gives 0.
    const struct {
        const char* name;
        std::vector<TrackInfo> tracks;
        const char* interface;
        std::size_t chosen;
    } cases[] = {
        {"the interface language first", {track("eng", true), track("fra", false)}, "fr", 1},
        {"the first of two in that language",
         {track("eng", true), track("fre", false), track("fr", true)},
         "fr",
         1},
        {"else the first default", {track("eng", false), track("deu", true), track("ita", true)}, "ko", 1},
        {"else the first", {track("eng", false), track("deu", false)}, "ko", 0},
        {"untagged tracks never match", {track("", true), track("jpn", false)}, "en", 0},
        {"Chinese for either Chinese interface", {track("eng", true), track("chi", false)}, "zh-tw", 1},
        {"Norwegian for Bokmål", {track("swe", true), track("nor", false)}, "nb", 1},
        {"an empty list", {}, "en", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseAudioTrack(c.tracks, c.interface), c.chosen) << c.name;
}

} // namespace

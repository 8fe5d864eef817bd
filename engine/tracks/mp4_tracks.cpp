#include "engine/tracks/mp4_tracks.h"

#include "engine/video/frame_rotation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>

namespace {

constexpr std::uint32_t Type(const char (&name)[5]) {
    return (std::uint32_t{static_cast<std::uint8_t>(name[0])} << 24) |
           (std::uint32_t{static_cast<std::uint8_t>(name[1])} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(name[2])} << 8) |
           std::uint32_t{static_cast<std::uint8_t>(name[3])};
}

// A moov lists a few dozen boxes a track; past this many headers the file is hostile, and the
// reader stops rather than make a slow source answer them all.
constexpr std::uint32_t kMaxBoxes = 1 << 16;
// An audio sample entry's channels and rate lie in the first 44 bytes of its data in all three
// layouts (ISO and QuickTime version 0 and 1, QuickTime version 2).
constexpr std::size_t kAudioFieldBytes = 44;
// A decoder configuration fits well inside this; what lies further is never needed.
constexpr std::size_t kMaxEsdsBytes = 256;

// QuickTime's older language field holds a Macintosh language code; these are their ISO 639-2/T
// codes from 0 on, and from 128 on.
constexpr std::array<const char*, 95> kMacLanguages = {
    "eng", "fra", "deu", "ita", "nld", "swe", "spa", "dan", "por", "nor", "heb", "jpn", "ara", "fin",
    "ell", "isl", "mlt", "tur", "hrv", "zho", "urd", "hin", "tha", "kor", "lit", "pol", "hun", "est",
    "lav", "sme", "fao", "fas", "rus", "zho", "nld", "gle", "sqi", "ron", "ces", "slk", "slv", "yid",
    "srp", "mkd", "bul", "ukr", "bel", "uzb", "kaz", "aze", "aze", "hye", "kat", "ron", "kir", "tgk",
    "tuk", "mon", "mon", "pus", "kur", "kas", "snd", "bod", "nep", "san", "mar", "ben", "asm", "guj",
    "pan", "ori", "mal", "kan", "tam", "tel", "sin", "mya", "khm", "lao", "vie", "ind", "tgl", "msa",
    "msa", "amh", "tir", "orm", "som", "swa", "kin", "run", "nya", "mlg", "epo"};
constexpr std::array<const char*, 24> kMacLanguagesFrom128 = {
    "cym", "eus", "cat", "lat", "que", "grn", "aym", "tat", "uig", "dzo", "jav", "sun",
    "glg", "afr", "bre", "iku", "gla", "glv", "gle", "ton", "grc", "kal", "aze", "nno"};

std::uint16_t Be16(const std::uint8_t* b) {
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

std::uint32_t Be32(const std::uint8_t* b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

std::uint64_t Be64(const std::uint8_t* b) {
    return (std::uint64_t{Be32(b)} << 32) | Be32(b + 4);
}

// mdhd's language: three letters of five bits each above 0x60, or below 0x400 a Macintosh code.
std::string MdhdLanguage(std::uint16_t packed) {
    if (packed < kMacLanguages.size())
        return kMacLanguages[packed];
    if (packed >= 128 && packed - 128u < kMacLanguagesFrom128.size())
        return kMacLanguagesFrom128[packed - 128u];
    std::string out;
    for (const int shift : {10, 5, 0}) {
        const char c = static_cast<char>(((packed >> shift) & 0x1F) + 0x60);
        if (c < 'a' || c > 'z')
            return {};
        out.push_back(c);
    }
    return out;
}

TrackKind KindOfHandler(std::uint32_t handler) {
    if (handler == Type("soun"))
        return TrackKind::Audio;
    if (handler == Type("vide"))
        return TrackKind::Video;
    for (const std::uint32_t text : {Type("text"), Type("sbtl"), Type("subt"), Type("clcp"), Type("subp")}) {
        if (handler == text)
            return TrackKind::Text;
    }
    return TrackKind::Other;
}

struct Bytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// One MPEG-4 descriptor: a tag, a size of up to four 7-bit groups, the body (cut where the bytes
// end). Advances in past it.
bool NextDescriptor(Bytes& in, std::uint8_t& tag, Bytes& body) {
    if (in.size < 2)
        return false;
    tag = in.data[0];
    std::size_t at = 1, size = 0;
    for (int i = 0;; ++i) {
        if (i == 4 || at == in.size)
            return false;
        const std::uint8_t b = in.data[at++];
        size = (size << 7) | (b & 0x7F);
        if ((b & 0x80) == 0)
            break;
    }
    size = std::min(size, in.size - at);
    body = {in.data + at, size};
    in = {in.data + at + size, in.size - at - size};
    return true;
}

bool FindDescriptor(Bytes in, std::uint8_t wanted, Bytes& body) {
    std::uint8_t tag = 0;
    while (NextDescriptor(in, tag, body)) {
        if (tag == wanted)
            return true;
    }
    return false;
}

// Reads the bits of an AudioSpecificConfig from its start.
class BitReader {
  public:
    explicit BitReader(Bytes bytes) : bytes_(bytes) {}
    bool Read(int count, std::uint32_t& out) {
        out = 0;
        for (int i = 0; i < count; ++i, ++bit_) {
            if (bit_ / 8 >= bytes_.size)
                return false;
            out = (out << 1) | ((bytes_.data[bit_ / 8] >> (7 - bit_ % 8)) & 1);
        }
        return true;
    }

  private:
    Bytes bytes_;
    std::size_t bit_ = 0;
};

// The channels an AudioSpecificConfig's channel configuration stands for; 0 when it leaves them
// to a program config element or names none.
std::uint32_t AacChannels(Bytes config) {
    BitReader bits(config);
    std::uint32_t objectType = 0, rateIndex = 0, ignored = 0, layout = 0;
    if (!bits.Read(5, objectType) || (objectType == 31 && !bits.Read(6, ignored)) ||
        !bits.Read(4, rateIndex) || (rateIndex == 15 && !bits.Read(24, ignored)) || !bits.Read(4, layout))
        return 0;
    constexpr std::uint32_t kChannels[16] = {0, 1, 2, 3, 4, 5, 6, 8, 0, 0, 0, 7, 8, 24, 8, 0};
    return kChannels[layout];
}

// An esds box's data: the ES descriptor, its decoder configuration for MPEG-4 or MPEG-2 AAC audio
// and the AudioSpecificConfig inside.
std::uint32_t EsdsChannels(Bytes esds) {
    if (esds.size < 4)
        return 0;
    Bytes es, config, specific;
    if (!FindDescriptor({esds.data + 4, esds.size - 4}, 0x03, es) || es.size < 3)
        return 0;
    const std::uint8_t flags = es.data[2];
    std::size_t skip = 3 + ((flags & 0x80) ? 2 : 0);
    if ((flags & 0x40) && skip < es.size)
        skip += 1 + es.data[skip];
    skip += (flags & 0x20) ? 2 : 0;
    if (skip > es.size || !FindDescriptor({es.data + skip, es.size - skip}, 0x04, config) || config.size < 13)
        return 0;
    const std::uint8_t objectType = config.data[0];
    if (objectType != 0x40 && (objectType < 0x66 || objectType > 0x68))
        return 0;
    if (!FindDescriptor({config.data + 13, config.size - 13}, 0x05, specific))
        return 0;
    return AacChannels(specific);
}

// A 3GPP titl box's string, after its version, flags and language: UTF-8, or UTF-16 after a
// byte-order mark.
std::u16string TitleText(std::string_view bytes) {
    if (bytes.size() < 2 || static_cast<std::uint8_t>(bytes[0]) != 0xFE ||
        static_cast<std::uint8_t>(bytes[1]) != 0xFF)
        return CleanName(bytes);
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(Be16(reinterpret_cast<const std::uint8_t*>(bytes.data() + i))));
    return CleanName(text);
}

struct Box {
    std::uint32_t type = 0;
    std::uint64_t data = 0; // after the header
    std::uint64_t end = 0;

    std::uint64_t Size() const { return end - data; }
};

// What a trak's boxes tell, before it is put together.
struct TrakParts {
    TrackInfo track;
    std::string mdhdLanguage;
    std::string elngLanguage;
    std::u16string name;  // udta's QuickTime name box
    std::u16string title; // udta's 3GPP titl box
    Box sampleEntry;
    bool hasSampleEntry = false;
};

class Mp4Reader {
  public:
    Mp4Reader(ByteSource& source, std::vector<TrackInfo>& tracks)
        : source_(source), size_(source.Size()), tracks_(tracks) {}

    bool Run();

  private:
    bool NextBox(std::uint64_t pos, std::uint64_t end, Box& out);
    template <typename Visit> void ForEachChild(const Box& parent, std::uint64_t skip, Visit visit);
    bool FindChild(const Box& parent, std::uint64_t skip, std::uint32_t type, Box& out);
    bool ReadIn(const Box& box, std::uint64_t offset, void* out, std::uint64_t n);
    std::string ReadText(const Box& box, std::uint64_t offset);
    void ReadMoov(const Box& moov);
    TrackInfo ReadTrak(const Box& trak);
    void ReadTkhd(const Box& tkhd, TrackInfo& track);
    void ReadMdia(const Box& mdia, TrakParts& parts);
    void ReadMdhd(const Box& mdhd, TrakParts& parts);
    void ReadUdta(const Box& udta, TrakParts& parts);
    bool FindSampleEntry(const Box& minf, Box& entry);
    void ReadSampleEntry(const Box& entry, TrackInfo& track);
    std::uint32_t EsdsChannelsAt(const Box& entry, std::uint64_t childrenAt);

    ByteSource& source_;
    std::uint64_t size_;
    std::vector<TrackInfo>& tracks_;
    std::uint32_t boxes_ = 0;
};

// The box whose header starts at pos, when it fits in [pos, end): a size of 1 means a 64-bit
// size follows the type, 0 that the box runs to end.
bool Mp4Reader::NextBox(std::uint64_t pos, std::uint64_t end, Box& out) {
    std::uint8_t head[16];
    if (boxes_ == kMaxBoxes || end - pos < 8 || !source_.ReadAt(pos, head, 8))
        return false;
    ++boxes_;
    std::uint64_t size = Be32(head), header = 8;
    if (size == 1) {
        if (end - pos < 16 || !source_.ReadAt(pos + 8, head + 8, 8))
            return false;
        size = Be64(head + 8);
        header = 16;
    } else if (size == 0) {
        size = end - pos;
    }
    if (size < header || size > end - pos)
        return false;
    out = {Be32(head + 4), pos + header, pos + size};
    return true;
}

// Visits the children from skip bytes into parent's data while visit returns true; a child that
// does not fit ends the walk.
template <typename Visit> void Mp4Reader::ForEachChild(const Box& parent, std::uint64_t skip, Visit visit) {
    if (skip > parent.Size())
        return;
    Box child;
    for (std::uint64_t pos = parent.data + skip; pos < parent.end && NextBox(pos, parent.end, child);
         pos = child.end) {
        if (!visit(child))
            return;
    }
}

bool Mp4Reader::FindChild(const Box& parent, std::uint64_t skip, std::uint32_t type, Box& out) {
    bool found = false;
    ForEachChild(parent, skip, [&](const Box& child) {
        found = child.type == type;
        if (found)
            out = child;
        return !found;
    });
    return found;
}

bool Mp4Reader::ReadIn(const Box& box, std::uint64_t offset, void* out, std::uint64_t n) {
    return offset <= box.Size() && n <= box.Size() - offset &&
           source_.ReadAt(box.data + offset, out, static_cast<std::size_t>(n));
}

// The box's bytes from offset on, at most kMaxTrackTextBytes of them.
std::string Mp4Reader::ReadText(const Box& box, std::uint64_t offset) {
    if (offset > box.Size())
        return {};
    std::string text(
        static_cast<std::size_t>(std::min<std::uint64_t>(box.Size() - offset, kMaxTrackTextBytes)), '\0');
    if (!text.empty() && !source_.ReadAt(box.data + offset, text.data(), text.size()))
        return {};
    return text;
}

// Only the first moov counts, and nothing after it is read: a fragmented file's many fragments
// follow it.
bool Mp4Reader::Run() {
    Box box;
    for (std::uint64_t pos = 0; pos < size_ && NextBox(pos, size_, box); pos = box.end) {
        if (box.type == Type("moov")) {
            ReadMoov(box);
            return true;
        }
    }
    return false;
}

void Mp4Reader::ReadMoov(const Box& moov) {
    ForEachChild(moov, 0, [&](const Box& child) {
        if (child.type == Type("trak"))
            tracks_.push_back(ReadTrak(child));
        return tracks_.size() < kMaxTracks;
    });
}

TrackInfo Mp4Reader::ReadTrak(const Box& trak) {
    TrakParts parts;
    ForEachChild(trak, 0, [&](const Box& child) {
        if (child.type == Type("tkhd"))
            ReadTkhd(child, parts.track);
        else if (child.type == Type("mdia"))
            ReadMdia(child, parts);
        else if (child.type == Type("udta"))
            ReadUdta(child, parts);
        return true;
    });
    TrackInfo& track = parts.track;
    const std::string extended = CleanLanguage(parts.elngLanguage);
    track.language = extended.empty() ? CleanLanguage(parts.mdhdLanguage) : extended;
    track.name = parts.name.empty() ? parts.title : parts.name;
    if (parts.hasSampleEntry)
        ReadSampleEntry(parts.sampleEntry, track);
    return track;
}

// The track ID follows the two times, 4 bytes each in version 0 and 8 in version 1; flag 1 marks
// the track enabled, which writers set on the track of each kind to play first. The display
// matrix follows the duration, the reserved words, layer, group and volume.
void Mp4Reader::ReadTkhd(const Box& tkhd, TrackInfo& track) {
    std::uint8_t head[4], id[4], matrix[20];
    if (!ReadIn(tkhd, 0, head, 4))
        return;
    const bool wide = head[0] == 1;
    track.isDefault = (head[3] & 1) != 0;
    if (ReadIn(tkhd, wide ? 20 : 12, id, 4))
        track.number = Be32(id);
    if (ReadIn(tkhd, wide ? 52 : 40, matrix, sizeof matrix)) {
        const auto at = [&](int i) { return static_cast<std::int32_t>(Be32(matrix + 4 * i)); };
        track.rotation = RotationFromTrackMatrix(at(0), at(1), at(3), at(4));
    }
}

void Mp4Reader::ReadMdia(const Box& mdia, TrakParts& parts) {
    ForEachChild(mdia, 0, [&](const Box& child) {
        std::uint8_t handler[4];
        if (child.type == Type("mdhd"))
            ReadMdhd(child, parts);
        else if (child.type == Type("elng"))
            parts.elngLanguage = ReadText(child, 4);
        else if (child.type == Type("hdlr") && ReadIn(child, 8, handler, 4))
            parts.track.kind = KindOfHandler(Be32(handler));
        else if (child.type == Type("minf"))
            parts.hasSampleEntry = FindSampleEntry(child, parts.sampleEntry);
        return true;
    });
}

// The language follows the times, the timescale and the duration: 4 bytes each in version 0,
// the times and the duration 8 in version 1.
void Mp4Reader::ReadMdhd(const Box& mdhd, TrakParts& parts) {
    std::uint8_t version = 0, packed[2];
    if (ReadIn(mdhd, 0, &version, 1) && ReadIn(mdhd, version == 1 ? 32 : 20, packed, 2))
        parts.mdhdLanguage = MdhdLanguage(Be16(packed));
}

void Mp4Reader::ReadUdta(const Box& udta, TrakParts& parts) {
    ForEachChild(udta, 0, [&](const Box& child) {
        if (child.type == Type("name") && parts.name.empty())
            parts.name = CleanName(ReadText(child, 0));
        else if (child.type == Type("titl") && parts.title.empty())
            parts.title = TitleText(ReadText(child, 6));
        return true;
    });
}

bool Mp4Reader::FindSampleEntry(const Box& minf, Box& entry) {
    Box stbl, stsd;
    if (!FindChild(minf, 0, Type("stbl"), stbl) || !FindChild(stbl, 0, Type("stsd"), stsd))
        return false;
    bool found = false;
    ForEachChild(stsd, 8, [&](const Box& first) { // after the version, flags and entry count
        entry = first;
        found = true;
        return false;
    });
    return found;
}

// The audio fields follow 6 reserved bytes, the data reference index and 8 bytes that QuickTime
// uses for a version: the channels and the 16.16 rate, or in QuickTime's version 2 a 64-bit
// floating-point rate and a 32-bit channel count.
void Mp4Reader::ReadSampleEntry(const Box& entry, TrackInfo& track) {
    const std::uint8_t type[4] = {
        static_cast<std::uint8_t>(entry.type >> 24), static_cast<std::uint8_t>(entry.type >> 16),
        static_cast<std::uint8_t>(entry.type >> 8), static_cast<std::uint8_t>(entry.type)};
    track.codec = CleanCodec(std::string_view(reinterpret_cast<const char*>(type), 4));
    std::uint8_t fields[kAudioFieldBytes];
    if (track.kind != TrackKind::Audio || !ReadIn(entry, 0, fields, 28))
        return;
    const std::uint16_t version = Be16(fields + 8);
    if (version == 2 && ReadIn(entry, 28, fields + 28, kAudioFieldBytes - 28)) {
        double rate;
        const std::uint64_t bits = Be64(fields + 32);
        std::memcpy(&rate, &bits, 8);
        track.sampleRate = CleanSampleRate(rate);
        track.channels = Be32(fields + 40);
    } else if (version != 2) {
        track.channels = Be16(fields + 16);
        track.sampleRate = Be32(fields + 24) >> 16;
    }
    if (entry.type != Type("mp4a"))
        return;
    // ISO's entries have their boxes right after the fields, QuickTime's version 1 and 2 after
    // 16 and 36 more bytes; ISO's own version 1 shares the number with QuickTime's but not the
    // extra bytes.
    std::uint32_t channels = EsdsChannelsAt(entry, version == 1 ? 44 : version == 2 ? 64 : 28);
    if (channels == 0 && version == 1)
        channels = EsdsChannelsAt(entry, 28);
    if (channels != 0)
        track.channels = channels; // the field is a fixed 2 in MP4 files; the configuration knows
}

// The esds box among the entry's boxes, or inside its QuickTime wave box.
std::uint32_t Mp4Reader::EsdsChannelsAt(const Box& entry, std::uint64_t childrenAt) {
    Box esds, wave;
    if (!FindChild(entry, childrenAt, Type("esds"), esds) &&
        !(FindChild(entry, childrenAt, Type("wave"), wave) && FindChild(wave, 0, Type("esds"), esds)))
        return 0;
    std::uint8_t bytes[kMaxEsdsBytes];
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(esds.Size(), kMaxEsdsBytes));
    return ReadIn(esds, 0, bytes, n) ? EsdsChannels({bytes, n}) : 0;
}

} // namespace

bool ReadMp4Tracks(ByteSource& source, std::vector<TrackInfo>& tracks) {
    tracks.clear();
    try {
        if (Mp4Reader(source, tracks).Run())
            return true;
    } catch (const std::exception&) {
        // out of memory: no tracks
    }
    tracks.clear();
    return false;
}

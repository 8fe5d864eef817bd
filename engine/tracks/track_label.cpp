/*
 * Turns a track's codec string into a familiar name through a prefix table, and builds a menu
 * label from already translated texts plus the track's own name and codec, joining the non-empty
 * parts with " · ".
 */
#include "engine/tracks/track_label.h"

#include <cctype>

namespace {

struct CodecRow {
    std::string_view prefix; // a Matroska codec ID or an MP4 four-cc, compared without case
    std::string_view name;
};

// The first row whose prefix begins the codec names it; no prefix here begins another.
constexpr CodecRow kCodecs[] = {
    {"A_AAC", "AAC"},       {"mp4a", "AAC"},       {"A_MPEG/L3", "MP3"},   {".mp3", "MP3"},
    {"A_MPEG/L2", "MP2"},   {"A_AC3", "AC-3"},     {"ac-3", "AC-3"},       {"A_EAC3", "E-AC-3"},
    {"ec-3", "E-AC-3"},     {"A_DTS", "DTS"},      {"dtsc", "DTS"},        {"A_TRUEHD", "TrueHD"},
    {"A_VORBIS", "Vorbis"}, {"A_OPUS", "Opus"},    {"opus", "Opus"},       {"A_FLAC", "FLAC"},
    {"flac", "FLAC"},       {"A_ALAC", "ALAC"},    {"alac", "ALAC"},       {"A_PCM", "PCM"},
    {"lpcm", "PCM"},        {"sowt", "PCM"},       {"twos", "PCM"},        {"ipcm", "PCM"},
    {"fpcm", "PCM"},        {"A_MS/ACM", "ACM"},   {"samr", "AMR"},        {"sawb", "AMR-WB"},
};

// Compares only the first prefix.size() characters; each byte goes to tolower as unsigned char,
// since a negative char is outside tolower's allowed range.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}


// One char16_t per byte, which keeps ASCII text unchanged.
std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

} // namespace

std::string CodecDisplayName(std::string_view codec) {
    for (const CodecRow& row : kCodecs) {
        if (StartsWithNoCase(codec, row.prefix))
            return std::string(row.name);
    }
    // No row matched: an unknown Matroska ID such as "A_QUICKTIME" becomes "QUICKTIME"; an empty
    // codec matches no prefix and comes back empty.
    if (StartsWithNoCase(codec, "A_"))
        codec.remove_prefix(2);
    return std::string(codec);
}

std::u16string ComposeTrackLabel(const TrackInfo& track, const TrackLabelTexts& texts) {
    std::u16string label;
    AppendLabelPart(label, texts.languageName);
    // The ordinal stands in only when both language and name are missing: with languageName
    // "English" and no name the label is "English · AAC · 2 ch", with neither it is "Track 2 · AAC
    // · 2 ch".
    if (texts.languageName.empty() && track.name.empty())
        AppendLabelPart(label, texts.ordinal);
    AppendLabelPart(label, track.name);
    AppendLabelPart(label, Widen(CodecDisplayName(track.codec)));
    AppendLabelPart(label, texts.channels);
    return label;
}

void AppendLabelPart(std::u16string& label, const std::u16string& part) {
    if (part.empty())
        return;
    if (!label.empty())
        label += u" \u00B7 ";
    label += part;
}

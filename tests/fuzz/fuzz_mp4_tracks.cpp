// The MP4/MOV track reader lists tracks from whatever bytes a file holds: any input must read
// without a fault and give the same tracks when read again, no tracks unless a moov was found,
// and every field within its bounds. The language rules and the cleaning of stored texts take
// the raw bytes too, and their answers keep the same bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tracks/media_tracks.h"
#include "engine/tracks/mp4_tracks.h"
#include "engine/tracks/track_language.h"

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

bool IsPrintable(char c) {
    return c >= 0x20 && c <= 0x7E;
}

// Empty, or two or three lower-case letters.
void CheckPrimary(const std::string& primary) {
    Require(primary.empty() || primary.size() == 2 || primary.size() == 3);
    for (const char c : primary)
        Require(c >= 'a' && c <= 'z');
}

void CheckLanguage(const std::string& language) {
    Require(language.size() <= kMaxLanguageChars);
    for (const char c : language)
        Require(IsPrintable(c) && c != ' ');
    Require(language != "und" && language != "UND");
    CheckPrimary(PrimaryLanguage(language));
}

void CheckName(const std::u16string& name) {
    Require(name.size() <= kMaxNameUnits);
    for (const char16_t c : name)
        Require(c >= 0x20 && (c < 0x7F || c > 0x9F));
}

void CheckCodec(const std::string& codec) {
    Require(codec.size() <= kMaxCodecChars);
    for (const char c : codec)
        Require(IsPrintable(c));
}

void CheckChoice(const std::vector<TrackInfo>& tracks) {
    std::vector<TrackInfo> audio;
    for (const TrackInfo& track : tracks) {
        if (track.kind == TrackKind::Audio)
            audio.push_back(track);
    }
    for (const char* interface : {"en", "fr", "zh-tw", "nb"}) {
        const std::size_t chosen = ChooseAudioTrack(audio, interface);
        Require(audio.empty() ? chosen == 0 : chosen < audio.size());
        Require(chosen >= audio.size() || LanguageMatchesInterface(audio[chosen].language, interface) ||
                ChooseAudioTrack(audio, "") == chosen);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemorySource source(std::vector<std::uint8_t>(data, data + size));
    std::vector<TrackInfo> tracks, again;
    const bool found = ReadMp4Tracks(source, tracks);
    Require(ReadMp4Tracks(source, again) == found && again == tracks);
    Require(found || tracks.empty());
    Require(tracks.size() <= kMaxTracks);
    for (const TrackInfo& track : tracks) {
        CheckLanguage(track.language);
        CheckName(track.name);
        CheckCodec(track.codec);
    }
    CheckChoice(tracks);
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    CheckPrimary(PrimaryLanguage(raw));
    CheckLanguage(CleanLanguage(raw));
    CheckName(CleanName(raw));
    CheckCodec(CleanCodec(raw));
    return 0;
}

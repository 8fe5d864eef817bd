#pragma once
// What the player knows of a file's tracks, to list them and to choose the audio track in the
// interface language. The container readers (MP4/MOV here, Matroska in the WebM scan) fill it
// from bytes of any origin, so every text is cleaned and bounded on the way in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class TrackKind { Video, Audio, Text, Other };

struct TrackInfo {
    TrackKind kind = TrackKind::Other;
    std::uint64_t number = 0; // the container's track number / track ID
    std::string language;     // as stored, ASCII only ("eng", "fr-CA"); empty when absent or "und"
    std::u16string name;      // control characters dropped
    std::string codec;        // Matroska CodecID ("A_AAC") or MP4 sample-entry four-cc ("mp4a")
    bool isDefault = true;
    bool isForced = false;
    std::uint32_t channels = 0;   // 0 unknown
    std::uint32_t sampleRate = 0; // Hz, 0 unknown
    int rotation = 0;             // video: the clockwise turn that shows it upright (0, 90, 180, 270)

    bool operator==(const TrackInfo&) const = default;
};

inline constexpr std::size_t kMaxTracks = 128; // tracks beyond this are ignored
inline constexpr std::size_t kMaxLanguageChars = 35;
inline constexpr std::size_t kMaxNameUnits = 256;
inline constexpr std::size_t kMaxCodecChars = 32;
// The most a reader takes of any text the file stores, whatever size it declares.
inline constexpr std::size_t kMaxTrackTextBytes = 4096;

// The stored language up to its first NUL, without surrounding spaces: none when it holds
// anything but printable ASCII or says "und"; cut to kMaxLanguageChars.
std::string CleanLanguage(std::string_view stored);

// A stored track name, from UTF-8 (or UTF-16) up to its first NUL: control characters dropped, cut
// to kMaxNameUnits without splitting a surrogate pair.
std::u16string CleanName(std::string_view utf8);
std::u16string CleanName(std::u16string_view utf16);

// A stored codec name up to its first NUL: printable ASCII kept, cut to kMaxCodecChars.
std::string CleanCodec(std::string_view stored);

// A stored rate in Hz, rounded: 0 (unknown) unless it is finite and from 1 to 2^32 - 1.
std::uint32_t CleanSampleRate(double hz);

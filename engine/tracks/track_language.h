#pragma once
// Language tags as files store them (ISO 639-1, ISO 639-2/B or /T, BCP 47), compared with the
// interface language to choose the audio track a user hears first.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tracks/media_tracks.h"

// The lower-case ISO 639-1 code of a tag's primary language ("fre", "fra", "fr-CA" -> "fr"; "no" and
// "nor" -> "nb"); a three-letter code without one is returned lower-cased. Empty for "und", "mis",
// "mul", "zxx", an empty tag and anything that is not a language tag.
std::string PrimaryLanguage(std::string_view tag);

// Whether a track's language is the interface's ("en", "zh-cn", "zh-tw", "nb", ...): the primary
// languages agree, so both Chinese interfaces take any Chinese track.
bool LanguageMatchesInterface(std::string_view trackLanguage, std::string_view interfaceCode);

// The index of the first track in the interface language, else of the first default track, else 0
// (an empty list included).
std::size_t ChooseAudioTrack(const std::vector<TrackInfo>& audioTracks, std::string_view interfaceCode);

#pragma once
// How an audio track is named in the menu and in the on-screen message: its language in that
// language's own words, its name, its codec and its channel count, joined by " · ". The texts
// that depend on the interface language come in already translated.
#include <string>
#include <string_view>

#include "engine/tracks/media_tracks.h"

// The codec as users know it: Matroska codec IDs ("A_AAC/MPEG4/LC", "A_VORBIS") and MP4
// sample-entry four-ccs ("mp4a", "ac-3") become "AAC", "Vorbis", "AC-3"; a name the player already
// gives ("AAC", "PCM") stays; an unknown ID loses its "A_" prefix. Empty stays empty.
std::string CodecDisplayName(std::string_view codec);

struct TrackLabelTexts {
    std::u16string languageName; // the track's language in its own words; empty when unknown
    std::u16string ordinal;      // "Track 2": stands in when neither language nor name is known
    std::u16string channels;     // "2 ch"; empty when the count is unknown
};

std::u16string ComposeTrackLabel(const TrackInfo& track, const TrackLabelTexts& texts);

// Appends a part to a label with " · " between parts; an empty part is left out.
void AppendLabelPart(std::u16string& label, const std::u16string& part);

#pragma once
// The audio tracks of the current media as the menu lists them: what the platform tells of each
// stream, completed from the file's own track list, and the track chosen when the media opens.
#include <string_view>
#include <vector>

#include "engine/engine_state.h"

// Fills in what the platform left unknown (language, name, default flag, codec, layout) from the
// file's own tracks: the k-th audio track of the file describes the k-th audio stream.
void CompleteFromContainer(std::vector<AudioTrack>& tracks, const std::vector<TrackInfo>& container);

// The track in the interface language, else the default-flagged one, else the first; -1 for
// an empty list.
int ChooseInitialTrack(const std::vector<AudioTrack>& tracks, std::string_view interfaceCode);

// On a switch, the newly listed track that is the one wanted: the only one alike in language,
// name, codec and layout, else the one at the wanted ordinal, else the first.
int FindTrackAgain(const std::vector<AudioTrack>& tracks, const TrackInfo& wanted, int wantedOrdinal);

// The track after the current one, wrapping; -1 when there is no other.
int NextTrack(int current, int count);

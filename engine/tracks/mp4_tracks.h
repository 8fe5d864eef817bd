#pragma once
// The tracks an MP4/MOV file's moov box declares. Only box headers and the few small boxes that
// name a track are read, through the source: a slow file is never read whole, and a moov after
// a large mdat costs one more header read.
#include <vector>

#include "engine/tracks/media_tracks.h"
#include "engine/webm/byte_source.h"

// Replaces tracks with the file's tracks in moov order, at most kMaxTracks. False, with no tracks,
// when the source holds no moov box or is not made of boxes (running out of memory included).
bool ReadMp4Tracks(ByteSource& source, std::vector<TrackInfo>& tracks);

#include "engine/audio_track_list.h"

#include "engine/tracks/track_language.h"

namespace {

void CompleteOne(TrackInfo& platform, const TrackInfo& file) {
    if (platform.language.empty())
        platform.language = file.language;
    if (platform.name.empty())
        platform.name = file.name;
    if (platform.codec.empty())
        platform.codec = file.codec;
    if (platform.channels == 0)
        platform.channels = file.channels;
    if (platform.sampleRate == 0)
        platform.sampleRate = file.sampleRate;
    // The platform does not know the file's flags.
    platform.isDefault = file.isDefault;
    platform.isForced = file.isForced;
}

} // namespace

void CompleteFromContainer(std::vector<AudioTrack>& tracks, const std::vector<TrackInfo>& container) {
    std::size_t next = 0;
    for (const TrackInfo& file : container) {
        if (file.kind != TrackKind::Audio)
            continue;
        if (next >= tracks.size())
            return;
        CompleteOne(tracks[next++].info, file);
    }
}

int ChooseInitialTrack(const std::vector<AudioTrack>& tracks, std::string_view interfaceCode) {
    if (tracks.empty())
        return -1;
    std::vector<TrackInfo> infos;
    infos.reserve(tracks.size());
    for (const AudioTrack& track : tracks)
        infos.push_back(track.info);
    return static_cast<int>(ChooseAudioTrack(infos, interfaceCode));
}

int NextTrack(int current, int count) {
    if (count < 2)
        return -1;
    return current < 0 || current + 1 >= count ? 0 : current + 1;
}

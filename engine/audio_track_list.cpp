#include "engine/audio_track_list.h"

#include "engine/tracks/track_language.h"

namespace {

void CompleteOne(TrackInfo& platform, const TrackInfo& file) {
    if (platform.language.empty())
        platform.language = file.language;
    if (platform.name.empty())
        platform.name = file.name;
    // A platform that decodes inside its source names the decoded format (PCM); the file names
    // what is stored.
    if (!file.codec.empty())
        platform.codec = file.codec;
    if (platform.channels == 0)
        platform.channels = file.channels;
    if (platform.sampleRate == 0)
        platform.sampleRate = file.sampleRate;
    // The platform does not know the file's flags.
    platform.isDefault = file.isDefault;
    platform.isForced = file.isForced;
}

std::vector<const TrackInfo*> AudioOf(const std::vector<TrackInfo>& container) {
    std::vector<const TrackInfo*> audio;
    for (const TrackInfo& file : container) {
        if (file.kind == TrackKind::Audio)
            audio.push_back(&file);
    }
    return audio;
}

// The file's track that a stream whose language the platform names belongs to: the only one in
// that language; null when none or several are.
const TrackInfo* OnlyTrackInLanguage(const std::vector<const TrackInfo*>& audio, const std::string& language) {
    const std::string primary = PrimaryLanguage(language);
    if (primary.empty())
        return nullptr;
    const TrackInfo* found = nullptr;
    for (const TrackInfo* file : audio) {
        if (PrimaryLanguage(file->language) != primary)
            continue;
        if (found)
            return nullptr;
        found = file;
    }
    return found;
}

} // namespace

// Some platforms expose a file's streams in no fixed order but name their languages; a stream is
// then matched by its language where that is unambiguous, and by its position otherwise.
void CompleteFromContainer(std::vector<AudioTrack>& tracks, const std::vector<TrackInfo>& container) {
    const std::vector<const TrackInfo*> audio = AudioOf(container);
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        const TrackInfo* byLanguage = OnlyTrackInLanguage(audio, tracks[k].info.language);
        const TrackInfo* file = byLanguage ? byLanguage : (k < audio.size() ? audio[k] : nullptr);
        if (file)
            CompleteOne(tracks[k].info, *file);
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

int FindTrackAgain(const std::vector<AudioTrack>& tracks, const TrackInfo& wanted, int wantedOrdinal) {
    if (tracks.empty())
        return -1;
    int found = -1;
    for (int i = 0; i < static_cast<int>(tracks.size()); ++i) {
        const TrackInfo& t = tracks[i].info;
        if (t.language != wanted.language || t.name != wanted.name || t.codec != wanted.codec ||
            t.channels != wanted.channels || t.sampleRate != wanted.sampleRate)
            continue;
        if (found >= 0) {
            found = -1; // alike twice: the description does not tell them apart
            break;
        }
        found = i;
    }
    if (found >= 0)
        return found;
    return wantedOrdinal >= 0 && wantedOrdinal < static_cast<int>(tracks.size()) ? wantedOrdinal : 0;
}

int NextTrack(int current, int count) {
    if (count < 2)
        return -1;
    return current < 0 || current + 1 >= count ? 0 : current + 1;
}

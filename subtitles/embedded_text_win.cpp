/*
 * Reads the text subtitle tracks inside a media file and hands them to the caller's handlers as
 * ready CueLists. ReadEmbeddedTextTracks picks a memory-mapped source or a file handle, and
 * ReadFrom wires ReadEmbeddedText's events to a CueCollector. The collector keeps every cue read
 * per track and republishes the whole list at a limited rate, looking tracks up by their position
 * in the track report.
 */
#include "subtitles/embedded_text_win.h"

#include <filesystem>

#include "base/wide_win.h"
#include "engine/webm/mapped_source.h"
#include "engine/webm/scan_prepare_win.h"
#include "engine/webm/win_file_source_win.h"
#include "subtitles/matroska_text.h"

namespace {

// Cues of a long film arrive in many batches; the list shown is rebuilt at most this often.
constexpr ULONGLONG kPublishIntervalMs = 250;

SubtitleTrack TrackOf(const EmbeddedTextTrack& embedded) {
    SubtitleTrack track;
    track.origin = SubtitleOrigin::Embedded;
    track.language = embedded.info.language;
    track.name = embedded.info.name;
    track.codec = SubtitleFormatName(embedded.format);
    track.isDefault = embedded.info.isDefault;
    track.isForced = embedded.info.isForced;
    track.embeddedNumber = embedded.info.number;
    return track;
}

// The cues read so far per track, handed on as whole lists: on the first cues, then every
// kPublishIntervalMs, and at the end.
class CueCollector {
  public:
    explicit CueCollector(const EmbeddedTextHandlers& handlers) : handlers_(handlers) {}

    void TracksFound(const std::vector<EmbeddedTextTrack>& tracks) {
        std::vector<SubtitleTrack> listed;
        for (const EmbeddedTextTrack& track : tracks) {
            // Every track gets an entry, readable or not, so positions match the tracks reported;
            // only readable ones are listed and collect cues.
            collected_.push_back({track.info.number, track.readable, false, {}, 0});
            if (track.readable)
                listed.push_back(TrackOf(track));
        }
        if (handlers_.tracksFound)
            handlers_.tracksFound(std::move(listed));
    }

    void CuesRead(std::size_t index, std::vector<Cue>&& cues) {
        // Cues for an unknown position, an unlisted track or one found too large are dropped.
        if (index >= collected_.size() || !collected_[index].listed || collected_[index].tooLarge)
            return;
        Collected& track = collected_[index];
        track.cues.insert(track.cues.end(), std::make_move_iterator(cues.begin()), std::make_move_iterator(cues.end()));
        track.unpublished = true;
        // A lastPublished of 0 means never published, so the first batch shows at once; later
        // batches wait out kPublishIntervalMs and otherwise stay unpublished until a later batch
        // or Finish.
        if (track.lastPublished == 0 || GetTickCount64() - track.lastPublished >= kPublishIntervalMs)
            Publish(track);
    }

    void TooLarge(std::size_t index) {
        if (index >= collected_.size() || !collected_[index].listed)
            return;
        collected_[index].tooLarge = true;
        // Publishing the emptied list takes away any cues already shown for the track; its later
        // batches are ignored.
        collected_[index].cues.clear();
        Publish(collected_[index]);
        if (handlers_.tooLarge)
            handlers_.tooLarge();
    }

    void Finish() {
        for (Collected& track : collected_) {
            if (track.listed && track.unpublished)
                Publish(track);
        }
    }

  private:
    struct Collected {
        std::uint64_t number;
        bool listed;
        bool tooLarge;
        std::vector<Cue> cues;
        ULONGLONG lastPublished;
        bool unpublished = false;
    };

    void Publish(Collected& track) {
        // The | 1 keeps the stamp nonzero, so a tick of 0 still counts as published.
        track.lastPublished = GetTickCount64() | 1;
        track.unpublished = false;
        if (handlers_.cuesRead)
            handlers_.cuesRead(track.number, std::make_shared<const CueList>(track.cues));
    }

    const EmbeddedTextHandlers& handlers_;
    std::vector<Collected> collected_;
};

void ReadFrom(ByteSource& source, const EmbeddedTextHandlers& handlers, const std::atomic<bool>* cancel) {
    CueCollector collector(handlers);
    EmbeddedTextEvents events;
    events.tracksFound = [&](const std::vector<EmbeddedTextTrack>& tracks) { collector.TracksFound(tracks); };
    events.cuesRead = [&](std::size_t index, std::vector<Cue>&& cues) { collector.CuesRead(index, std::move(cues)); };
    events.trackTooLarge = [&](std::size_t index) { collector.TooLarge(index); };
    // After a cancel no final publish is made, so cues read since the last publish stay unshown.
    if (ReadEmbeddedText(source, events, cancel) != EmbeddedTextRead::Cancelled)
        collector.Finish();
}

} // namespace

void ReadEmbeddedTextTracks(const std::u16string& path, const EmbeddedTextHandlers& handlers,
                            const std::atomic<bool>* cancel) {
    if (MapsForScan(path)) {
        MappedFileSource mapped{std::filesystem::path(Wide(path))};
        // When mapping fails the read falls back to a file handle.
        if (mapped.IsMapped()) {
            ReadFrom(mapped, handlers, cancel);
            return;
        }
    }
    HANDLE file = OpenForScan(Wide(path));
    // If the file cannot be opened, no handler is called.
    if (file == INVALID_HANDLE_VALUE)
        return;
    WinFileSource source(file);
    ReadFrom(source, handlers, cancel);
    CloseHandle(file);
}

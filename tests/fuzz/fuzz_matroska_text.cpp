// The text tracks of a Matroska file are read from whatever bytes it holds: any input must read
// without a fault and report in order (the track list once, before any cue; batches of showable
// cues for listed, readable tracks; nothing for a track after it was too large), the same
// whether the file lies in memory or is read in blocks. A scan that hands blocks to a sink keeps
// the record a plain scan makes, and hands over only what was asked for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/webm/webm_scan.h"
#include "subtitles/matroska_text.h"

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void CheckCue(const Cue& cue) {
    Require(!cue.text.empty() && cue.text.size() <= kMaxCueTextUnits);
    Require(cue.text.front() != u'\n' && cue.text.back() != u'\n');
    for (const char16_t c : cue.text)
        Require(c == u'\n' || (c >= 0x20 && c != 0x7F));
}

struct Reading {
    EmbeddedTextRead result = EmbeddedTextRead::Complete;
    int listings = 0;
    std::vector<EmbeddedTextTrack> tracks;
    std::vector<std::vector<Cue>> cues;
    std::vector<bool> tooLarge;

    bool operator==(const Reading& other) const {
        return result == other.result && listings == other.listings && cues == other.cues &&
               tooLarge == other.tooLarge && tracks.size() == other.tracks.size();
    }
};

Reading Read(ByteSource& source, std::uint64_t maxTrackTextBytes) {
    Reading out;
    EmbeddedTextEvents events;
    events.tracksFound = [&](const std::vector<EmbeddedTextTrack>& tracks) {
        Require(++out.listings == 1);
        out.tracks = tracks;
        out.cues.assign(tracks.size(), {});
        out.tooLarge.assign(tracks.size(), false);
    };
    events.cuesRead = [&](std::size_t index, std::vector<Cue>&& cues) {
        Require(out.listings == 1 && index < out.tracks.size());
        Require(out.tracks[index].readable && !out.tooLarge[index]);
        Require(!cues.empty() && cues.size() <= kEmbeddedCueBatch);
        for (Cue& cue : cues) {
            CheckCue(cue);
            out.cues[index].push_back(std::move(cue));
        }
        Require(out.cues[index].size() <= kMaxCues);
    };
    events.trackTooLarge = [&](std::size_t index) {
        Require(out.listings == 1 && index < out.tracks.size());
        Require(out.tracks[index].readable && !out.tooLarge[index]);
        out.tooLarge[index] = true;
    };
    out.result = ReadEmbeddedText(source, events, nullptr, maxTrackTextBytes);
    Require((out.result == EmbeddedTextRead::NotMatroska) == (out.listings == 0));
    return out;
}

// Asks for every track and never stops, checking each block it is handed.
class EveryBlock final : public WebmBlockSink {
  public:
    explicit EveryBlock(std::size_t maxPayloadBytes) : maxPayloadBytes_(maxPayloadBytes) {}
    WebmBlockRequest HeadRead(const WebmHead& head) override {
        Require(!headRead_ && head.setups.size() == head.tracks.size());
        headRead_ = true;
        WebmBlockRequest request{{}, maxPayloadBytes_};
        for (const TrackInfo& track : head.tracks)
            request.tracks.push_back(track.number);
        requested_ = request.tracks;
        return request;
    }
    void Block(const WebmBlock& block) override {
        Require(headRead_);
        Require(std::find(requested_.begin(), requested_.end(), block.track) != requested_.end());
        Require(block.payload.size() == std::min<std::uint64_t>(block.storedBytes, maxPayloadBytes_));
        for (const std::uint8_t byte : block.payload)
            checksum_ += byte;
    }
    void ClusterEnd() override { Require(headRead_); }
    bool Stop() override { return false; }

  private:
    std::size_t maxPayloadBytes_;
    bool headRead_ = false;
    std::vector<std::uint64_t> requested_;
    std::uint64_t checksum_ = 0; // every payload byte is read
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemorySource source(std::vector<std::uint8_t>(data, data + size));
    BlockReadSource blocks(source);
    const Reading read = Read(source, kMaxTextFileBytes);
    Require(Read(blocks, kMaxTextFileBytes) == read);
    // A small bound, so that tracks pass it.
    const std::uint64_t smallBound = 1 + size % 64;
    Require(Read(source, smallBound) == Read(blocks, smallBound));

    WebmScan plain, withSink;
    ScanWebm(source, plain, nullptr, 0);
    EveryBlock sink(1 + size % 16);
    ScanWebmWithSink(blocks, withSink, sink, 32 + size % 61);
    Require(withSink == plain);
    return 0;
}

#include "subtitles/matroska_text.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/utf.h"
#include "engine/webm/webm_scan.h"
#include "subtitles/ass.h"
#include "subtitles/srt.h"
#include "subtitles/vtt.h"

namespace {

constexpr std::int64_t kMaxMs = std::numeric_limits<std::int64_t>::max();
// A cue without a BlockDuration was meant to last until something replaces it, which the next
// block of its track does. The next block may come minutes later, after a silence, or never:
// left up until then, a line would hang over scenes it has nothing to do with, so it goes after
// the few seconds anyone needs to read it.
constexpr std::int64_t kOpenEndedCueMs = 5000;
// Far more than a cue's markup-laden text, enough for an ASS line full of vector drawing; the
// rest of a larger block is not read.
constexpr std::size_t kMaxBlockTextBytes = 1 << 20;

struct TextCodec {
    std::string_view id;
    SubtitleFormat format;
    // WebM's WebVTT blocks start with the cue's identifier and settings lines.
    bool cueHeader = false;
};

// WebM's D_WEBVTT/DESCRIPTIONS and D_WEBVTT/METADATA are left out: their text is for screen
// readers and scripts, not for the picture.
constexpr TextCodec kTextCodecs[] = {
    {"S_TEXT/UTF8", SubtitleFormat::Srt},
    {"S_TEXT/ASCII", SubtitleFormat::Srt},
    {"S_TEXT/ASS", SubtitleFormat::Ass},
    {"S_TEXT/SSA", SubtitleFormat::Ass},
    {"S_TEXT/WEBVTT", SubtitleFormat::WebVtt},
    {"D_WEBVTT/SUBTITLES", SubtitleFormat::WebVtt, true},
    {"D_WEBVTT/CAPTIONS", SubtitleFormat::WebVtt, true},
};

const TextCodec* TextCodecOf(std::string_view codec) {
    for (const TextCodec& known : kTextCodecs) {
        if (codec == known.id)
            return &known;
    }
    return nullptr;
}

// What follows the identifier and settings lines; nothing when they are not both there.
std::u16string_view WithoutCueHeader(std::u16string_view text) {
    for (int line = 0; line < 2; ++line) {
        const std::size_t end = text.find(u'\n');
        if (end == std::u16string_view::npos)
            return {};
        text.remove_prefix(end + 1);
    }
    return text;
}

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    if (b > 0 && a > kMaxMs - b)
        return kMaxMs;
    if (b < 0 && a < -kMaxMs - b)
        return -kMaxMs;
    return a + b;
}

// ticks × scale nanoseconds in milliseconds, toward zero. Exact while the product fits 64 bits;
// beyond (times of half a millennium and more) approximate, and saturated where the result
// would leave the range.
std::int64_t TicksToMs(std::int64_t ticks, std::uint64_t scale) {
    constexpr std::uint64_t kNanosecondsPerMs = 1000000;
    const std::uint64_t magnitude =
        ticks < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
    std::uint64_t ms = 0;
    if (scale == 0 || magnitude <= std::numeric_limits<std::uint64_t>::max() / scale) {
        ms = magnitude * scale / kNanosecondsPerMs;
    } else {
        const double approximate = static_cast<double>(magnitude) * static_cast<double>(scale) / 1e6;
        ms = approximate >= static_cast<double>(kMaxMs) ? kMaxMs : static_cast<std::uint64_t>(approximate);
    }
    ms = std::min<std::uint64_t>(ms, kMaxMs);
    return ticks < 0 ? -static_cast<std::int64_t>(ms) : static_cast<std::int64_t>(ms);
}

std::u16string DecodeUtf8(std::span<const std::uint8_t> bytes) {
    return Utf8ToUtf16({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// libavformat stores an ASS/SSA event with the script's own fields; everything else in the
// layout Matroska documents. Both agree for scripts with the standard Format line.
AssBlockFields AssLayoutOf(std::string_view muxingApp) {
    return muxingApp.substr(0, 4) == "Lavf" ? AssBlockFields::ScriptFormat : AssBlockFields::Standard;
}

struct TrackState {
    std::uint64_t number = 0;
    const TextCodec* codec = nullptr;
    bool active = false; // readable and not yet too large
    std::optional<AssBlockReader> ass;
    std::optional<Cue> open; // a cue without a duration, waiting for the track's next block
    std::vector<Cue> batch;
    std::uint64_t textBytes = 0;
    std::size_t cues = 0;
    std::size_t cueUnits = 0;
};

class TextSink final : public WebmBlockSink {
  public:
    TextSink(const EmbeddedTextEvents& events, const std::atomic<bool>* cancel,
             std::uint64_t maxTrackTextBytes)
        : events_(events), cancel_(cancel), maxTrackTextBytes_(maxTrackTextBytes) {}

    WebmBlockRequest HeadRead(const WebmHead& head) override;
    void Block(const WebmBlock& block) override;
    void ClusterEnd() override { FlushAll(); }
    bool Stop() override { return Cancelled() || Done(); }

    // The open cues end 5 s after their start, and every batch goes out.
    void Finish();
    bool Cancelled() const { return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed); }
    // No track has anything more to read: the rest of the file need not be.
    bool Done() const { return headRead_ && active_ == 0; }

  private:
    void AddTrack(const TrackInfo& info, const WebmTrackSetup& setup, const TextCodec& codec,
                  std::string_view muxingApp, std::vector<EmbeddedTextTrack>& listed);
    TrackState* TrackOf(std::uint64_t number);
    bool CountText(TrackState& track, std::uint64_t bytes);
    bool MakeCue(TrackState& track, std::span<const std::uint8_t> payload, std::int64_t startMs, Cue& cue);
    void CloseOpenCue(TrackState& track, std::int64_t nextStartMs);
    void Add(TrackState& track, Cue&& cue);
    void MarkTooLarge(TrackState& track);
    void Flush(TrackState& track);
    void FlushAll();

    const EmbeddedTextEvents& events_;
    const std::atomic<bool>* cancel_;
    std::uint64_t maxTrackTextBytes_;
    std::uint64_t timecodeScale_ = 1000000;
    std::vector<TrackState> tracks_; // in the order reported
    std::size_t active_ = 0;
    bool headRead_ = false;
};

WebmBlockRequest TextSink::HeadRead(const WebmHead& head) {
    if (Cancelled())
        return {};
    headRead_ = true;
    timecodeScale_ = head.timecodeScale;
    std::vector<EmbeddedTextTrack> listed;
    for (std::size_t i = 0; i < head.tracks.size() && i < head.setups.size(); ++i) {
        const TrackInfo& info = head.tracks[i];
        if (const TextCodec* codec = TextCodecOf(info.codec);
            codec != nullptr && info.kind == TrackKind::Text)
            AddTrack(info, head.setups[i], *codec, head.muxingApp, listed);
    }
    if (events_.tracksFound)
        events_.tracksFound(listed);
    WebmBlockRequest request{{}, kMaxBlockTextBytes};
    for (const TrackState& track : tracks_) {
        if (track.active)
            request.tracks.push_back(track.number);
    }
    return request;
}

void TextSink::AddTrack(const TrackInfo& info, const WebmTrackSetup& setup, const TextCodec& codec,
                        std::string_view muxingApp, std::vector<EmbeddedTextTrack>& listed) {
    listed.push_back({info, codec.format, !setup.encoded});
    TrackState& track = tracks_.emplace_back();
    track.number = info.number;
    track.codec = &codec;
    track.active = !setup.encoded;
    active_ += track.active;
    if (track.active && codec.format == SubtitleFormat::Ass) {
        const std::span<const std::uint8_t> head(
            reinterpret_cast<const std::uint8_t*>(setup.codecPrivate.data()), setup.codecPrivate.size());
        track.ass.emplace(DecodeUtf8(head), AssLayoutOf(muxingApp));
    }
}

TrackState* TextSink::TrackOf(std::uint64_t number) {
    for (TrackState& track : tracks_) {
        if (track.number == number)
            return &track;
    }
    return nullptr;
}

void TextSink::Block(const WebmBlock& block) {
    TrackState* track = TrackOf(block.track);
    if (track == nullptr || !track->active || Cancelled())
        return;
    const std::int64_t startMs = TicksToMs(block.timeTicks, timecodeScale_);
    CloseOpenCue(*track, startMs);
    if (!track->active || !CountText(*track, block.storedBytes))
        return;
    Cue cue;
    if (!MakeCue(*track, block.payload, startMs, cue))
        return;
    if (!block.durationTicks) {
        track->open = std::move(cue);
        return;
    }
    const auto duration = static_cast<std::int64_t>(std::min<std::uint64_t>(*block.durationTicks, kMaxMs));
    cue.endMs = SaturatingAdd(startMs, TicksToMs(duration, timecodeScale_));
    Add(*track, std::move(cue));
}

bool TextSink::CountText(TrackState& track, std::uint64_t bytes) {
    if (bytes > maxTrackTextBytes_ - track.textBytes) {
        MarkTooLarge(track);
        return false;
    }
    track.textBytes += bytes;
    return true;
}

// The cue ends 5 s after its start for now; a later block of its track may end it sooner.
bool TextSink::MakeCue(TrackState& track, std::span<const std::uint8_t> payload, std::int64_t startMs,
                       Cue& cue) {
    const std::u16string decoded = DecodeUtf8(payload);
    const std::u16string_view text = track.codec->cueHeader ? WithoutCueHeader(decoded) : decoded;
    const std::int64_t endMs = SaturatingAdd(startMs, kOpenEndedCueMs);
    switch (track.codec->format) {
    case SubtitleFormat::Ass:
        return track.ass->Read(text, startMs, endMs, cue);
    case SubtitleFormat::WebVtt:
        return ReadWebVttCueText(text, startMs, endMs, cue);
    case SubtitleFormat::Srt:
        break;
    }
    return ReadSrtCueText(text, startMs, endMs, cue);
}

// A block that starts no later than the open cue (out of order, or a second line at the same
// moment) does not replace it.
void TextSink::CloseOpenCue(TrackState& track, std::int64_t nextStartMs) {
    if (!track.open)
        return;
    Cue cue = std::move(*track.open);
    track.open.reset();
    if (nextStartMs > cue.startMs)
        cue.endMs = std::min(cue.endMs, nextStartMs);
    Add(track, std::move(cue));
}

void TextSink::Add(TrackState& track, Cue&& cue) {
    if (track.cues >= kMaxCues || cue.text.size() > kMaxTotalCueTextUnits - track.cueUnits) {
        MarkTooLarge(track);
        return;
    }
    ++track.cues;
    track.cueUnits += cue.text.size();
    track.batch.push_back(std::move(cue));
    if (track.batch.size() >= kEmbeddedCueBatch)
        Flush(track);
}

// What the track gave before goes out first; nothing of it after.
void TextSink::MarkTooLarge(TrackState& track) {
    if (!track.active)
        return;
    track.active = false;
    track.open.reset();
    --active_;
    Flush(track);
    if (events_.trackTooLarge)
        events_.trackTooLarge(static_cast<std::size_t>(&track - tracks_.data()));
}

void TextSink::Flush(TrackState& track) {
    if (track.batch.empty())
        return;
    std::vector<Cue> cues = std::move(track.batch);
    track.batch.clear();
    if (events_.cuesRead && !Cancelled())
        events_.cuesRead(static_cast<std::size_t>(&track - tracks_.data()), std::move(cues));
}

void TextSink::FlushAll() {
    for (TrackState& track : tracks_)
        Flush(track);
}

void TextSink::Finish() {
    for (TrackState& track : tracks_) {
        if (track.open) {
            Cue cue = std::move(*track.open);
            track.open.reset();
            Add(track, std::move(cue));
        }
    }
    FlushAll();
}

} // namespace

EmbeddedTextRead ReadEmbeddedText(ByteSource& source, const EmbeddedTextEvents& events,
                                  const std::atomic<bool>* cancel, std::uint64_t maxTrackTextBytes) {
    try {
        TextSink sink(events, cancel, maxTrackTextBytes);
        WebmScan scan;
        const bool whole = ScanWebmWithSink(source, scan, sink);
        if (!scan.isEbml)
            return EmbeddedTextRead::NotMatroska;
        if (sink.Cancelled())
            return EmbeddedTextRead::Cancelled;
        const bool done = sink.Done();
        sink.Finish();
        return whole || done ? EmbeddedTextRead::Complete : EmbeddedTextRead::Damaged;
    } catch (const std::exception&) {
        return EmbeddedTextRead::Damaged; // out of memory: what came before was reported
    }
}

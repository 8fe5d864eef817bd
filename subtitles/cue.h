#pragma once
// Timed subtitle text and the list the player asks, frame after frame, which cues to show now.
// Subtitle files come from anywhere, so the list holds to fixed bounds whatever it is given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One piece of text on screen from startMs up to (not including) endMs. Lines are separated by
// '\n'. Styling is per cue: a cue is italic (bold, underlined) when most of its visible text was.
struct Cue {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::u16string text;
    bool italic = false;
    bool bold = false;
    bool underline = false;

    bool operator==(const Cue&) const = default;
};

// A film has a few thousand cues; karaoke and sign-heavy files reach tens of thousands.
inline constexpr std::size_t kMaxCues = 200000;
// Far more than fits on a screen; a longer text is cut (never inside a surrogate pair).
inline constexpr std::size_t kMaxCueTextUnits = 4096;
// The whole list's text: 32 MiB of UTF-16, half of the 64 MiB a caller may read from a file.
inline constexpr std::size_t kMaxTotalCueTextUnits = 16u * 1024 * 1024;

// The text cut to kMaxCueTextUnits, a surrogate pair kept whole or dropped whole.
void LimitCueText(std::u16string& text);

class CueList {
  public:
    CueList() = default;
    // Negative times become 0. A cue that does not end after it starts can never show and is
    // dropped rather than guessed at: swapping or stretching its times would show it at a moment
    // its author never chose. The rest is ordered by start (cues starting together keep their
    // order); texts are cut to kMaxCueTextUnits, and the cues starting latest are left out once
    // kMaxCues or kMaxTotalCueTextUnits is reached.
    explicit CueList(std::vector<Cue> cues);

    // The cues showing at ms (start <= ms < end) in start order, pointing into this list. Takes
    // O((k + 1) log n) for k cues found, however long any cue lasts.
    std::vector<const Cue*> ActiveCues(std::int64_t ms) const;
    // The same into a vector the caller keeps, so that drawing each frame allocates nothing.
    void ActiveCues(std::int64_t ms, std::vector<const Cue*>& out) const;

    const std::vector<Cue>& Cues() const { return cues_; }
    std::size_t Size() const { return cues_.size(); }
    bool Empty() const { return cues_.empty(); }

  private:
    void BuildEndTree();
    void CollectActive(std::size_t node, std::size_t first, std::size_t last, std::size_t started,
                       std::int64_t ms, std::vector<const Cue*>& out) const;

    std::vector<Cue> cues_;
    std::vector<std::int64_t> starts_; // cues_[i].startMs, kept apart for a cache-friendly search
    // A complete binary tree over the cues in start order: each node holds the latest end among
    // its cues, so a search skips every subtree whose cues have all ended.
    std::vector<std::int64_t> maxEnd_;
    std::size_t leaves_ = 0;
};

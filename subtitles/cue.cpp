/*
 * Turns any set of cues into a bounded, start-ordered list and answers which cues show at a given
 * time. starts_ finds by binary search how many cues have begun, and maxEnd_, a tree of latest
 * ends over the same order, lets CollectActive skip every range whose cues have all ended.
 */
#include "subtitles/cue.h"

#include <algorithm>
#include <limits>

namespace {

// Pads the leaves past the last cue; no ms is below it, so those subtrees are always pruned.
constexpr std::int64_t kNothingShows = std::numeric_limits<std::int64_t>::min();

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// Negative times mean "before the video starts": what is left of the cue starts at 0.
Cue WithTimesFromZero(Cue cue) {
    cue.startMs = std::max<std::int64_t>(cue.startMs, 0);
    cue.endMs = std::max<std::int64_t>(cue.endMs, 0);
    return cue;
}

std::vector<Cue> ShowableCues(std::vector<Cue> given) {
    std::vector<Cue> kept;
    kept.reserve(std::min(given.size(), kMaxCues));
    for (Cue& cue : given) {
        // Example: -500..200 becomes 0..200 and stays; -500..-100 becomes 0..0 and goes.
        Cue clamped = WithTimesFromZero(std::move(cue));
        if (clamped.endMs > clamped.startMs)
            kept.push_back(std::move(clamped));
    }
    return kept;
}

void KeepWithinBounds(std::vector<Cue>& cues) {
    std::size_t totalUnits = 0;
    std::size_t count = 0;
    for (; count < cues.size() && count < kMaxCues; ++count) {
        LimitCueText(cues[count].text);
        // Compared against what is left so the sum cannot overflow; the first cue that does not
        // fit ends the list, dropping every later-starting one.
        if (cues[count].text.size() > kMaxTotalCueTextUnits - totalUnits)
            break;
        totalUnits += cues[count].text.size();
    }
    cues.resize(count);
}

} // namespace

void LimitCueText(std::u16string& text) {
    if (text.size() <= kMaxCueTextUnits)
        return;
    std::size_t cut = kMaxCueTextUnits;
    // A high surrogate at index cut - 1 would lose its low half, so the cut moves back one unit.
    if (IsHighSurrogate(text[cut - 1]))
        --cut;
    text.resize(cut);
}

CueList::CueList(std::vector<Cue> cues) : cues_(ShowableCues(std::move(cues))) {
    const auto startsEarlier = [](const Cue& a, const Cue& b) { return a.startMs < b.startMs; };
    if (!std::is_sorted(cues_.begin(), cues_.end(), startsEarlier)) // files are nearly always in order
        std::stable_sort(cues_.begin(), cues_.end(), startsEarlier);
    // After the sort, so the cues dropped are those starting latest, and starts_ matches cues_
    // index for index.
    KeepWithinBounds(cues_);
    cues_.shrink_to_fit();
    starts_.reserve(cues_.size());
    for (const Cue& cue : cues_)
        starts_.push_back(cue.startMs);
    BuildEndTree();
}

void CueList::BuildEndTree() {
    leaves_ = 1;
    // Example: 5 cues give 8 leaves at nodes 8..15, the last three holding kNothingShows; node 1
    // is the root.
    while (leaves_ < cues_.size())
        leaves_ *= 2;
    maxEnd_.assign(2 * leaves_, kNothingShows);
    for (std::size_t i = 0; i < cues_.size(); ++i)
        maxEnd_[leaves_ + i] = cues_[i].endMs;
    for (std::size_t node = leaves_ - 1; node >= 1; --node)
        maxEnd_[node] = std::max(maxEnd_[2 * node], maxEnd_[2 * node + 1]);
}

// Visits the node covering cues [first, last); only the first `started` cues have begun by ms.
void CueList::CollectActive(std::size_t node, std::size_t first, std::size_t last, std::size_t started,
                            std::int64_t ms, std::vector<const Cue*>& out) const {
    if (first >= started || maxEnd_[node] <= ms)
        return;
    if (last - first == 1) {
        out.push_back(&cues_[first]);
        return;
    }
    const std::size_t middle = first + (last - first) / 2;
    CollectActive(2 * node, first, middle, started, ms, out);
    CollectActive(2 * node + 1, middle, last, started, ms, out);
}

void CueList::ActiveCues(std::int64_t ms, std::vector<const Cue*>& out) const {
    out.clear();
    // The count of starts <= ms: starts {0, 1000, 1000, 3000} at ms 1000 give 3.
    const std::size_t started =
        static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), ms) - starts_.begin());
    if (started > 0)
        CollectActive(1, 0, leaves_, started, ms, out);
}

std::vector<const Cue*> CueList::ActiveCues(std::int64_t ms) const {
    std::vector<const Cue*> out;
    ActiveCues(ms, out);
    return out;
}

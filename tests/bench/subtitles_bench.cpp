// Subtitles of a long film: reading a 10,000-cue SRT file (goal <= 5 ms) and finding the cues to
// draw at a moment (goal <= 1 us), with a cue lasting the whole film over all the others.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "subtitles/srt.h"
#include "subtitles/subtitle_file.h"
#include "tests/bench/film_srt.h"

namespace {

constexpr int kCues = 10000;
constexpr std::int64_t kCueSpacingMs = 2500;

std::string FilmSrt() { return MakeFilmSrt(kCues, kCueSpacingMs, 2000); }

void BM_ReadSrt10000(benchmark::State& state) {
    const std::string bytes = FilmSrt();
    for (auto _ : state) {
        const std::optional<CueList> list = ReadSubtitleFile(bytes, u".srt", nullptr);
        benchmark::DoNotOptimize(list->Size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadSrt10000)->Unit(benchmark::kMillisecond);

void BM_ParseSrt10000(benchmark::State& state) {
    const std::string bytes = FilmSrt();
    const std::u16string text = *DecodeTextBytes(bytes, nullptr);
    for (auto _ : state) {
        const std::vector<Cue> cues = ParseSrt(text);
        benchmark::DoNotOptimize(cues.data());
    }
}
BENCHMARK(BM_ParseSrt10000)->Unit(benchmark::kMillisecond);

// Moments spread over the film as a seek bar would land on them, plus a long cue showing
// throughout, so that every lookup finds one or two cues.
void BM_ActiveCues(benchmark::State& state) {
    std::vector<Cue> cues = ParseSrt(*DecodeTextBytes(FilmSrt(), nullptr));
    cues.push_back({0, kCues * kCueSpacingMs, u"Chapter one", true});
    const CueList list(std::move(cues));
    std::vector<const Cue*> active;
    std::uint32_t seed = 1;
    std::size_t found = 0;
    for (auto _ : state) {
        seed = seed * 1664525u + 1013904223u;
        list.ActiveCues(static_cast<std::int64_t>(seed % (kCues * kCueSpacingMs)), active);
        found += active.size();
        benchmark::DoNotOptimize(active.data());
    }
    state.counters["cuesPerLookup"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ActiveCues)->Unit(benchmark::kNanosecond);

} // namespace

// The subtitles inside a two-hour film: taking the 2,000 cues of its S_TEXT/UTF8 track out of a
// Matroska file of about 97 MB that is mostly video and audio (434,000 blocks), warm cache, as
// the player reads a file on a fixed drive (mapped); goal: at most 1.5 times one plain read of
// the whole file in 1 MiB blocks. The same read in 1 MiB blocks, as for files the player does not
// map, is measured too. The film is made with ffmpeg at the first run of these benchmarks (a few
// seconds) in a temporary folder, removed at exit; without ffmpeg they fail with an error.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/webm/file_source.h"
#include "engine/webm/mapped_source.h"
#include "subtitles/matroska_text.h"
#include "tests/bench/film_srt.h"

namespace {

constexpr int kFilmSeconds = 7200;
constexpr int kCues = 2000;
constexpr std::int64_t kCueSpacingMs = kFilmSeconds * 1000LL / kCues;
constexpr std::size_t kReadBlockBytes = 1 << 20;

std::string FilmSrt() { return MakeFilmSrt(kCues, kCueSpacingMs, 2500); }

bool Run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// A ten-second clip of small video (10 fps, 60 kbit/s) and mono Opus (32 kbit/s), looped to two
// hours with the SRT muxed in as S_TEXT/UTF8: about 97 MB of clusters, 0.2 MB of them text.
class Film {
  public:
    Film() {
        folder_ = std::filesystem::temp_directory_path() / ("jaskel-bench-mkv-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        path_ = folder_ / "film.mkv";
        if (!Run("ffmpeg -version >/dev/null 2>&1")) {
            error_ = "ffmpeg is not on PATH: the two-hour film cannot be made";
            return;
        }
        const std::string clip = (folder_ / "clip.mkv").string(), srt = (folder_ / "film.srt").string();
        std::ofstream(srt, std::ios::binary) << FilmSrt();
        const bool made =
            Run("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=10:duration=10 "
                "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 -c:v libvpx -b:v 60k "
                "-c:a libopus -b:a 32k -ac 1 -shortest " +
                clip) &&
            Run("ffmpeg -nostdin -loglevel error -y -stream_loop " + std::to_string(kFilmSeconds / 10 - 1) +
                " -i " + clip + " -i " + srt + " -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s srt -t " +
                std::to_string(kFilmSeconds) + " " + path_.string());
        if (!made) {
            error_ = "ffmpeg could not make the two-hour film";
            return;
        }
        size_ = std::filesystem::file_size(path_);
        ReadWhole(); // warm: the benchmarks measure reading from the page cache
    }
    ~Film() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::string& Error() const { return error_; }
    const std::filesystem::path& Path() const { return path_; }
    std::uint64_t Size() const { return size_; }

    // One sequential read of the whole file in 1 MiB blocks, through the same source the
    // extraction reads with; the bytes read.
    std::uint64_t ReadWhole() const {
        FileSource source(path_);
        std::vector<std::uint8_t> block(kReadBlockBytes);
        std::uint64_t read = 0;
        while (read < source.Size()) {
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlockBytes, source.Size() - read));
            if (!source.ReadAt(read, block.data(), n))
                break;
            read += n;
        }
        benchmark::DoNotOptimize(block.data());
        return read;
    }

  private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
    std::uint64_t size_ = 0;
    std::string error_;
};

const Film& TheFilm() {
    static const Film film;
    return film;
}

// The cues of the film's one text track, or -1 when the read failed.
long long ExtractCues(ByteSource& source) {
    long long cues = 0;
    EmbeddedTextEvents events;
    events.cuesRead = [&](std::size_t, std::vector<Cue>&& batch) {
        cues += static_cast<long long>(batch.size());
    };
    return ReadEmbeddedText(source, events, nullptr) == EmbeddedTextRead::Complete ? cues : -1;
}

double Seconds(std::chrono::steady_clock::duration elapsed) {
    return std::chrono::duration<double>(elapsed).count();
}

void BM_ReadFilmWhole(benchmark::State& state) {
    const Film& film = TheFilm();
    if (!film.Error().empty()) {
        state.SkipWithError(film.Error().c_str());
        return;
    }
    for (auto _ : state) {
        if (film.ReadWhole() != film.Size())
            state.SkipWithError("the film could not be read");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(film.Size()));
    state.counters["fileMB"] = static_cast<double>(film.Size()) / 1e6;
}
BENCHMARK(BM_ReadFilmWhole)->Unit(benchmark::kMillisecond);

// Each iteration reads the file once plainly, untimed, then takes its text out, timed; so both
// meet the same state of the machine, and readRatio compares them directly (goal <= 1.5).
void ExtractFilmText(benchmark::State& state,
                     std::unique_ptr<ByteSource> (*open)(const std::filesystem::path&)) {
    const Film& film = TheFilm();
    if (!film.Error().empty()) {
        state.SkipWithError(film.Error().c_str());
        return;
    }
    double extractSeconds = 0, readSeconds = 0;
    long long cues = 0;
    for (auto _ : state) {
        const auto readStart = std::chrono::steady_clock::now();
        film.ReadWhole();
        const auto extractStart = std::chrono::steady_clock::now();
        const std::unique_ptr<ByteSource> source = open(film.Path());
        cues = source ? ExtractCues(*source) : -1;
        const auto end = std::chrono::steady_clock::now();
        readSeconds += Seconds(extractStart - readStart);
        extractSeconds += Seconds(end - extractStart);
        state.SetIterationTime(Seconds(end - extractStart));
    }
    if (cues != kCues)
        state.SkipWithError(("expected 2000 cues, read " + std::to_string(cues)).c_str());
    state.counters["cues"] = static_cast<double>(cues);
    state.counters["readMs"] = readSeconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["readRatio"] = extractSeconds / readSeconds;
}

// As the player reads files on fixed drives: mapped and parsed in place.
void BM_ExtractFilmText(benchmark::State& state) {
    ExtractFilmText(state, OpenFileSource);
}
BENCHMARK(BM_ExtractFilmText)->UseManualTime()->Unit(benchmark::kMillisecond);

// As the player reads files it does not map (network shares, removable drives): in 1 MiB blocks.
void BM_ExtractFilmTextInBlocks(benchmark::State& state) {
    ExtractFilmText(state, [](const std::filesystem::path& path) -> std::unique_ptr<ByteSource> {
        return std::make_unique<FileSource>(path);
    });
}
BENCHMARK(BM_ExtractFilmTextInBlocks)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

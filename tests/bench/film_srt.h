#pragma once
// A film's subtitles as the benchmarks read them: two lines a cue, every fifth in italics.
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string SrtClock(std::int64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", static_cast<long long>(ms / 3600000),
                  static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    return text;
}

// cues cues, one every spacingMs, each shown for lengthMs.
inline std::string MakeFilmSrt(int cues, std::int64_t spacingMs, std::int64_t lengthMs) {
    std::string file;
    for (int i = 0; i < cues; ++i) {
        const std::int64_t start = i * spacingMs;
        file += std::to_string(i + 1) + "\r\n" + SrtClock(start) + " --> " + SrtClock(start + lengthMs) + "\r\n";
        file += i % 5 == 0 ? "<i>Where were you last night,</i>\r\n<i>when the lights went out?</i>\r\n\r\n"
                           : "- I was at home, reading.\r\n- Alone? Caf\xC3\xA9 was closed.\r\n\r\n";
    }
    return file;
}

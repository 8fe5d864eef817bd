/*
 * Builds a cue in one call from its start, end, text and a set of style bits, collects the texts
 * of a list of cue pointers, and gives gtest a printer that shows a cue's times, text and styles.
 */
#pragma once
// Shorthands for the subtitle tests: cues written in one line, and cues printed readably when a
// comparison fails.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/utf.h"
#include "subtitles/cue.h"

namespace subtitles_fixture {

// Bits meant to be combined with |, as in Italic | Bold, which is 3; MakeCue sets each flag whose
// bit is present.
enum Style : unsigned { Plain = 0, Italic = 1, Bold = 2, Underline = 4 };

inline Cue MakeCue(std::int64_t startMs, std::int64_t endMs, std::u16string text, unsigned style = Plain) {
    Cue cue;
    cue.startMs = startMs;
    cue.endMs = endMs;
    cue.text = std::move(text);
    cue.italic = (style & Italic) != 0;
    cue.bold = (style & Bold) != 0;
    cue.underline = (style & Underline) != 0;
    return cue;
}

inline std::vector<std::u16string> TextsOf(const std::vector<const Cue*>& cues) {
    std::vector<std::u16string> texts;
    for (const Cue* cue : cues)
        texts.push_back(cue->text);
    return texts;
}

} // namespace subtitles_fixture

// Declared beside the global Cue rather than in the namespace, so gtest can find it by
// argument-dependent lookup.
inline void PrintTo(const Cue& cue, std::ostream* out) {
    *out << "{" << cue.startMs << " -> " << cue.endMs << " \"" << Utf16ToUtf8(cue.text) << "\""
         << (cue.italic ? " italic" : "") << (cue.bold ? " bold" : "") << (cue.underline ? " underline" : "")
         << "}";
}

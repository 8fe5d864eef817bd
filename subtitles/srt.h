#pragma once
// SubRip (.srt): numbered cues, each a time line and text lines up to a blank line.
#include <string_view>
#include <vector>

#include "subtitles/cue.h"

// The cues in file order. Cue numbers are optional; times read "H:MM:SS,mmm --> H:MM:SS,mmm"
// with ',' or '.' before the milliseconds and any number of hour digits, and whatever follows
// the end time is ignored. <i>, <b>, <u> and <font ...> tags (any case) and ASS override blocks
// such as {\an8} are taken off the text and set the cue's style; any other '<' is text. Cues with
// nothing to show and lines that belong to no cue are passed over.
std::vector<Cue> ParseSrt(std::u16string_view text);

// One cue from its text alone, with the markup of an SRT cue (a Matroska S_TEXT/UTF8 block):
// false when nothing is left to show.
bool ReadSrtCueText(std::u16string_view text, std::int64_t startMs, std::int64_t endMs, Cue& cue);

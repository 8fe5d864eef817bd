#pragma once
// WebVTT (.vtt): a "WEBVTT" header, then cues, notes, style and region blocks.
#include <string_view>
#include <vector>

#include "subtitles/cue.h"

// The cues in file order. NOTE, STYLE and REGION blocks and the header block are passed over;
// cue identifiers are optional; times read "MM:SS.mmm" or "HH:MM:SS.mmm" and cue settings after
// the end time are ignored. Every tag is taken off the text (<c.x>, <v Name>, <lang>, <ruby>,
// timestamps such as <00:01.000>), <i>, <b> and <u> setting the cue's style; ruby annotations
// (<rt>) are left out, as they cannot be drawn above their base text. &amp; &lt; &gt; &nbsp;
// &lrm; &rlm; &quot; &apos; and numeric character references are decoded.
std::vector<Cue> ParseWebVtt(std::u16string_view text);

// One cue from its cue text alone (a Matroska S_TEXT/WEBVTT block), read as the cues of a file
// are: false when nothing is left to show.
bool ReadWebVttCueText(std::u16string_view text, std::int64_t startMs, std::int64_t endMs, Cue& cue);

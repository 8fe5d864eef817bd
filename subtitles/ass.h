#pragma once
// Advanced SubStation Alpha (.ass) and SubStation Alpha (.ssa) scripts: the Dialogue lines of the
// [Events] section, the style flags of [V4+ Styles] / [V4 Styles].
#include <string_view>
#include <vector>

#include "subtitles/cue.h"

// The cues in file order. The Format line of [Events] gives the field order, Text always taking
// the rest of the line; without one, the standard order of the script's version applies. Times
// read "H:MM:SS.cc". In the text \N and \n break the line and \h is a no-break space; override
// blocks {...} are taken off, \i, \b, \u and \r changing the style; text drawn in drawing mode
// (\p1 up to \p0) is left out, and a cue that is only a drawing is dropped. Comment lines and
// cues with nothing to show are passed over.
std::vector<Cue> ParseAss(std::u16string_view text);

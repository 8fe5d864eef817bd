#pragma once
// Advanced SubStation Alpha (.ass) and SubStation Alpha (.ssa) scripts: the Dialogue lines of the
// [Events] section, the style flags of [V4+ Styles] / [V4 Styles].
#include <cstdint>
#include <memory>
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

// How a Matroska ASS/SSA track lays out the event of each block, its times left out.
enum class AssBlockFields {
    // ReadOrder, Layer, Style, Name, MarginL, MarginR, MarginV, Effect, Text, whatever fields the
    // script's own Format line names (what Matroska documents, and what mkvmerge writes).
    Standard,
    // ReadOrder, then the fields of the script's [Events] Format line without Start and End
    // (what libavformat writes; the same layout for a script with the standard Format line).
    ScriptFormat,
};

// The events of a Matroska ASS/SSA track: the script's head (its CodecPrivate: Script Info, the
// styles, usually the [Events] Format line) is read once, then each block's event is read as a
// Dialogue line of the script would be.
class AssBlockReader {
  public:
    AssBlockReader(std::u16string_view scriptHead, AssBlockFields fields);
    ~AssBlockReader();
    AssBlockReader(AssBlockReader&&) noexcept;
    AssBlockReader& operator=(AssBlockReader&&) noexcept;

    // False when the block holds too few fields or nothing to show.
    bool Read(std::u16string_view block, std::int64_t startMs, std::int64_t endMs, Cue& cue);

  private:
    struct Script;
    std::unique_ptr<Script> script_;
};

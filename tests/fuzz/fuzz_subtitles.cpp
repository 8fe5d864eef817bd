// Subtitle files come from anywhere: any bytes must decode and parse without a fault, every cue
// must be one the player can show as it is, and the list must find the same cues a plain scan
// finds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "subtitles/ass.h"
#include "subtitles/srt.h"
#include "subtitles/subtitle_file.h"
#include "base/text_decode.h"
#include "subtitles/vtt.h"

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

std::optional<std::u16string> EachByteACharacter(std::string_view bytes) {
    std::u16string text;
    for (const char c : bytes)
        text.push_back(static_cast<unsigned char>(c));
    return text;
}

// Text as the readers leave it: bounded, with visible content, no control characters but line
// breaks, and no empty line at either end.
void CheckParsed(const std::vector<Cue>& cues) {
    Require(cues.size() <= kMaxCues);
    for (const Cue& cue : cues) {
        Require(!cue.text.empty() && cue.text.size() <= kMaxCueTextUnits);
        Require(cue.text.front() != u'\n' && cue.text.back() != u'\n');
        for (const char16_t c : cue.text)
            Require(c == u'\n' || (c >= 0x20 && c != 0x7F));
    }
}

void CheckActive(const CueList& list, std::int64_t ms) {
    std::vector<const Cue*> scanned;
    for (const Cue& cue : list.Cues()) {
        if (cue.startMs <= ms && ms < cue.endMs)
            scanned.push_back(&cue);
    }
    Require(list.ActiveCues(ms) == scanned);
}

void CheckList(const std::vector<Cue>& cues) {
    const CueList list(cues);
    Require(list.Size() <= cues.size());
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const Cue& cue = list.Cues()[i];
        Require(cue.startMs >= 0 && cue.endMs > cue.startMs);
        Require(i == 0 || list.Cues()[i - 1].startMs <= cue.startMs);
    }
    CheckActive(list, -1);
    CheckActive(list, 0);
    for (std::size_t i = 0; i < list.Size(); i += 1 + list.Size() / 8) {
        const Cue& cue = list.Cues()[i];
        CheckActive(list, cue.startMs);
        CheckActive(list, cue.endMs - 1);
        CheckActive(list, cue.endMs);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<std::u16string> text = DecodeTextBytes(bytes, nullptr);
    Require(text.has_value() && text->find(u'\0') == std::u16string::npos);
    Require(DecodeTextBytes(bytes, EachByteACharacter).has_value());
    for (const auto parse : {ParseSrt, ParseWebVtt, ParseAss}) {
        const std::vector<Cue> cues = parse(*text);
        CheckParsed(cues);
        CheckList(cues);
    }
    Require(ReadSubtitleFile(bytes, u".srt", nullptr).has_value());
    return 0;
}
